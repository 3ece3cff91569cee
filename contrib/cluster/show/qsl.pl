#
# sh/qsl CALL [CALL...]: the QSL routes of up to ten calls, looked up by qm170.
#
# Install as local_cmd/show/qsl.pl of the node (docs/cluster.md).
#
my ($self, $line) = @_;

# Configuration. The node's environment, when it sets them, takes precedence: QM170 (the
# program) and QSLMAP (the data directory, a prefix ending in "/", as qm170 reads it).
my $program    = '/usr/bin/qm170';
my $data_dir   = -e '/var/lib/qm170/QM170.OVL' ? '/var/lib/qm170/' : '/usr/share/qm170/sample/';
my $time_limit = 2;    # seconds per call: the node serves no other user meanwhile

$program = $ENV{QM170} if defined $ENV{QM170} && length $ENV{QM170};
if (defined $ENV{QSLMAP} && length $ENV{QSLMAP}) {
	$data_dir = $ENV{QSLMAP};
} elsif ($data_dir !~ m{/\z}) {
	$data_dir .= '/';
}

use POSIX ();
use Time::HiRes ();
use Encode ();

my $max_calls  = 10;
my $max_output = 1 << 20;    # bytes per call; a longer answer is stopped and not shown
# The last line of the banner that starts every answer.
my $banner_end = '        Type KIP or type DOR to read our current columns';

# What the DOS screen draws for the control codes; code page 437 gives the rest.
my $control_glyphs = "\x{0020}\x{263A}\x{263B}\x{2665}\x{2666}\x{2663}\x{2660}\x{2022}"
	. "\x{25D8}\x{25CB}\x{25D9}\x{2642}\x{2640}\x{266A}\x{266B}\x{263C}\x{25BA}\x{25C4}"
	. "\x{2195}\x{203C}\x{00B6}\x{00A7}\x{25AC}\x{21A8}\x{2191}\x{2193}\x{2192}\x{2190}"
	. "\x{221F}\x{2194}\x{25B2}\x{25BC}";

# A line of qm170's output as the node sends it: UTF-8, no control code, and never ending in
# ">", which some clients take for the node's prompt.
my $to_node = sub {
	my ($bytes) = @_;
	$bytes =~ tr/\r//d;
	my $text = Encode::decode('cp437', $bytes);
	$text =~ s/([\x00-\x1F])/substr($control_glyphs, ord $1, 1)/ge;
	$text =~ s/\x7F/\x{2302}/g;
	$text =~ s/ +\z//;
	$text .= '.' if $text =~ />\z/;
	# The node drops empty lines but keeps one of a single blank.
	return length $text ? Encode::encode('UTF-8', $text) : ' ';
};

# Runs the program for one call; returns its exit status and output, or an error text.
my $look_up = sub {
	my ($call) = @_;
	pipe(my $from_child, my $to_parent) or return {error => "cannot make a pipe: $!"};
	my $pid = fork;
	unless (defined $pid) {
		my $error = "cannot start a process: $!";
		close $from_child;
		close $to_parent;
		return {error => $error};
	}
	if ($pid == 0) {
		# The child execs or ends at once: returning into the node's code, or exit or die,
		# would run the node's own shut-down in this process.
		local $SIG{__DIE__} = 'DEFAULT';
		local $SIG{__WARN__} = 'DEFAULT';
		eval {
			POSIX::setpgid(0, 0);
			my $null = POSIX::open('/dev/null', POSIX::O_RDWR());
			POSIX::dup2($null, 0);
			POSIX::dup2(fileno($to_parent), 1);
			POSIX::dup2($null, 2);
			# The node leaves some of its descriptors, its users' sockets among them, open
			# across exec.
			if (opendir my $fds, '/proc/self/fd') {
				my @open = grep { /\A\d+\z/ && $_ > 2 } readdir $fds;
				closedir $fds;
				POSIX::close($_) for @open;
			}
			# Signals the node ignores would stay ignored in the program.
			$SIG{$_} = 'DEFAULT' for grep { ($SIG{$_} // '') eq 'IGNORE' } keys %SIG;
			$ENV{QSLMAP} = $data_dir;
			no warnings 'exec';
			exec {$program} $program, 'SH/QSL/NOPAGE', $call;
		};
		POSIX::_exit(127);
	}
	POSIX::setpgid($pid, $pid);    # the child does so too; whoever is first makes the group
	close $to_parent;

	my $deadline = Time::HiRes::time() + $time_limit;
	my $output = '';
	my $error;
	my $wanted = '';
	vec($wanted, fileno($from_child), 1) = 1;
	for (;;) {
		my $left = $deadline - Time::HiRes::time();
		if ($left <= 0) {
			$error = "no answer within $time_limit s; the lookup was stopped";
			last;
		}
		my $ready = select(my $readable = $wanted, undef, undef, $left);
		next if $ready <= 0;    # the time is up, or a signal came
		my $got = sysread($from_child, $output, 65536, length $output);
		next if !defined $got && $!{EINTR};
		last unless $got;
		if (length $output > $max_output) {
			$error = 'the answer is too long; the lookup was stopped';
			last;
		}
	}
	# The output has ended; the program ends with it, or is stopped at the deadline.
	my $status;
	until (defined $error || defined $status) {
		if (waitpid($pid, POSIX::WNOHANG()) == $pid) {
			$status = $?;
		} elsif (Time::HiRes::time() >= $deadline) {
			$error = "did not end within $time_limit s; the lookup was stopped";
		} else {
			Time::HiRes::sleep(0.0002);
		}
	}
	if (defined $error) {
		# Closing the pipe first would wait for the program.
		kill 'KILL', -$pid;
		close $from_child;
		waitpid($pid, 0);
		return {error => $error};
	}
	close $from_child;
	return {status => $status, output => $output};
};

my @words = split ' ', $line // '';
return (1, 'usage: sh/qsl CALL [CALL...]') unless @words;
return (1, "sh/qsl: the lookup program $program is not installed; please tell the sysop")
	unless -f $program && -x _;

my @out;
my @refused = splice @words, $max_calls;
my $banner_shown = 0;
for my $word (@words) {
	(my $call = $word) =~ tr/a-z/A-Z/;
	unless ($call =~ m{\A[A-Z0-9/]{3,16}\z}) {
		my $shown = length $word > 20 ? substr($word, 0, 20) . '...' : $word;
		$shown =~ s/[^\x21-\x7E]/?/g;
		push @out, "sh/qsl: not a callsign: $shown";
		next;
	}
	my $run = $look_up->($call);
	if (defined $run->{error}) {
		push @out, "sh/qsl: $call: $run->{error}";
		next;
	}
	my @lines = map { $to_node->($_) } split /\n/, $run->{output};
	if ($run->{status} != 0) {
		my ($last) = grep { /\S/ } reverse @lines;
		my $status = $run->{status} & 127
			? 'killed by signal ' . ($run->{status} & 127)
			: 'exit status ' . ($run->{status} >> 8);
		push @out, "sh/qsl: $call: the lookup failed ($status)" . ($last ? ": $last" : '');
		next;
	}
	my ($end) = grep { $lines[$_] eq $banner_end } 0 .. $#lines;
	if (defined $end) {
		splice @lines, 0, $end + 1 if $banner_shown;
		$banner_shown = 1;
	}
	push @out, @lines;
}
push @out, "sh/qsl: at most $max_calls calls at a time; " . @refused . ' more not looked up'
	if @refused;
return (1, @out);
