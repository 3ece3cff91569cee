#include "console/signals.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>

#include "base/fatal_error.h"
#include "base/normal_end.h"

namespace qm {
namespace {

volatile std::sig_atomic_t pending_signal = 0;
bool handlers_installed = false;

void OnSignal(int signal) {
  // An end signal outranks a break that is still waiting to be seen.
  if (pending_signal == 0 || pending_signal == SIGINT) pending_signal = signal;
}

sigset_t EndSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

// The end signals blocked for as long as it lives.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t signals = EndSignals();
    sigprocmask(SIG_BLOCK, &signals, &previous_);
  }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

  // Waits until `fd` is ready for `events` with the signals let in; false when one came.
  bool Await(int fd, short events) {
    while (pending_signal == 0) {
      pollfd wait{fd, events, 0};
      if (ppoll(&wait, 1, nullptr, &previous_) >= 0) return true;
      if (errno != EINTR) return true;  // the transfer itself then reports the fault
    }
    return false;
  }

 private:
  sigset_t previous_;
};

template <typename Transfer>
ssize_t WhenReady(int fd, short events, Transfer transfer) {
  if (!handlers_installed) return transfer();
  SignalsBlocked blocked;
  if (!blocked.Await(fd, events)) {
    errno = EINTR;
    return -1;
  }
  return transfer();
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // One signal does not interrupt the handler of another, so neither is lost.
  action.sa_mask = EndSignals();
  action.sa_flags = 0;  // no SA_RESTART: a waiting call returns so the signal is seen at once
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  handlers_installed = true;
}

bool SignalPending() { return pending_signal != 0; }

void ThrowIfSignalled() {
  if (pending_signal == 0) return;
  int signal;
  {
    SignalsBlocked blocked;
    signal = pending_signal;
    pending_signal = 0;
  }
  switch (signal) {
    case SIGINT:
      throw FatalError(kBreak, FatalError::Kind::kBreak);
    case SIGHUP:
      throw NormalEnd(NormalEnd::Kind::kHangUp);
    default:
      throw NormalEnd(NormalEnd::Kind::kTerminated);
  }
}

ssize_t ReadWhenReady(int fd, void* buffer, size_t length) {
  return WhenReady(fd, POLLIN, [&] { return read(fd, buffer, length); });
}

ssize_t WriteWhenReady(int fd, const void* bytes, size_t length) {
  if (handlers_installed) length = std::min<size_t>(length, PIPE_BUF);
  return WhenReady(fd, POLLOUT, [&] { return write(fd, bytes, length); });
}

}  // namespace qm
