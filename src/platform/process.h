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
  int exitStatus = -1;  // the exit status, or 128 + signal number
  std::string output;   // what it printed, with ProcessOutput::Capture
};

// Runs argv[0] (looked up on PATH) with the rest as arguments in `directory` (empty: the current
// one) and returns when it has ended, calling `yield` about every 20 ms meanwhile.
ProcessResult RunAndWait(const std::vector<std::string>& argv, const std::string& directory, ProcessOutput output,
                         const std::function<void()>& yield);

// Starts a program and does not wait for it.
bool StartDetached(const std::vector<std::string>& argv, const std::string& directory, std::string& error);

// Removes a file; a file that is already gone counts as removed.
bool RemoveFile(const std::string& path, std::string& error);

// The full path of `name` found on PATH, or empty.
std::string FindOnPath(const std::string& name);

}  // namespace vivivav
