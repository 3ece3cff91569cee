#!/usr/bin/env perl
# sh/qsl on a real DX cluster node on 127.0.0.1: the command installed in the node, qm170,
# qmtool and the sample data from a build tree, users logged in over telnet.
#
#   tests/cluster/node_test.pl [BUILD_DIR]     (default build/test)
use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);
use File::Copy qw(copy);
use File::Temp qw(tempdir);
use Test::More;
use Time::HiRes qw(time sleep);

use lib dirname(abs_path(__FILE__));
use DxNode;

my $repo_root = abs_path(dirname(__FILE__) . '/../..');
my $build = abs_path($ARGV[0] // "$repo_root/build/test");
my $qm170 = "$build/src/qm170";
my $qmtool = "$build/tools/qmtool/qmtool";
my $data = "$build/data/";
die "no qm170 and qmtool in $build; build them first\n"
  unless -x $qm170 && -x $qmtool && -f "${data}QM170.OVL";

$SIG{ALRM} = sub { die "the test ran longer than 120 s\n" };
alarm 120;

DxNode::install_packages();
my $dir = tempdir('qsl-node-test-XXXXXX', TMPDIR => 1, CLEANUP => 1);

# The node runs whatever $dir/bin/qm170 and $dir/bin/qmtool are at the moment: the test points
# them at the real programs or at stand-ins.
mkdir "$dir/bin" or die "$dir/bin: $!\n";
my %program = (full => "$dir/bin/qm170", cluster => "$dir/bin/qmtool");
sub use_program {
  my ($form, $target) = @_;
  unlink $program{$form};
  symlink $target, $program{$form} or die "$program{$form}: $!\n" if defined $target;
}
sub use_programs {
  use_program('full', $qm170);
  use_program('cluster', $qmtool);
}
sub stand_in {
  my ($name, $script, $interpreter) = @_;
  DxNode::write_file("$dir/$name", '#!' . ($interpreter // '/bin/sh') . "\n$script");
  chmod 0755, "$dir/$name";
  return "$dir/$name";
}
use_programs();

# A command of the test's own in the node, which makes it ignore SIGCHLD or handle it again as
# it does after its start.
my $sigchld_command = <<'END';
my ($self, $line) = @_;
$SIG{CHLD} = $line eq 'ignore' ? 'IGNORE' : sub { $main::zombies++ };
return (1, "SIGCHLD: $line");
END

# The programs from the node's environment, the data directory from the configuration block.
my $node = DxNode->start(dir => $dir, env => {QM170 => $program{full}, QMTOOL => $program{cluster}},
  config => {data_dir => "'$data'", time_limit => 1},
  commands => {'test/sigchld.pl' => $sigchld_command});
my @more_nodes;
END { $_->stop for grep { defined } $node, @more_nodes }

sub answer_of {
  my ($session, $command) = @_;
  return map { $_ eq ' ' ? '' : $_ } $session->lookup($command);
}
sub answer { answer_of($node->session, @_) }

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

my @nine_m2tz = ('9M2TZ via N4DXM', '9M2TZ via W5QRM (issue 160, 15 FEB 26)',
  '  W5QRM: DL2BRV or direct', '    DL2BRV: Postfach 12, 99999 Musterdorf',
  '    DL2BRV: BUREAU (issue 165, 15 JUL 26)', '9M2TZ: BUREAU (issue 150, 15 APR 25)');
my %cluster_form = (
  '3D2QX' => ['3D2QX via W5QRM'],
  '9M2TZ' => \@nine_m2tz,
  '5R8ZZ' => ['5R8ZZ via DL2BRV', '  DL2BRV: Postfach 12, 99999 Musterdorf',
    '  DL2BRV: BUREAU (issue 165, 15 JUL 26)', '5R8ZZ: DIRECT ONLY, NO BUREAU',
    '5R8ZZ NOT via F6BAD'],
  'VP8ZZ' => ['VP8ZZ home call'],
  'VP8ZZ/MM' => ['VP8ZZ/MM via VP8ZZ'],
  'A61SAMPLE/P' => ['A61SAMPLE/P via OH2QSLMGR'],
  'T88QA' => ['T88QA: P.O. Box 1170, Sampleton 40917, Samoa Isles'],
  'FO0XYZ' => ['FO0XYZ: Coral DX Group, Box 5, Lagoon Bay'],
  'JY9ZZ' => ['JY9ZZ home call'],
  'T0PIR' => ['T0PIR: a Pirate named Zorb.  Sorry about that!'],
  'ZL9CB' => ['ZL9CB: CALLBOOK: 98 or later CBA',
    'ZL9CB: NEW ADDRESS IN CALLBOOK: 26 or later CBA (issue 165, 15 JUL 26)'],
  'C6AXX' => ['C6AXX NOT via K2FAKE', 'C6AXX via N4DXM', '  N4DXM: Box 44, Sample Falls, ZZ 30911'],
  'HELP' => ['HELP: text file HELP.TXT, shown by sh/qsl/full HELP'],
  'K1ABC' => ['K1ABC: not found'],
  '*N4DXM' => ['*N4DXM: Box 44, Sample Falls, ZZ 30911'],
  '9M2TZ/P' => ['9M2TZ/P: not listed; its base call 9M2TZ is:', @nine_m2tz],
  'VP2E/9M2TZ' => ['VP2E/9M2TZ: not listed; its base call 9M2TZ is:', @nine_m2tz],
  'K1ABC/P' => ['K1ABC/P: not found'],
);

subtest 'the cluster form: each kind of route in the sample, references, base calls' => sub {
  for my $call (sort keys %cluster_form) {
    is_deeply([answer("sh/qsl $call")], $cluster_form{$call}, "sh/qsl $call");
  }
  my @calls = qw(c6axx k1abc 9m2tz/p *n4dxm);
  is_deeply([answer("sh/qsl @calls")], [map { @{$cluster_form{uc $_}} } @calls],
    'several calls in one command, in order, lower case upper-cased');
};

subtest 'the full form: qm170 answers as on its screen' => sub {
  for my $call (qw(9M2TZ 5R8ZZ VP8ZZ C6AXX HELP K1ABC)) {
    my @expected = one_shot($call);
    cmp_ok(scalar @expected, '>', $banner_lines + 2, "$call: qm170 answers");
    is_deeply([answer("sh/qsl/full $call")], \@expected, "sh/qsl/full $call");
  }
  is_deeply([answer('sh/qsl/full c6axx t0pir k1abc')],
    [one_shot('C6AXX'), without_banner(one_shot('T0PIR')), without_banner(one_shot('K1ABC'))],
    'several calls: the answers in order, the banner only before the first');
  ok((grep { /\AOur reader in M\xC3\xBCnchen asks / } answer('sh/qsl/full kip')),
    'code page 437 arrives as UTF-8: M\x81nchen');
  ok((grep { /\A\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 Pirates / } answer('sh/qsl/full dor')),
    'shaded blocks');
};

subtest '? asks for the help text, as the banner says' => sub {
  my @help = one_shot('?');
  ok((grep { /\Aqm170 sample data: how to use the program\z/ } @help), 'qm170 shows the help text');
  is_deeply([answer('sh/qsl/full ?')], \@help, 'sh/qsl/full ?: qm170 answers as to ?');
  is_deeply([answer('sh/qsl/full ? c6axx')], [@help, without_banner(one_shot('C6AXX'))],
    'sh/qsl/full ? CALL: the help text, then the call');
  is_deeply([answer('sh/qsl ?')], $cluster_form{HELP}, 'sh/qsl ?: the entry HELP');
};

# The banner each list greets its users with: the header it states, the one the maintainer's
# header file gives an imported list, or, for a list that states none, a neutral one.
subtest 'the full form: the header of the list, or a neutral one' => sub {
  my $lists = "$dir/lists";
  mkdir $lists or die "$lists: $!\n";
  DxNode::write_file("$lists/LIST.csv", "K1ABC;W2XYZ;2026-12\nK1ABC;W3ABC;2026-06\n");
  DxNode::write_file("$lists/header.routes", "# The club's own header.\nheader 1 = DX Club QSL List\n"
    . "header 3 = Monthly issue\nheader 4 = Compiled from the members' reports\n");
  DxNode::write_file("$lists/stated.routes", "header 1 = Island QSL Routes\n"
    . "header 3 = Spring edition\nheader 4 = Checked by the editors\ndate 170 = 15 DEC 26\n"
    . "K1ABC via W2XYZ\n");
  my @cases = (
    ['stated', [['build', '-q', 'stated.routes', '-o', 'stated/QM170.OVL']],
      ['***Island QSL Routes, Issue 170, 15 DEC 26***', 'Spring edition.  Checked by the editors',
        'QM170.EXE: QSL route lookup.']],
    ['imported', [['import', '-q', 'LIST.csv', '--header', 'header.routes', '-o', 'imported.routes'],
        ['build', '-q', 'imported.routes', '-o', 'imported/QM170.OVL']],
      ['***DX Club QSL List, Issue 170, 01 DEC 26***',
        "Monthly issue.  Compiled from the members' reports", 'QM170.EXE: QSL route lookup.']],
    ['none', [['import', '-q', 'LIST.csv', '-o', 'none.routes'],
        ['build', '-q', 'none.routes', '-o', 'none/QM170.OVL']],
      ['***QSL Route List, Issue 170, 01 DEC 26***',
        'Routes for radio amateurs.  Check a route before you send a card',
        'QM170.EXE: QSL route lookup.']],
  );
  for my $case (@cases) {
    my ($name, $commands, $banner) = @$case;
    mkdir "$lists/$name" or die "$lists/$name: $!\n";
    for my $command (@$commands) {
      is(system('sh', '-c', 'cd "$1" && shift && exec "$@"', 'sh', $lists, $qmtool, @$command), 0,
        "$name: qmtool @$command");
    }
    use_program('full', stand_in("qm170-$name", "QSLMAP=$lists/$name/ exec $qm170 \"\$@\"\n"));
    my @answer = answer('sh/qsl/full K1ABC');
    is_deeply([@answer[0 .. 2]], $banner, "$name: the banner");
    ok(!(grep { /Synthetic/ } @answer), "$name: no word of synthetic data");
  }
  use_programs();
  is_deeply([(answer('sh/qsl/full K1ABC'))[0 .. 1]],
    ['***Sample QSL Route List, Issue 170, 15 DEC 26***',
      'Synthetic sample data.  Every call and address in it is invented'],
    'the sample: its own synthetic header');
};

subtest 'at most ten calls' => sub {
  my @eleven = map { "K${_}AAA" } 0 .. 10;
  for my $case (['sh/qsl', qr/\AK\dAAA: not found\z/],
    ['sh/qsl/full', qr/A route for K\dAAA was not found/]) {
    my ($command, $looked_up) = @$case;
    my @answer = answer("$command @eleven");
    is($answer[-1], "$command: at most 10 calls at a time; 1 more not looked up",
      "$command: the 11th refused");
    is(scalar(grep { $_ =~ $looked_up } @answer), 10, "$command: ten looked up");
  }
};

# A stand-in that records how it was run, so that a refused argument can be seen not to run.
my $record = "$dir/run.txt";
my $recorder = stand_in('recorder', <<'END' =~ s/RECORD/$record/r, '/usr/bin/perl');
opendir my $fds, '/proc/self/fd';
my @open = sort { $a <=> $b } grep { /\A\d+\z/ && $_ != fileno $fds } readdir $fds;
open my $status, '<', '/proc/self/status';
my ($ignored) = grep { /^SigIgn:/ } <$status>;
open my $out, '>', 'RECORD';
print $out map { "$_\n" } $ignored =~ s/\s+\z//r, scalar @ARGV, @ARGV, "QSLMAP=$ENV{QSLMAP}",
  map { "$_ " . readlink "/proc/self/fd/$_" } @open;
END
sub recorded {
  open my $in, '<', $record or return ();
  my @run = <$in>;
  chomp @run;
  unlink $record;
  return @run;
}

subtest 'arguments that are not callsigns are refused and never run' => sub {
  use_program($_, $recorder) for qw(full cluster);
  for my $command (qw(sh/qsl sh/qsl/full)) {
    for my $case (['K1ABC;rm', 'K1ABC;rm'], ['$(id)', '$(id)'], ['K1', 'K1'],
      ['K1ABC|true', 'K1ABC|true'], ['A' x 200, 'A' x 20 . '...'], ["K1\x1B[2J", 'K1?[2J'],
      ['**K1ABC', '**K1ABC'], ['-h', '-h']) {
      my ($word, $shown) = @$case;
      is_deeply([answer("$command $word")], ["$command: not a callsign: $shown"],
        "$command: refused: $shown");
      ok(!-e $record, "$command: not run: $shown");
    }
  }
  for my $case (['sh/qsl/full', ['SH/QSL/NOPAGE', 'K1ABC/P'], []],
    ['sh/qsl', ['lookup', '--json', 'K1ABC/P'],
      ['sh/qsl: the lookup failed: its answer could not be read']]) {
    my ($command, $arguments, $answer) = @$case;
    is_deeply([answer("$command k1abc/p")], $answer, "$command: a call runs the stand-in");
    my @run = recorded();
    # (perl, which runs the stand-in, ignores SIGFPE itself)
    my $ignored = hex((shift @run) =~ s/^SigIgn:\s*//r) & ~(1 << (8 - 1));
    is(sprintf('%x', $ignored), '0', "$command: signals the node ignores are not ignored");
    my $count = shift @run;
    is_deeply([$count, @run[0 .. $count]], [scalar @$arguments, @$arguments, "QSLMAP=$data"],
      "$command: the arguments, the call upper-cased, QSLMAP set");
    my @fds = @run[$count + 1 .. $#run];
    is_deeply([map { s/ .*//r } @fds], [0, 1, 2], "$command: no descriptor of the node open");
    is_deeply([@fds[0, 2]], ['0 /dev/null', '2 /dev/null'],
      "$command: standard input and errors: /dev/null");
  }
  use_programs();
  is_deeply([answer('sh/qsl c6axx x;y k1abc')],
    [@{$cluster_form{C6AXX}}, 'sh/qsl: not a callsign: x;y', 'K1ABC: not found'],
    'a refused call gets its line in its place, the others are answered');
};

# The lines of the node's log that match; the node writes its log out every 2 s.
sub log_lines {
  my ($root, $pattern) = @_;
  my $read = sub {
    my @lines;
    for my $file (glob "$root/local_data/log/*/*.dat") {
      open my $in, '<', $file or next;
      push @lines, grep { $_ =~ $pattern } <$in>;
    }
    return @lines;
  };
  my $deadline = time + 5;
  sleep 0.1 until $read->() || time > $deadline;
  sleep 2.2;    # what came with it has been written out as well
  return $read->();
}

subtest 'a missing or failing program: one line' => sub {
  for my $form (qw(cluster full)) {
    my $command = $form eq 'full' ? 'sh/qsl/full' : 'sh/qsl';
    use_program($form, undef);
    for my $try (1, 2) {
      is_deeply([answer("$command K1ABC C6AXX")],
        ["$command: the lookup program $program{$form} is not installed; please tell the sysop"],
        "$command: missing ($try)");
    }
  }
  for my $form (qw(cluster full)) {
    is(scalar(log_lines($node->{root}, qr/\Q$program{$form}\E is not installed/)), 1,
      "$form form: the missing program gets one line in the node's log");
  }
  for my $case (
    ['sh/qsl/full', 'full', "printf 'A route\\r\\nDevice I/O error\\r\\n'\nexit 1\n",
      'sh/qsl/full: K1ABC: the lookup failed (exit status 1): Device I/O error'],
    ['sh/qsl', 'cluster', "echo 'qmtool: bad data' >&2\nexit 2\n",
      'sh/qsl: the lookup failed (exit status 2)'],
    ['sh/qsl', 'cluster', "echo '{\"calls\": []}'\n",
      'sh/qsl: the lookup failed: its answer could not be read'],
    ['sh/qsl/full', 'full', "kill -9 \$\$\n",
      'sh/qsl/full: K1ABC: the lookup failed (killed by signal 9)'],
    ['sh/qsl', 'cluster', "kill -9 \$\$\n", 'sh/qsl: the lookup failed (killed by signal 9)'],
    ['sh/qsl/full', 'full', undef, 'sh/qsl/full: K1ABC: the answer is too long; the lookup was stopped'],
    ['sh/qsl', 'cluster', "exec /usr/bin/yes\n", 'sh/qsl: the answer is too long; the lookup was stopped']) {
    my ($command, $form, $script, $line) = @$case;
    use_program($form, defined $script ? stand_in("fails-$form", $script) : '/usr/bin/yes');
    is_deeply([answer("$command K1ABC")], [$line], $line);
  }
  use_programs();
};

# Whether a process runs; a zombie does not.
sub running {
  my ($pid) = @_;
  open my $stat, '<', "/proc/$pid/stat" or return 0;
  return (split ' ', <$stat>)[2] ne 'Z';
}

# A program that starts a sleeper, whose PIDs it appends to a file, and waits for it; with a
# prefix that closes its output first.
my $pid_file = "$dir/sleepers.pid";
sub hanging_program {
  my ($prefix) = @_;
  unlink $pid_file;
  return stand_in('hangs', ($prefix // '') . "sleep 30 & echo \$! >> '$pid_file'\nwait\n");
}
sub sleepers {
  open my $in, '<', $pid_file or return ();
  my @pids = <$in>;
  chomp @pids;
  return @pids;
}
sub all_ended {
  my @pids = @_;
  my $deadline = time + 2;
  sleep 0.02 while (grep { running($_) } @pids) && time < $deadline;
  return !grep { running($_) } @pids;
}

subtest 'one deadline for the whole command' => sub {
  for my $case (['sh/qsl', 'cluster', 'sh/qsl: ', 'no answer within 1 s'],
    ['sh/qsl', 'cluster', 'sh/qsl: ', 'did not end within 1 s', 'exec >&-; '],
    ['sh/qsl/full', 'full', 'sh/qsl/full: K1ABC: ', 'no answer within 1 s'],
    ['sh/qsl/full', 'full', 'sh/qsl/full: K1ABC: ', 'did not end within 1 s', 'exec >&-; ']) {
    my ($command, $form, $lead, $message, $prefix) = @$case;
    my $name = "$command, " . ($prefix ? 'closes its output and hangs' : 'hangs');
    use_program($form, hanging_program($prefix));
    my $start = time;
    is_deeply([answer("$command K1ABC")], ["$lead$message; the lookup was stopped"],
      "$name: one line");
    my $took = time - $start;
    ok($took >= 0.9 && $took < 1.8, sprintf('%s: stopped at the deadline (%.2f s)', $name, $took));
    ok(all_ended(sleepers()), "$name: its process group is killed");
  }

  # A program that takes 0.4 s: two of four calls fit in the deadline of the full form, and
  # the cluster form's one run for all calls is answered.
  use_program('full', stand_in('slow', "sleep 0.4\nprintf '%s\\r\\n' \"\$2\"\n"));
  is_deeply([answer('sh/qsl/full K1ABC K2ABC K3ABC K4ABC')],
    ['K1ABC', 'K2ABC', 'sh/qsl/full: K3ABC: no answer within 1 s; the lookup was stopped',
      'sh/qsl/full: the time is up; 1 more not looked up'],
    'a slow program: the answers within the deadline, then the rest stopped');
  use_program('cluster', stand_in('slow-lookup', "sleep 0.4\nexec '$qmtool' \"\$@\"\n"));
  is_deeply([answer('sh/qsl C6AXX K1ABC')], [@{$cluster_form{C6AXX}}, 'K1ABC: not found'],
    'a slow program within the deadline is answered');
  use_programs();
};

subtest 'the node serves others while lookups hang' => sub {
  my $other = $node->login('K2TST');
  use_program('cluster', hanging_program());
  my $start = time;
  $node->session->send_line('sh/qsl K1ABC');
  is_deeply([$node->session->answer_after_prompt], [], 'the prompt comes first, the answer after it');
  my @time = $other->command('sh/time');
  ok(time - $start < 1, 'another user\'s sh/time is answered before the deadline');
  like(join("\n", @time), qr/UTC \d{4}Z/, 'it tells the time');
  is_deeply([$node->session->answer_after_prompt], ['sh/qsl: no answer within 1 s; the lookup was stopped'],
    'the lookup ends at its deadline');
  ok(all_ended(sleepers()), 'nothing of the program is left running');

  # Under load: 20 users, 10 calls each.
  my @users = map { $node->login(sprintf 'K%dLD', $_) } 10 .. 29;
  hanging_program();
  $start = time;
  $_->send_line('sh/qsl ' . join ' ', map { "K${_}ABC" } 0 .. 9) for @users;
  $_->answer_after_prompt for @users;
  my @answered = $other->command('sh/time');
  my $took = time - $start;
  ok($took < 1, 'under load, another user\'s sh/time is answered before the deadline');
  like(join("\n", @answered), qr/UTC \d{4}Z/, 'it tells the time');
  is_deeply([map { [$_->answer_after_prompt] } @users],
    [map { ['sh/qsl: no answer within 1 s; the lookup was stopped'] } @users],
    'every user gets the timeout line');
  ok(time - $start >= 0.9, 'after the deadline');
  my @sleepers = sleepers();
  is(scalar @sleepers, 20, 'each lookup ran its program');
  ok(all_ended(@sleepers), 'nothing of the programs is left running');
  $_->send_line('bye') for @users, $other;
  use_programs();
};

subtest 'the node ignoring SIGCHLD' => sub {
  is_deeply([$node->command('test/sigchld ignore')], ['SIGCHLD: ignore'], 'SIGCHLD ignored');
  my $start = time;
  is_deeply([answer('sh/qsl C6AXX')], $cluster_form{C6AXX}, 'sh/qsl answers');
  is_deeply([answer('sh/qsl/full C6AXX')], [one_shot('C6AXX')], 'sh/qsl/full answers');
  ok(time - $start < 1, 'without waiting for the deadline');
  use_program('full', stand_in('fails', "exit 3\n"));
  is_deeply([answer('sh/qsl/full K1ABC')], ['sh/qsl/full: K1ABC: the lookup failed (exit status 3)'],
    'the exit status is seen');
  use_programs();
  is_deeply([$node->command('test/sigchld node')], ['SIGCHLD: node'], 'SIGCHLD handled again');
};

subtest 'output lines as the node sends them' => sub {
  use_program('full', stand_in('odd',
    "printf 'via K1ABC >\\r\\ncaf\\202 \\033[2J\\001\\r\\n\\r\\nHELP >  \\r\\nend\\r\\n'\n"));
  is_deeply([$node->lookup('sh/qsl/full K1ABC')],
    ['via K1ABC >.', "caf\xC3\xA9 \xE2\x86\x90[2J\xE2\x98\xBA", ' ', 'HELP >.', 'end'],
    'UTF-8, control codes as symbols, a full stop after ">", blank lines kept');
  # Kinds and fields the command does not know, as later versions of qmtool may give.
  my $json = '{"calls": [{"call": "K1ABC", "found": true, "future": 1, "routes": [{"issue": 170,'
    . ' "date": "15 DEC 26", "current": true, "kind": "pirate", "meaning": "pirate",'
    . ' "text": "\u00e9\u0007 P >", "reference": null}], "follow_ups": []}]}';
  use_program('cluster', stand_in('odd-json', "cat <<'JSON'\n$json\nJSON\nexit 0\n"));
  is_deeply([$node->lookup('sh/qsl K1ABC')], ["K1ABC: \xC3\xA9\xE2\x80\xA2 P >."],
    'an unknown kind shows as a text; a control code as its symbol, a full stop after ">"');
  use_programs();
};

subtest 'paging: the answer comes without the node\'s pager' => sub {
  $node->command('set/page 10');    # the node's least
  my @expected = one_shot('9M2TZ');
  cmp_ok(scalar @expected, '>', 10, 'longer than a page');
  is_deeply([answer('sh/qsl/full 9M2TZ')], \@expected, 'the whole answer, then the prompt');
  $node->command('set/page 0');
};

subtest 'the node goes on answering' => sub {
  is_deeply([answer('sh/qsl C6AXX')], $cluster_form{C6AXX}, 'a lookup after the faults');
};

# A second node with QSLMAP from its environment, without its "/", naming a directory that
# first lacks the data file and then holds one of route texts with line-end codes.
subtest 'QSLMAP from the environment; route texts holding CR and LF' => sub {
  my $data_dir = "$dir/line-ends";
  mkdir $data_dir or die "$data_dir: $!\n";
  my $second = DxNode->start(dir => $dir,
    env => {QM170 => $qm170, QMTOOL => $qmtool, QSLMAP => $data_dir});
  push @more_nodes, $second;
  my $missing = "sh/qsl: the QSL data $data_dir/QM170.OVL is not installed; please tell the sysop";
  is_deeply([answer_of($second->session, 'sh/qsl K1CR')], [$missing], 'no data file: one line');
  is_deeply([answer_of($second->session, 'sh/qsl K1CR')], [$missing], 'again');
  is(scalar(log_lines($second->{root}, qr/\Q$data_dir\E\/QM170\.OVL is not installed/)), 1,
    'one line in the node\'s log');

  DxNode::write_file("$dir/line-ends.routes", <<'END');
header 1 = Line End List
header 2 = 170
date 170 = 15 DEC 26
date 160 = 15 FEB 26
K1CR      via "Box 1\x0D\x0ASample Falls"
K2CR      via "one\x0Dtwo\x0Athree"
FS/K3HOME via H
K4LONG    issue 160 via Sample Radio Club, attn. QSL Manager, 123 Long Street, Sampleton
END
  system($qmtool, 'build', '-q', "$dir/line-ends.routes", '-o', "$data_dir/QM170.OVL") == 0
    or die "qmtool build failed\n";
  my ($cr, $lf) = ("\xE2\x99\xAA", "\xE2\x97\x99");    # the symbols of CR and LF
  is_deeply([answer_of($second->session, 'sh/qsl K1CR K2CR FS/K3HOME K4LONG')],
    ["K1CR: Box 1$cr${lf}Sample Falls", "K2CR: one${cr}two${lf}three", 'FS/K3HOME home call K3HOME',
      'K4LONG: Sample Radio Club, attn. QSL Manager, 123 Long Street, Sampleton',
      '    (issue 160, 15 FEB 26)'],
    'the cluster form: CR and LF as their symbols; the home call of a call with "/"; 80 columns');
  my @full = answer_of($second->session, 'sh/qsl/full K2CR');
  ok((grep { $_ eq "K2CR is via one${cr}two${lf}three." } @full),
    'the full form: a lone CR or LF as its symbol') or diag explain \@full;
  $second->stop;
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
