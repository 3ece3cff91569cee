# A real DX cluster node on 127.0.0.1 for the tests and the benchmark of the cluster command:
# a fresh copy of the cluster's source per node, the command installed, one user logged in.
package DxNode;

use strict;
use warnings;
use Cwd qw(abs_path);
use File::Basename qw(dirname);
use File::Path qw(make_path);
use File::Temp qw(tempdir);
use IO::Select;
use IO::Socket::INET;
use POSIX qw(WNOHANG);
use Time::HiRes qw(time sleep);

my $repo_root = abs_path(dirname(__FILE__) . '/../..');

# The Debian packages the node loads, and xz for its source.
our @PACKAGES = qw(perl xz-utils libmojolicious-perl libjson-perl libtimedate-perl
  libdata-structure-util-perl libmath-round-perl);

sub install_packages {
  my @missing = grep {
    `dpkg-query -W -f='\${Status}' $_ 2>/dev/null` !~ /install ok installed/
  } @PACKAGES;
  return unless @missing;
  die "missing packages (install them as root): @missing\n" if $> != 0;
  system('apt-get', 'update') == 0 or die "apt-get update failed\n";
  local $ENV{DEBIAN_FRONTEND} = 'noninteractive';
  system('apt-get', '-o', 'DPkg::Lock::Timeout=600', 'install', '-y',
    '--no-install-recommends', @missing) == 0
    or die "apt-get install @missing failed\n";
}

# The cluster's source: $CLUSTER_SOURCE, else shared/dxspider/ beside the checkout or one of
# the directories above it.
sub source_tarball {
  return $ENV{CLUSTER_SOURCE} if $ENV{CLUSTER_SOURCE};
  for (my $dir = dirname($repo_root); ; $dir = dirname($dir)) {
    my @found = glob("$dir/shared/dxspider/dxspider-*.tar.xz");
    return $found[0] if @found;
    last if $dir eq '/';
  }
  die "the cluster's source (shared/dxspider/dxspider-*.tar.xz) was not found; "
    . "set CLUSTER_SOURCE\n";
}

sub free_port {
  my $socket = IO::Socket::INET->new(LocalAddr => '127.0.0.1', LocalPort => 0, Listen => 1)
    or die "no free port: $!\n";
  return $socket->sockport;
}

sub write_file {
  my ($path, $text) = @_;
  open my $out, '>', $path or die "$path: $!\n";
  print $out $text;
  close $out or die "$path: $!\n";
}

# Starts a node. Options: command (the command's source file), config (a map of the command's
# configuration variables to Perl expressions replacing their defaults), env (the node's extra
# environment), commands (more local commands: a map of their paths under local_cmd/, such as
# "show/x.pl", to their text), dir (a parent directory for the node's tree), lifetime (seconds
# after which the node is ended in any case; 120).
sub start {
  my ($class, %options) = @_;
  my $parent = $options{dir} // tempdir('dxnode-XXXXXX', TMPDIR => 1, CLEANUP => 1);
  my $tree = tempdir('node-XXXXXX', DIR => $parent);
  system('tar', '-xJf', source_tarball(), '-C', $tree) == 0 or die "cannot unpack the node\n";
  my $root = "$tree/dxspider";
  my $self = bless {root => $root, port => free_port()}, $class;

  make_path("$root/local", "$root/local_cmd/show/qsl");
  my $port = free_port();
  open my $vars_in, '<', "$root/perl/DXVars.pm.issue" or die "DXVars.pm.issue: $!\n";
  my $vars = do { local $/; <$vars_in> };
  $vars =~ s/^\$mycall = .*$/\$mycall = "GB7TST";/m;
  $vars =~ s/^\$myalias = .*$/\$myalias = "G0TST";/m;
  $vars =~ s/^1;\s*\z/\$clusteraddr = "127.0.0.1";\n\$clusterport = $port;\n1;\n/m;
  write_file("$root/local/DXVars.pm", $vars);
  write_file("$root/local/Listeners.pm",
    "package main;\n\@listen = ([\"127.0.0.1\", $self->{port}]);\n1;\n");
  $self->install_command($options{command} // "$repo_root/contrib/cluster/show/qsl.pl",
    $options{config} // {});
  my $commands = $options{commands} // {};
  for my $path (keys %$commands) {
    make_path(dirname("$root/local_cmd/$path"));
    write_file("$root/local_cmd/$path", $commands->{$path});
  }

  local %ENV = (%ENV, DXSPIDER_ROOT => $root, %{$options{env} // {}});
  system("perl '$root/perl/create_sysop.pl' </dev/null >/dev/null 2>&1") == 0
    or die "create_sysop.pl failed\n";
  open my $log, '>', "$tree/node.log" or die "node.log: $!\n";
  $self->{log} = "$tree/node.log";
  my $pid = fork // die "fork: $!\n";
  if ($pid == 0) {
    chdir "$root/perl" or POSIX::_exit(126);
    open STDIN, '<', '/dev/null';
    open STDOUT, '>&', $log;
    open STDERR, '>&', $log;
    exec 'timeout', $options{lifetime} // 120, 'perl', 'cluster.pl' or POSIX::_exit(127);
  }
  $self->{pid} = $pid;
  $self->{session} = $self->login('K1TST');
  # The node's own PID, under the `timeout` that bounds its life.
  open my $lock, '<', "$root/local_data/cluster.lck" or die "no cluster.lck: $!\n";
  ($self->{node_pid}) = <$lock> =~ /(\d+)/ or die "no PID in cluster.lck\n";
  return $self;
}

# Copies the command into the node, with configuration variables replaced: as show/qsl and as
# show/qsl/full.
sub install_command {
  my ($self, $source, $config) = @_;
  open my $in, '<', $source or die "$source: $!\n";
  my $text = do { local $/; <$in> };
  for my $name (sort keys %$config) {
    $text =~ s/^(my \$$name\s*=\s*).*?;/$1$config->{$name};/m
      or die "no configuration variable \$$name in $source\n";
  }
  write_file("$self->{root}/local_cmd/show/$_", $text) for 'qsl.pl', 'qsl/full.pl';
}

sub connect_user {
  my ($self) = @_;
  my $deadline = time + 20;
  while (time < $deadline) {
    die "the node ended; its log:\n" . $self->log_text if waitpid($self->{pid}, WNOHANG) > 0;
    my $socket = IO::Socket::INET->new(PeerAddr => '127.0.0.1', PeerPort => $self->{port});
    return $socket if $socket;
    sleep 0.05;
  }
  die "the node did not open its port; its log:\n" . $self->log_text;
}

sub log_text {
  my ($self) = @_;
  open my $in, '<', $self->{log} or return '';
  local $/;
  return <$in>;
}

# Logs a user in; returns its session.
sub login {
  my ($self, $call) = @_;
  my $session = bless {socket => $self->connect_user, buffer => '', user => $call},
    'DxNode::Session';
  $session->read_until(qr/login: \z/);
  $session->{prompt} = qr/^\Q$call\E de GB7TST .* >\r\n/m;
  $session->send_line($call);
  $session->read_until($session->{prompt});
  return $session;
}

# The first user's session.
sub session { $_[0]{session} }
sub command { my $self = shift; $self->{session}->command(@_) }
sub lookup { my $self = shift; $self->{session}->lookup(@_) }

sub node_pid { $_[0]{node_pid} }

# Stops the node by its PID and waits for it and for the `timeout` above it.
sub stop {
  my ($self) = @_;
  return unless $self->{pid};
  delete $self->{session};
  kill 'TERM', $self->{node_pid} // $self->{pid};
  my $deadline = time + 10;
  while (waitpid($self->{pid}, WNOHANG) == 0) {
    if (time > $deadline) {
      kill 'KILL', grep { defined } $self->{node_pid}, $self->{pid};
      waitpid($self->{pid}, 0);
      last;
    }
    sleep 0.02;
  }
  delete $self->{pid};
}

sub DESTROY { $_[0]->stop }

# A user logged in to the node.
package DxNode::Session;

use IO::Select;
use Time::HiRes qw(time);

sub send_line {
  my ($self, $line) = @_;
  $self->{socket}->syswrite("$line\r\n") or die "cannot send to the node: $!\n";
}

# Reads until the text read matches `pattern`; returns all of it up to the end of the match.
sub read_until {
  my ($self, $pattern, $timeout) = @_;
  my $select = IO::Select->new($self->{socket});
  my $deadline = time + ($timeout // 15);
  until ($self->{buffer} =~ $pattern) {
    my $left = $deadline - time;
    die "no answer from the node matching $pattern; got:\n$self->{buffer}\n"
      if $left <= 0 || !$select->can_read($left);
    my $got = $self->{socket}->sysread($self->{buffer}, 65536, length $self->{buffer});
    die "the node closed the connection; got:\n$self->{buffer}\n" unless $got;
  }
  $self->{buffer} =~ $pattern;
  return substr $self->{buffer}, 0, $+[0], '';
}

sub lines_of {
  my ($text, $until) = @_;
  $text =~ s/\r\n\z//;
  my @lines = split /\r\n/, $text, -1;
  pop @lines unless $until;    # the prompt
  return @lines;
}

# Sends a command line; returns the lines of the answer up to the next prompt (or `until`).
sub command {
  my ($self, $line, $until) = @_;
  $self->send_line($line);
  return lines_of($self->read_until($until // $self->{prompt}), $until);
}

# A command answered from a subprocess of the node: the prompt comes at once, the answer when
# the subprocess ends, then the prompt again. An answer the command gives at once (without a
# subprocess) comes before the first prompt, and is all.
sub lookup {
  my ($self, $line) = @_;
  my @at_once = $self->command($line);
  return @at_once if @at_once;
  return $self->answer_after_prompt;
}

# The lines up to the prompt that ends an answer of a subprocess.
sub answer_after_prompt {
  my ($self, $timeout) = @_;
  return lines_of($self->read_until($self->{prompt}, $timeout));
}

1;
