#
# sh/qsl CALL [CALL...]: the QSL routes of up to ten calls, one line a route.
# sh/qsl/full CALL [CALL...]: qm170's own answer for each call.
# "?" among the calls asks for the help text, as at qm170's prompt.
#
# Install as local_cmd/show/qsl.pl of the node and again as local_cmd/show/qsl/full.pl
# (docs/cluster.md).
#
my ($self, $line) = @_;

# Settings. The node's environment, when it sets them, takes precedence: QM170 and QMTOOL (the
# programs) and QSLMAP (the data directory, as qm170 reads it; a missing "/" is added).
my $qm170      = '/usr/bin/qm170';
my $qmtool     = '/usr/bin/qmtool';
my $data_dir   = -e '/var/lib/qm170/QM170.OVL' ? '/var/lib/qm170/' : '/usr/share/qm170/sample/';
my $time_limit = 2;    # seconds for the whole command, all its calls together

$qm170 = $ENV{QM170} if defined $ENV{QM170} && length $ENV{QM170};
$qmtool = $ENV{QMTOOL} if defined $ENV{QMTOOL} && length $ENV{QMTOOL};
$data_dir = $ENV{QSLMAP} if defined $ENV{QSLMAP} && length $ENV{QSLMAP};
$data_dir .= '/' unless $data_dir =~ m{/\z};

use POSIX ();
use Time::HiRes ();
use Encode ();
use JSON::PP ();
use feature 'current_sub';

# The node compiles each command file into a package named after the file, so the copy
# installed as show/qsl/full.pl knows itself by its package.
my $full = __PACKAGE__ =~ /_full\z/;
my $name = $full ? 'sh/qsl/full' : 'sh/qsl';

my $max_calls  = 10;
my $max_output = 1 << 20;    # bytes of all answers together; more is stopped and not shown
my $width      = 80;
# The last line of the banner that starts every answer of qm170.
my $banner_end = '        Type KIP or type DOR to read our current columns';

# What the DOS screen draws for the control codes; code page 437 gives the rest.
my $control_glyphs = "\x{0020}\x{263A}\x{263B}\x{2665}\x{2666}\x{2663}\x{2660}\x{2022}"
	. "\x{25D8}\x{25CB}\x{25D9}\x{2642}\x{2640}\x{266A}\x{266B}\x{263C}\x{25BA}\x{25C4}"
	. "\x{2195}\x{203C}\x{00B6}\x{00A7}\x{25AC}\x{21A8}\x{2191}\x{2193}\x{2192}\x{2190}"
	. "\x{221F}\x{2194}\x{25B2}\x{25BC}";

# A line of text as the node sends it: UTF-8, no control code, and never ending in ">", which
# some clients take for the node's prompt.
my $to_node = sub {
	my ($text) = @_;
	$text =~ s/([\x00-\x1F])/substr($control_glyphs, ord $1, 1)/ge;
	$text =~ s/\x7F/\x{2302}/g;
	$text =~ s/ +\z//;
	$text .= '.' if $text =~ />\z/;
	# The node drops empty lines but keeps one of a single blank.
	return length $text ? Encode::encode('UTF-8', $text) : ' ';
};

# One line, or several of at most $width characters broken at blanks, each further one
# indented a little more than the first; the suffix is never broken.
my $wrapped = sub {
	my ($indent, $text, $suffix) = @_;
	my @lines;
	# A chain of references deeper than this stays at this depth, with room left for its text.
	$indent = $width / 2 if $indent > $width / 2;
	my $lead = ' ' x $indent;
	my $more = ' ' x ($indent + 4);
	while (length($lead) + length($text) > $width) {
		my $room = $width - length $lead;
		my $cut = rindex($text, ' ', $room);
		$cut = $room if $cut <= 0;
		push @lines, $lead . substr($text, 0, $cut);
		($text = substr($text, $cut)) =~ s/\A +//;
		$lead = $more;
	}
	push @lines, $lead . $text if length $text || !@lines;
	return @lines unless defined $suffix;
	if (length($lines[-1]) + 1 + length($suffix) <= $width) {
		$lines[-1] .= " $suffix";
	} else {
		push @lines, $more . $suffix;
	}
	return @lines;
};

# Runs a program with its arguments until the command's deadline; returns its exit status and
# output, or an error text.
my $run = sub {
	my ($program, $deadline, @args) = @_;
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
			exec {$program} $program, @args;
		};
		POSIX::_exit(127);
	}
	POSIX::setpgid($pid, $pid);    # the child does so too; whoever is first makes the group
	close $to_parent;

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
		unless (defined $got) {
			next if $!{EINTR};
			$error = "cannot read the answer: $!; the lookup was stopped";
			last;
		}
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

my $failure = sub {
	my ($status, $last) = @_;
	my $how = $status & 127 ? 'killed by signal ' . ($status & 127) : 'exit status ' . ($status >> 8);
	return "the lookup failed ($how)" . (defined $last && length $last ? ": $last" : '');
};

# qm170's answers, one run per call, the banner only before the first.
my $full_answer = sub {
	my ($deadline, @asked) = @_;
	my @out;
	my $banner_shown = 0;
	while (my $item = shift @asked) {
		if (defined $item->{refused}) {
			push @out, $item->{refused};
			next;
		}
		my $call = $item->{call};
		my $result = $run->($qm170, $deadline, 'SH/QSL/NOPAGE', $call);
		if (defined $result->{error}) {
			push @out, "$name: $call: $result->{error}";
			my $left = grep { defined $_->{call} } @asked;
			push @out, "$name: the time is up; $left more not looked up"
				if $left && Time::HiRes::time() >= $deadline;
			last if Time::HiRes::time() >= $deadline;
			next;
		}
		# qm170 ends its lines with CR LF; a lone CR or LF belongs to a text and shows as the
		# DOS screen shows it.
		my @raw = split /\r\n/, $result->{output}, -1;
		pop @raw if @raw && $raw[-1] eq '';    # after the last line end
		my @lines = map { $to_node->(Encode::decode('cp437', $_)) } @raw;
		if ($result->{status} != 0) {
			my ($last) = grep { /\S/ } reverse @lines;
			push @out, "$name: $call: " . $failure->($result->{status}, $last);
			next;
		}
		my ($end) = grep { $lines[$_] eq $banner_end } 0 .. $#lines;
		if (defined $end) {
			splice @lines, 0, $end + 1 if $banner_shown;
			$banner_shown = 1;
		}
		push @out, @lines;
	}
	push @out, grep { defined } map { $_->{refused} } @asked;
	return @out;
};

# What one route says, in a line: "K1ABC via W2XYZ", "K1ABC: an address"; and the issue
# and date of a route of an older issue.
my $route_says = sub {
	my ($key, $route) = @_;
	my $kind = $route->{kind} // 'text';
	my $text = $route->{text} // '';
	my $says = $kind eq 'via' ? "$key via $text"
		: $kind eq 'not-via' ? "$key NOT via $text"
		: $kind eq 'home' ? ($key =~ m{/} && defined $route->{call} ? "$key home call $route->{call}" : "$key home call")
		: $kind eq 'file' ? "$key: text file $text, shown by sh/qsl/full $key"
		: "$key: $text";
	return $says if $route->{current};
	(my $date = $route->{date} // '') =~ s/\A +| +\z//g;
	return ($says, "(issue $route->{issue}, $date)");
};

# A call's routes, each followed by the routes of the reference it names, indented. (It calls
# itself by __SUB__: a closure holding itself would never be freed by the node.)
my $routes_lines = sub {
	my ($key, $routes, $follow_ups, $indent) = @_;
	my @lines;
	for my $route (@$routes) {
		push @lines, $wrapped->($indent, $route_says->($key, $route));
		my $reference = $route->{reference};
		next unless defined $reference;
		my ($index) = grep { $follow_ups->[$_]{reference} eq $reference } 0 .. $#$follow_ups;
		next unless defined $index;
		my $follow_up = splice @$follow_ups, $index, 1;
		push @lines, __SUB__->($follow_up->{call}, $follow_up->{routes} // [], $follow_ups,
			$indent + 2);
	}
	return @lines;
};

my $call_lines = sub {
	my ($found) = @_;
	my @follow_ups = grep { ref eq 'HASH' && defined $_->{reference} } @{$found->{follow_ups} // []};
	my @lines = $routes_lines->($found->{call}, $found->{routes} // [], \@follow_ups, 0);
	# A follow-up no route names (none should be) still is shown.
	while (my $rest = shift @follow_ups) {
		push @lines, $routes_lines->($rest->{call}, $rest->{routes} // [], \@follow_ups, 2);
	}
	return @lines;
};

# The routes of every call from one run of qmtool lookup, which answers a call with "/" that
# the list lacks by its home call's routes.
my $cluster_answer = sub {
	my ($deadline, @asked) = @_;
	my @args;
	for my $item (grep { defined $_->{call} } @asked) {
		$item->{index} = push(@args, $item->{call}) - 1;
	}
	my $result = $run->($qmtool, $deadline, 'lookup', '--json', @args);
	return ("$name: $result->{error}", grep { defined } map { $_->{refused} } @asked)
		if defined $result->{error};
	my $answers;
	if ($result->{status} >> 8 <= 1 && !($result->{status} & 127)) {
		$answers = eval { JSON::PP->new->utf8->decode($result->{output})->{calls} };
		undef $answers
			unless ref $answers eq 'ARRAY' && @$answers == @args && !grep { ref ne 'HASH' } @$answers;
	}
	unless ($answers) {
		my $why = $result->{status} == 0 || $result->{status} >> 8 == 1
			? 'the lookup failed: its answer could not be read' : $failure->($result->{status});
		return ("$name: $why", grep { defined } map { $_->{refused} } @asked);
	}
	my @lines;
	for my $item (@asked) {
		if (defined $item->{refused}) {
			push @lines, $item->{refused};
			next;
		}
		my $answer = $answers->[$item->{index}];
		unless ($answer->{found}) {
			push @lines, "$item->{call}: not found";
			next;
		}
		my $home = $answer->{home_call};
		unless (defined $home) {
			push @lines, $call_lines->($answer);
			next;
		}
		push @lines, "$item->{call}: not listed; its base call $home is:",
			$call_lines->({%$answer, call => $home});
	}
	return map { $to_node->($_) } @lines;
};

# A program or data file that is missing: one line for the user, and one in the node's log
# until it is there again.
our %fault_logged;
my $installation_fault = sub {
	my ($program) = @_;
	my @faults = (
		[!(-f $program && -x _), "the lookup program $program is not installed"],
		[!-f "${data_dir}QM170.OVL", "the QSL data ${data_dir}QM170.OVL is not installed"],
	);
	for my $fault (@faults) {
		my ($missing, $what) = @$fault;
		unless ($missing) {
			delete $fault_logged{$what};
			next;
		}
		LogDbg('cmd', "$name: $what") unless $fault_logged{$what}++;
		return "$name: $what; please tell the sysop";
	}
	return undef;
};

my @words = split ' ', $line // '';
return (1, "usage: $name CALL [CALL...]") unless @words;
my $fault = $installation_fault->($full ? $qm170 : $qmtool);
return (1, $fault) if defined $fault;

my @over = splice @words, $max_calls;
my @asked;
for my $word (@words) {
	(my $call = $word) =~ tr/a-z/A-Z/;
	# "?" asks for the help text that the banner offers: qm170 looks it up as HELP itself, and
	# the cluster form names the entry.
	if ($call eq '?') {
		push @asked, {call => $full ? '?' : 'HELP'};
		next;
	}
	# Only shell-safe callsigns reach the programs; "*" marks a manager's address entry.
	if ($call =~ m{\A\*?[A-Z0-9/]{3,16}\z}) {
		push @asked, {call => $call};
		next;
	}
	my $shown = length $word > 20 ? substr($word, 0, 20) . '...' : $word;
	$shown =~ s/[^\x21-\x7E]/?/g;
	push @asked, {refused => "$name: not a callsign: $shown"};
}
push @asked, {refused => "$name: at most $max_calls calls at a time; " . @over . ' more not looked up'}
	if @over;
return (1, map { $_->{refused} } @asked) unless grep { defined $_->{call} } @asked;

# The lookup runs in a process of its own, so that the node goes on serving everyone else; its
# lines, and then the prompt again, reach the user when it ends.
my $deadline = Time::HiRes::time() + $time_limit;
return (1, $self->spawn_cmd("$name $line", sub {
	# The waits below need the exit of the program, whatever the node does with SIGCHLD.
	local $SIG{CHLD} = 'DEFAULT';
	return $full ? $full_answer->($deadline, @asked) : $cluster_answer->($deadline, @asked);
}, cb => sub {
	my ($dxchan, @lines) = @_;
	$dxchan->send(@lines);
	$dxchan->prompt if $dxchan->{state} =~ /^prompt/;
	return ();
}));
