// SIGINT and SIGTERM (Ctrl+C on Windows) asking a long-running command to end cleanly.
#pragma once

namespace vivivav {

// While an instance lives, an interrupt only sets a flag and the command ends at its next wait;
// the flag starts cleared. A signal that is ignored when the instance is made (nohup, a
// background job of a non-interactive shell) stays ignored. The dispositions before are put
// back when it goes. Instances nest; make them on the main thread.
class CaughtInterrupts {
 public:
  CaughtInterrupts();
  ~CaughtInterrupts();
  CaughtInterrupts(const CaughtInterrupts&) = delete;
  CaughtInterrupts& operator=(const CaughtInterrupts&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

bool Interrupted();
// The signal that came, 0 while none has.
int InterruptSignal();

// True when `signal` is ignored by this process now.
bool SignalIgnored(int signal);

// Ends the process as `signal` would have ended it had nothing caught it, so that a calling
// shell sees the same death (after the command has cleaned up).
[[noreturn]] void EndBySignal(int signal);

// A descriptor that becomes readable once an interrupt came, so a wait can wake at once
// (POSIX); -1 where there is none.
int InterruptWakeFd();

}  // namespace vivivav
