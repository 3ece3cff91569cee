#include "console/terminal_output.h"

#include "console/stream_devices.h"

namespace qm {

void TerminalOutput::Flush() { WriteOut(fd_, buffer_); }

}  // namespace qm
