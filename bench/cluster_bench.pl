#!/usr/bin/env perl
# What one sh/qsl costs a DX cluster node: the round trip of `sh/qsl CALL` (command sent to
# prompt back) with qm170 as the program, against the same command with /bin/true, which
# prints nothing and so measures the node's own share: the command, the fork of the node's
# large process, the exec and the wait. Two nodes side by side, the rounds interleaved.
#
#   bench/cluster_bench.pl [BUILD_DIR [ROUNDS [CALL]]]   (default build/release, 300, C6AXX)
#
# Build first: cmake --preset release && cmake --build --preset release
use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);
use List::Util qw(sum);
use Time::HiRes qw(time);

use lib dirname(abs_path(__FILE__)) . '/../tests/cluster';
use DxNode;

my $repo_root = abs_path(dirname(__FILE__) . '/..');
my $build = abs_path($ARGV[0] // "$repo_root/build/release");
my $rounds = $ARGV[1] // 300;
my $call = $ARGV[2] // 'C6AXX';
my $qm170 = "$build/src/qm170";
my $data = "$build/data/";
die "no qm170 in $build; build it first\n" unless -x $qm170 && -f "${data}QM170.OVL";

DxNode::install_packages();
my %nodes = map {
  $_->[0] => DxNode->start(env => {QM170 => $_->[1], QSLMAP => $data}, lifetime => 3600)
} ['qm170', $qm170], ['true', '/bin/true'];
END { $_->stop for grep { defined } values %nodes }

my @answer = $nodes{qm170}->command("sh/qsl $call");
die "qm170 does not answer for $call:\n@answer\n" unless grep { /\Q$call\E/ } @answer;

my %times = (qm170 => [], true => []);
for my $round (1 .. $rounds + 20) {
  for my $name (sort keys %nodes) {
    my $start = time;
    $nodes{$name}->command("sh/qsl $call");
    push @{$times{$name}}, time - $start if $round > 20;    # the first ones warm up
  }
}

sub median {
  my @sorted = sort { $a <=> $b } @_;
  return $sorted[@sorted / 2];
}
my %median = map { $_ => median(@{$times{$_}}) } keys %times;
my %mean = map { $_ => sum(@{$times{$_}}) / @{$times{$_}} } keys %times;
printf "sh/qsl %s, %d rounds on each node (%d lines of answer from qm170)\n", $call, $rounds,
  scalar @answer;
printf "| program | median | mean |\n|---|---|---|\n";
printf "| %s | %.2f ms | %.2f ms |\n", $_, 1000 * $median{$_}, 1000 * $mean{$_}
  for qw(qm170 true);
printf "ratio qm170 / true: %.2f (median), %.2f (mean)\n", $median{qm170} / $median{true},
  $mean{qm170} / $mean{true};
