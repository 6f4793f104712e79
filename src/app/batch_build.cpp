/*
 * Runs a batch from start to finish: it checks the inputs against the temporary names, converts
 * the files in order, fills the template, then writes, runs and removes the batch file. The first
 * failure returns through Failed, with what was done so far still in the result. TemporaryName
 * ties the steps together, since the conversions write under the same names that the file list
 * hands to the batch. Those names carry no directory, so the batch has to be started with
 * options.directory.
 */
#include "app/batch_build.h"

#include <string_view>

#include "app/settings.h"
#include "core/common.h"
#include "platform/interrupt.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace vivivav {

namespace {

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
// A shell reads a CR as part of the last word of a line.
constexpr std::string_view kLineEnd = "\n";
#endif

// An absolute name replaces the directory, so a template given by its full path keeps its place.
std::string InDirectory(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  return PathToUtf8(PathFromUtf8(directory) / PathFromUtf8(name));
}

// Lines end at CR LF, CR or LF, so a template from either world reads the same; an empty line stays.
std::vector<std::string> TemplateLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one end: "a", CR, LF, "b" gives two lines with no empty one between.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last line end is still a line, while a text that stops at a line end adds no
  // empty one.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

BatchResult Failed(BatchResult result, BatchFailure step, std::string message) {
  result.failedAt = step;
  result.message = std::move(message);
  return result;
}

// The batch's last words keep a terminal window open until the user has read it.
constexpr const char* kPauseScript =
    "/bin/sh \"$1\"; status=$?; echo; echo \"[exit status $status] Enter で閉じます\"; read _; exit $status";

}  // namespace

std::string TemporaryName(size_t index) { return "tmp" + std::to_string(index) + ".mml"; }

std::string BatchFileList(size_t count) {
  std::string list;
  for (size_t i = 1; i <= count; ++i) list += " " + TemporaryName(i) + " ";
  return list;
}

std::vector<std::string> MakeBatchLines(const std::vector<std::string>& templateLines, const std::string& fileList) {
  std::vector<std::string> lines;
  lines.reserve(templateLines.size());
  for (const auto& line : templateLines) lines.push_back(ReplaceAll(line, "%*", fileList));
  return lines;
}

std::string DefaultTemplatePath() { return InDeveloperMode() ? kDeveloperBatchTemplate : kBatchTemplate; }

std::vector<std::string> BatchCommand(const BatchOptions& options) {
#ifdef _WIN32
  (void)options;
  return {"cmd.exe", "/c", kBatchFile};
#else
  if (options.launcher.empty()) return {"/bin/sh", kBatchFile};
  std::vector<std::string> command = options.launcher;
  // After "-c" and the script, "sh" becomes $0 and the batch file $1, which the script runs.
  for (const char* word : {"/bin/sh", "-c", kPauseScript, "sh", kBatchFile}) command.emplace_back(word);
  return command;
#endif
}

BatchResult BuildBatch(Session& session, Host& host, const std::vector<std::string>& files,
                       const BatchOptions& options) {
  BatchResult result;
  if (files.empty()) {
    result.nothingToDo = true;
    return result;
  }
  // An input that a temporary of this batch would overwrite, perhaps before it is read.
  for (size_t i = 1; i <= files.size(); ++i) {
    // Every temporary name is checked before the first conversion, so a clash at the third file
    // leaves nothing written.
    const std::string temporary = InDirectory(options.directory, TemporaryName(i));
    for (const auto& in : files)
      if (SameFile(in, temporary))
        return Failed(result, BatchFailure::Conversion,
                      in + ": 入力ファイルがバッチの一時ファイル " + TemporaryName(i) +
                          " と同じです (the batch would overwrite this input)");
  }
  for (size_t i = 1; i <= files.size(); ++i) {
    const std::string& in = files[i - 1];
    // FirstRun 1 clears the definitions kept in the session; the later files go on from those the
    // earlier ones left.
    ConversionOutcome outcome =
        ConversionDriver(session, host, in, InDirectory(options.directory, TemporaryName(i)), i == 1 ? 1 : 0);
    // Called before the outcome is judged, so the listener hears of a failed file too.
    if (options.afterConversion) options.afterConversion(i, in, outcome);
    if (outcome.stopped)
      return Failed(result, BatchFailure::Conversion, in + " の変換を中止しました: " + outcome.failure);
    if (!outcome.written)
      return Failed(result, BatchFailure::Conversion, in + " を変換できませんでした: " + outcome.failure);
    // Reached only by a written file: when the third one fails, `converted` is 2 and the list
    // names two files.
    result.converted = i;
    result.fileList += " " + TemporaryName(i) + " ";
  }

  std::string templatePath = options.templatePath.empty() ? DefaultTemplatePath() : options.templatePath;
  std::string templateFile = InDirectory(options.directory, templatePath);
  TextReadResult read = ReadTextFile(templateFile);
  if (!read.ok)
    return Failed(result, BatchFailure::Template,
                  "バッチのテンプレートを開けません: " + templateFile + " (" + read.error + ")");
  std::vector<std::string> lines;
  for (const auto& line : TemplateLines(read.text)) {
    host.Yield();
    lines.push_back(ReplaceAll(line, "%*", result.fileList));
  }
  std::string batchFile = InDirectory(options.directory, kBatchFile);
  std::string error;
  // An interrupt now must not leave the batch running nor its file behind.
  CaughtInterrupts caught;
  bool written = WriteTextFileAtomic(batchFile, lines, OutputEncodingFor(read.encoding), error, kLineEnd);
  // A write that failed while an interrupt came in is reported further down as the interrupt,
  // after the removal.
  if (!written && !Interrupted())
    return Failed(result, BatchFailure::BatchFile, "バッチファイルを書き込めません: " + batchFile + " (" + error + ")");

  ProcessResult run;
  if (Interrupted()) {
    run.interrupt = InterruptSignal();
  } else {
    run = RunAndWait(BatchCommand(options), options.directory, options.output, [&host] { host.Yield(); });
  }
  result.ran = run.started;
  result.exitStatus = run.exitStatus;
  result.output = std::move(run.output);
  // Removal comes before the run is judged, so a batch that was interrupted or did not start is
  // cleaned up too.
  bool removed = RemoveFile(batchFile, error);
  if (run.interrupt) {
    result.interrupt = run.interrupt;
    std::string what = removed ? " を削除しました" : " を削除できません (" + error + ")";
    return Failed(result, BatchFailure::Interrupted, "中断しました: バッチを終了し、" + batchFile + what);
  }
  if (!run.started)
    return Failed(result, BatchFailure::Start, "バッチファイルを起動できません: " + batchFile + " (" + run.error + ")");
  if (!removed)
    return Failed(result, BatchFailure::Delete, "バッチファイルを削除できません: " + batchFile + " (" + error + ")");
  // The exit status of the batch is not judged here: a batch that ran and returned 3 still gives
  // ok(), and the caller has to look at exitStatus.
  return result;
}

}  // namespace vivivav
