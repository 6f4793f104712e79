// The make action: every file converted into tmp1.mml … tmpN.mml as one batch, then the batch file
// made from the user's template is written, run, waited for and removed. Free of any window.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/driver.h"
#include "core/host.h"
#include "core/session.h"
#include "platform/process.h"

namespace vivivav {

inline constexpr const char* kBatchTemplate = "mkmultinsf.bat";
inline constexpr const char* kDeveloperBatchTemplate = "C:\\plimtree\\ppvexac\\mkmultinsf.bat";
inline constexpr const char* kBatchFile = "tekito.bat";

struct BatchOptions {
  // Where the temporary files, the template and "tekito.bat" lie; empty means the current directory.
  std::string directory;
  // Empty means DefaultTemplatePath().
  std::string templatePath;
  ProcessOutput output = ProcessOutput::Capture;
  // Words put before the batch command, such as a terminal emulator and its "-e"; the batch then
  // waits for Enter at its end so that its window stays readable.
  std::vector<std::string> launcher;
  // Told after each conversion, before the next file starts (index counts from 1).
  std::function<void(size_t index, const std::string& inPath, const ConversionOutcome&)> afterConversion;
};

enum class BatchFailure { None, Conversion, Template, BatchFile, Start, Delete, Interrupted };

struct BatchResult {
  bool nothingToDo = false;  // no file was given: nothing converted, no batch file
  BatchFailure failedAt = BatchFailure::None;
  std::string message;   // what failed and which file, when failedAt != None
  size_t converted = 0;  // files converted before the batch stopped or ended
  std::string fileList;  // the text that replaced "%*"
  bool ran = false;      // the batch file was started and has ended
  int exitStatus = -1;
  std::string output;  // what it printed, when captured
  // With BatchFailure::Interrupted, the signal that ended the batch (its whole process group or
  // job): the caller ends itself by it too, the batch file being removed (EndBySignal).
  int interrupt = 0;
  bool ok() const { return failedAt == BatchFailure::None; }
};

// " tmp1.mml  tmp2.mml " for two files: a blank before, after and between the names.
std::string BatchFileList(size_t count);

// "tmp" plus the number plus ".mml".
std::string TemporaryName(size_t index);

// The template's lines with every "%*" replaced by the file list.
std::vector<std::string> MakeBatchLines(const std::vector<std::string>& templateLines, const std::string& fileList);

// "mkmultinsf.bat", or the fixed developer template in developer mode.
std::string DefaultTemplatePath();

// The command that runs the batch file: "/bin/sh tekito.bat" on POSIX, the command interpreter on Windows.
std::vector<std::string> BatchCommand(const BatchOptions& options);

// Converts the files through one Session (FirstRun 1, then 0) and runs the batch; stops at the first
// step that fails and starts no batch file after a failed conversion. From writing the batch file
// until it is removed, SIGINT and SIGTERM end the batch instead of this process.
BatchResult BuildBatch(Session& session, Host& host, const std::vector<std::string>& files,
                       const BatchOptions& options = {});

}  // namespace vivivav
