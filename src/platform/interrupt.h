// SIGINT and SIGTERM (Ctrl+C on Windows) asking a long-running command to end cleanly.
#pragma once

namespace vivivav {

// From here on an interrupt only sets a flag; the command ends at its next wait.
void CatchInterrupts();
bool Interrupted();

// A descriptor that becomes readable once an interrupt came, so a wait can wake at once
// (POSIX); -1 where there is none.
int InterruptWakeFd();

}  // namespace vivivav
