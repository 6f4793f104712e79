// Starting a program, waiting for it while the caller keeps its window alive, and deleting a file.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vivivav {

enum class ProcessOutput {
  Capture,  // standard output and error go into ProcessResult::output
  Inherit,  // the child writes where this process writes
  Console,  // the child gets a console window of its own (Windows); elsewhere like Inherit
};

struct ProcessResult {
  bool started = false;
  std::string error;    // why it could not be started, when !started
  int exitStatus = -1;  // the exit status, or 128 + signal number; -1 when it cannot be known
  // The signal that ended the wait early, else 0: an interrupt that came to this process (see
  // platform/interrupt.h), upon which the program and what it started were ended, or the SIGINT
  // of a Ctrl+C typed to the program while it held the terminal.
  int interrupt = 0;
  std::string output;  // what it printed, with ProcessOutput::Capture
};

// Runs argv[0] (looked up on PATH) with the rest as arguments in `directory` (empty: the current
// one) and returns when it has ended, calling `yield` about every 20 ms meanwhile. On POSIX the
// program runs in a process group of its own (unless this process leads a group that it can
// share) and gets the terminal while it runs; on Windows in a job. Either way an interrupt ends
// it with everything it started. Output it leaves to a program still running is not waited for.
ProcessResult RunAndWait(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output,
                         const std::function<void()>& yield);

// Starts a program and does not wait for it.
bool StartDetached(const std::vector<std::string>& argv, const std::string& directory, std::string& error);

// Removes a file; a file that is already gone counts as removed.
bool RemoveFile(const std::string& path, std::string& error);

// The full path of `name` found on PATH, or empty.
std::string FindOnPath(const std::string& name);

}  // namespace vivivav
