#ifndef QM170_CONSOLE_SIGNALS_H_
#define QM170_CONSOLE_SIGNALS_H_

#include <sys/types.h>

#include <cstddef>

namespace qm {

// The signals that end the program: Ctrl-C (SIGINT), SIGTERM and SIGHUP. At a terminal they
// only raise a flag, and the wait they interrupt, or the next test of the flag, ends the
// program by ThrowIfSignalled, so that the terminal is restored on the way out. Without the
// handlers (nothing is a terminal) the signals end the program by themselves.
void InstallSignalHandlers();
bool SignalPending();
// Takes a pending signal and throws how it ends the program: the FatalError "*Break*" for
// Ctrl-C, a NormalEnd for the others.
void ThrowIfSignalled();

// One read or write on `fd` that waits until `fd` is ready. The signals stay blocked from the
// test of the flag to the end of the transfer, and the wait alone lets them in, so that none
// can land unseen just before a read or write that then blocks. -1 with errno EINTR when a
// signal is pending. A write then takes at most PIPE_BUF bytes, which a pipe that has room
// takes at once.
ssize_t ReadWhenReady(int fd, void* buffer, size_t length);
ssize_t WriteWhenReady(int fd, const void* bytes, size_t length);

}  // namespace qm

#endif  // QM170_CONSOLE_SIGNALS_H_
