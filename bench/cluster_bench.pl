#!/usr/bin/env perl
# What sh/qsl costs a DX cluster node, on nodes on 127.0.0.1:
#
# - the round trip of `sh/qsl CALL` (command sent to the prompt after the answer) with qmtool
#   as the program, against the same command with /bin/true, which prints nothing and so
#   measures the node's own share: the command, the node's subprocess, the fork and exec of
#   the program and the wait. Two nodes side by side, the rounds interleaved.
# - the round trip of a built-in command (sh/time) for another user while ten users' lookups
#   run (started, their program taking 0.25 s), against the same on the idle node, the rounds
#   interleaved; and, apart, the same just after the ten commands are sent, when the node is
#   still starting their subprocesses.
#
#   bench/cluster_bench.pl [BUILD_DIR [ROUNDS [CALL]]]   (default build/release, 300, C6AXX)
#
# Build first: cmake --preset release && cmake --build --preset release
use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);
use File::Temp qw(tempdir);
use List::Util qw(max sum);
use Time::HiRes qw(sleep time);

use lib dirname(abs_path(__FILE__)) . '/../tests/cluster';
use DxNode;

my $repo_root = abs_path(dirname(__FILE__) . '/..');
my $build = abs_path($ARGV[0] // "$repo_root/build/release");
my $rounds = $ARGV[1] // 300;
my $call = $ARGV[2] // 'C6AXX';
my $qmtool = "$build/tools/qmtool/qmtool";
my $data = "$build/data/";
die "no qmtool in $build; build it first\n" unless -x $qmtool && -f "${data}QM170.OVL";
my $warm_up = 20;

DxNode::install_packages();
# A program that answers as qmtool does, after 0.25 s: the lookups that run while sh/time is
# timed.
my $dir = tempdir('cluster-bench-XXXXXX', TMPDIR => 1, CLEANUP => 1);
my $slow = "$dir/slow-qmtool";
DxNode::write_file($slow, "#!/bin/sh\nsleep 0.25\nexec '$qmtool' \"\$@\"\n");
chmod 0755, $slow;
my %nodes = map {
  $_->[0] => DxNode->start(env => {QMTOOL => $_->[1], QSLMAP => $data}, lifetime => 3600)
} ['qmtool', $qmtool], ['true', '/bin/true'], ['slow', $slow];
END { $_->stop for grep { defined } values %nodes }

my @answer = $nodes{qmtool}->lookup("sh/qsl $call");
die "qmtool does not answer for $call:\n@answer\n" unless grep { /\A\Q$call\E/ } @answer;

sub median {
  my @sorted = sort { $a <=> $b } @_;
  return $sorted[@sorted / 2];
}
sub report {
  my ($title, $names, $times) = @_;
  print "$title\n| | median | mean |\n|---|---|---|\n";
  for my $name (@$names) {
    printf "| %s | %.2f ms | %.2f ms |\n", $name, 1000 * median(@{$times->{$name}}),
      1000 * sum(@{$times->{$name}}) / @{$times->{$name}};
  }
  my ($a, $b) = map { $times->{$_} } @$names;
  printf "ratio %s / %s: %.2f (median), %.2f (mean)\n\n", @$names, median(@$a) / median(@$b),
    sum(@$a) / sum(@$b) * @$b / @$a;
}

my %lookup = (qmtool => [], true => []);
for my $round (1 .. $rounds + $warm_up) {
  for my $name ('qmtool', 'true') {
    my $start = time;
    $nodes{$name}->lookup("sh/qsl $call");
    push @{$lookup{$name}}, time - $start if $round > $warm_up;
  }
}
report(sprintf('sh/qsl %s, %d rounds on each node (%d lines of answer from qmtool)', $call,
  $rounds, scalar @answer), ['qmtool', 'true'], \%lookup);

my $node = $nodes{slow};
my @lookup_users = map { $node->login(sprintf 'K%dLD', $_) } 10 .. 19;
my $other = $node->login('K2TST');
my $busy_rounds = max(20, int($rounds / 10));
my %built_in = (running => [], idle => [], starting => []);
for my $round (1 .. $busy_rounds + 2) {
  sleep 0.15;    # as before the timing while they run, so that both start from the same rest
  my $start = time;
  $other->command('sh/time');
  my $idle = time - $start;
  $_->send_line("sh/qsl $call") for @lookup_users;
  $start = time;
  $other->command('sh/time');
  my $starting = time - $start;
  $_->answer_after_prompt for @lookup_users;    # the prompt that comes at once
  sleep 0.15;    # the subprocesses and their programs are started
  $start = time;
  $other->command('sh/time');
  my $running = time - $start;
  my @answers = map { [$_->answer_after_prompt] } @lookup_users;
  die "a lookup did not answer: @{$answers[0]}\n" if grep { $_->[0] !~ /\A\Q$call\E/ } @answers;
  next if $round <= 2;
  push @{$built_in{idle}}, $idle;
  push @{$built_in{running}}, $running;
  push @{$built_in{starting}}, $starting;
}
report("sh/time for another user, $busy_rounds rounds, while ten users' sh/qsl $call run and idle",
  ['running', 'idle'], \%built_in);
report('the same just after the ten sh/qsl are sent, their subprocesses being started',
  ['starting', 'idle'], \%built_in);
