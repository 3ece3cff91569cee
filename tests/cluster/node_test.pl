#!/usr/bin/env perl
# sh/qsl on a real DX cluster node on 127.0.0.1: the command installed in the node, qm170 and
# the sample data from a build tree, one user logged in over telnet.
#
#   tests/cluster/node_test.pl [BUILD_DIR]     (default build/test)
use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);
use File::Temp qw(tempdir);
use Test::More;
use Time::HiRes qw(time sleep);

use lib dirname(abs_path(__FILE__));
use DxNode;

my $repo_root = abs_path(dirname(__FILE__) . '/../..');
my $build = abs_path($ARGV[0] // "$repo_root/build/test");
my $qm170 = "$build/src/qm170";
my $data = "$build/data/";
die "no qm170 in $build; build it first\n" unless -x $qm170 && -f "${data}QM170.OVL";

$SIG{ALRM} = sub { die "the test ran longer than 120 s\n" };
alarm 120;

DxNode::install_packages();
my $dir = tempdir('qsl-node-test-XXXXXX', TMPDIR => 1, CLEANUP => 1);

# The node runs whatever $dir/bin/qm170 is at the moment: the test points it at qm170 or at a
# stand-in.
mkdir "$dir/bin" or die "$dir/bin: $!\n";
my $program = "$dir/bin/qm170";
sub use_program {
  unlink $program;
  symlink $_[0], $program or die "$program: $!\n" if defined $_[0];
}
sub stand_in {
  my ($name, $script, $interpreter) = @_;
  DxNode::write_file("$dir/$name", '#!' . ($interpreter // '/bin/sh') . "\n$script");
  chmod 0755, "$dir/$name";
  return "$dir/$name";
}
use_program($qm170);

# The program from the node's environment, the data directory from the configuration block.
my $node = DxNode->start(dir => $dir, env => {QM170 => $program},
  config => {data_dir => "'$data'", time_limit => 1});
END { $node->stop if $node }

sub answer {
  my ($command) = @_;
  return map { $_ eq ' ' ? '' : $_ } $node->command($command);
}

# qm170's own one-shot answer, as the node shows it: lines without CR and trailing blanks.
sub one_shot {
  my ($call) = @_;
  local $ENV{QSLMAP} = $data;
  open my $run, '-|', $qm170, 'SH/QSL/NOPAGE', $call or die "$qm170: $!\n";
  my $output = do { local $/; <$run> };
  close $run;
  my @lines = split /\r\n/, $output, -1;
  pop @lines if @lines && $lines[-1] eq '';
  s/ +\z// for @lines;
  return @lines;
}
my $banner_lines = 6;
sub without_banner {
  my @lines = @_;
  die "no banner: @lines[0..1]\n" unless $lines[0] =~ /\A\*\*\*/ && $lines[5] =~ /columns\z/;
  return @lines[$banner_lines .. $#lines];
}

subtest 'each kind of route in the sample, as qm170 answers it' => sub {
  # index entry, older issues, several routes, portable call, call cell, text blocks, home
  # call, pirate, callbook, NOT via, text file, unknown call
  for my $call (qw(3D2QX 9M2TZ 5R8ZZ VP8ZZ VP8ZZ/MM A61SAMPLE/P T88QA FO0XYZ JY9ZZ T0PIR
    ZL9CB C6AXX HELP K1ABC)) {
    my @expected = one_shot($call);
    cmp_ok(scalar @expected, '>', $banner_lines + 2, "$call: qm170 answers");
    is_deeply([answer("sh/qsl $call")], \@expected, "sh/qsl $call");
  }
  ok((grep { $_ eq 'A route for K1ABC was not found.' } one_shot('K1ABC')),
    'an unknown call gets the not-found line');
};

subtest 'several calls, lower case, the banner once' => sub {
  my @answer = answer('sh/qsl c6axx t0pir k1abc');
  is_deeply(\@answer,
    [one_shot('C6AXX'), without_banner(one_shot('T0PIR')), without_banner(one_shot('K1ABC'))],
    'the answers in order, the banner only before the first');
  is(scalar(grep { /^\*\*\*Sample QSL Route List/ } @answer), 1, 'one banner');
  is_deeply([answer('sh/qsl 9m2tz')], [one_shot('9M2TZ')], 'lower case is upper-cased');

  my @eleven = map { "K${_}AAA" } 0 .. 10;
  my @long = answer("sh/qsl @eleven");
  is($long[-1], 'sh/qsl: at most 10 calls at a time; 1 more not looked up', 'the 11th refused');
  is(scalar(grep { /A route for K\dAAA was not found/ } @long), 10, 'ten looked up');
};

subtest 'code page 437 arrives as UTF-8' => sub {
  ok((grep { /\AOur reader in M\xC3\xBCnchen asks / } answer('sh/qsl kip')), 'KIP: M\x81nchen');
  ok((grep { /\A\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 Pirates / } answer('sh/qsl dor')),
    'DOR: shaded blocks');
};

# A stand-in that records how it was run, so that a refused argument can be seen not to run.
my $record = "$dir/run.txt";
use_program(stand_in('recorder', <<'END' =~ s/RECORD/$record/r, '/usr/bin/perl'));
opendir my $fds, '/proc/self/fd';
my @open = sort { $a <=> $b } grep { /\A\d+\z/ && $_ != fileno $fds } readdir $fds;
open my $status, '<', '/proc/self/status';
my ($ignored) = grep { /^SigIgn:/ } <$status>;
open my $out, '>', 'RECORD';
print $out map { "$_\n" } $ignored =~ s/\s+\z//r, scalar @ARGV, @ARGV, "QSLMAP=$ENV{QSLMAP}",
  map { "$_ " . readlink "/proc/self/fd/$_" } @open;
END

subtest 'arguments that are not callsigns are refused and never run' => sub {
  for my $case (['K1ABC;rm', 'K1ABC;rm'], ['$(id)', '$(id)'], ['K1', 'K1'],
    ['K1ABC|true', 'K1ABC|true'], ['A' x 200, 'A' x 20 . '...'], ["K1\x1B[2J", 'K1?[2J']) {
    my ($word, $shown) = @$case;
    is_deeply([answer("sh/qsl $word")], ["sh/qsl: not a callsign: $shown"], "refused: $shown");
    ok(!-e $record, "not run: $shown");
  }
  is_deeply([answer('sh/qsl k1abc/p')], [], 'a call runs the stand-in');
  open my $in, '<', $record or die "$record: $!\n";
  my @run = <$in>;
  chomp @run;
  # (perl, which runs the stand-in, ignores SIGFPE itself)
  my $ignored = hex((shift @run) =~ s/^SigIgn:\s*//r) & ~(1 << (8 - 1));
  is(sprintf('%x', $ignored), '0', 'signals the node ignores are not ignored in the program');
  is_deeply([@run[0 .. 3]], [2, 'SH/QSL/NOPAGE', 'K1ABC/P', "QSLMAP=$data"],
    'two arguments, the call upper-cased, QSLMAP set');
  is_deeply([map { s/ .*//r } @run[4 .. $#run]], [0, 1, 2], 'no descriptor of the node open');
  is_deeply([@run[4, 6]], ['0 /dev/null', '2 /dev/null'], 'standard input and errors: /dev/null');
  unlink $record;
};

subtest 'a missing or failing program: one line' => sub {
  use_program(undef);
  is_deeply([answer('sh/qsl K1ABC')],
    ["sh/qsl: the lookup program $program is not installed; please tell the sysop"],
    'missing');
  use_program(stand_in('fails', "printf 'A route\\r\\nDevice I/O error\\r\\n'\nexit 1\n"));
  is_deeply([answer('sh/qsl K1ABC')],
    ['sh/qsl: K1ABC: the lookup failed (exit status 1): Device I/O error'], 'fails');
  use_program(stand_in('killed', "kill -9 \$\$\n"));
  is_deeply([answer('sh/qsl K1ABC')], ['sh/qsl: K1ABC: the lookup failed (killed by signal 9)'],
    'killed');
  use_program('/usr/bin/yes');
  is_deeply([answer('sh/qsl K1ABC')],
    ['sh/qsl: K1ABC: the answer is too long; the lookup was stopped'], 'endless output');
};

# Whether a process runs; a zombie does not.
sub running {
  my ($pid) = @_;
  open my $stat, '<', "/proc/$pid/stat" or return 0;
  return (split ' ', <$stat>)[2] ne 'Z';
}

subtest 'a program that hangs is stopped at the time bound' => sub {
  for my $case (['hangs', 'no answer within 1 s'], ['closes its output and hangs',
      'did not end within 1 s', 'exec >&-; ']) {
    my ($name, $message, $prefix) = @$case;
    my $pid_file = "$dir/sleeper.pid";
    use_program(stand_in('hangs', ($prefix // '') . "sleep 30 & echo \$! > '$pid_file'\nwait\n"));
    my $start = time;
    is_deeply([answer('sh/qsl K1ABC')], ["sh/qsl: K1ABC: $message; the lookup was stopped"],
      "$name: one line");
    my $took = time - $start;
    ok($took >= 0.9 && $took < 1.8, sprintf('%s: stopped after the bound (%.2f s)', $name, $took));
    open my $in, '<', $pid_file or die "$pid_file: $!\n";
    chomp(my $sleeper = <$in>);
    my $deadline = time + 2;
    sleep 0.02 while running($sleeper) && time < $deadline;
    ok(!running($sleeper), "$name: its process group is killed");
    unlink $pid_file;
  }
};

subtest 'the node goes on answering' => sub {
  use_program($qm170);
  is_deeply([answer('sh/qsl C6AXX')], [one_shot('C6AXX')], 'a lookup after the faults');
};

subtest 'output lines as the node sends them' => sub {
  use_program(stand_in('odd',
    "printf 'via K1ABC >\\r\\ncaf\\202 \\033[2J\\001\\r\\n\\r\\nHELP >  \\r\\nend\\r\\n'\n"));
  is_deeply([$node->command('sh/qsl K1ABC')],
    ['via K1ABC >.', "caf\xC3\xA9 \xE2\x86\x90[2J\xE2\x98\xBA", ' ', 'HELP >.', 'end'],
    'UTF-8, control codes as symbols, a full stop after ">", blank lines kept');
  use_program($qm170);
};

subtest 'paging by the node' => sub {
  answer('set/page 5');    # the node makes it 10, its least
  my @expected = grep { length } one_shot('9M2TZ');
  my $page_prompt = qr/^Press Enter to continue, A to abort \(-?\d+ lines\) >\r\n/m;
  my @first = $node->command('sh/qsl 9M2TZ', $page_prompt);
  like(pop @first, qr/\APress Enter to continue, A to abort \(-?\d+ lines\) >\z/,
    'the page prompt');
  my @shown = grep { length } @first;
  ok(@shown && @shown < @expected, 'the first page: part of the answer');
  for (my $pages = 0; $pages < 10; ++$pages) {
    my @rest = $node->command('', qr/$page_prompt|$node->{prompt}/);
    my $last = pop @rest;
    push @shown, grep { length } @rest;
    last if $last !~ /^Press Enter/;
  }
  is_deeply(\@shown, \@expected, 'the rest after Enter');
  answer('set/page 0');
};

my $pid = $node->node_pid;
my $root = $node->{root};
$node->stop;
ok(!running($pid), 'the node is stopped');
my @left = grep {
  my $cwd = readlink("/proc/$_/cwd") // '';
  index($cwd, $root) == 0 || index($cwd, $dir) == 0
} map { m{/proc/(\d+)\z} ? $1 : () } glob('/proc/[0-9]*');
is_deeply(\@left, [], 'nothing of the node is left running');

done_testing;
