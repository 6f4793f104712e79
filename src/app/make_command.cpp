#include "app/make_command.h"

#include <ostream>

#include "app/batch_build.h"
#include "app/cli.h"
#include "platform/interrupt.h"
#include "platform/stdio.h"
#include "platform/text_file.h"

namespace vivivav {

namespace {

// Messages with their places; one with no place of its own is named after the file of the
// conversion, since a batch converts several.
class NamingHost : public Host {
 public:
  NamingHost(std::ostream& out, const MessageStyle& style) : out_(out), style_(style) {}
  std::string file;
  void ShowImmediate(const Message& message) override { out_ << FormatMessage(message, style_, file) << std::flush; }
  void ShowErrors(const std::vector<Message>& messages) override {
    for (const auto& m : messages) out_ << FormatMessage(m, style_, file);
    out_ << std::flush;
  }

 private:
  std::ostream& out_;
  MessageStyle style_;
};

// Everything the batch will read, looked at before anything is converted or started, so a
// typo costs no half-made batch.
bool Readable(const std::vector<std::string>& files, std::ostream& err, const MessageStyle& style) {
  bool ok = true;
  for (const auto& f : files) {
    TextReadResult r = ReadTextFile(f);
    if (!r.ok) err << FormatFailure(f + ": " + r.error, {}, style, "input-unreadable");
    ok = ok && r.ok;
  }
  const std::string batchTemplate = DefaultTemplatePath();
  TextReadResult t = ReadTextFile(batchTemplate);
  if (!t.ok)
    err << FormatFailure("バッチのテンプレートを開けません: " + batchTemplate + " (" + t.error + ")",
                         "cannot open the batch template: " + batchTemplate + " (" + t.error + ")", style,
                         "batch-template-unreadable");
  ok = ok && t.ok;
  return ok;
}

}  // namespace

int RunMake(const std::vector<std::string>& files, const LoadedSettings& settings, std::ostream& err,
            const MessageStyle& style) {
  if (!Readable(files, err, style)) {
    err << FormatFailure("nothing converted, no batch file started", {}, style);
    return 1;
  }
  PrintSettingsWarnings(settings.warnings, style, err);
  Session session;
  session.settings = settings.settings;
  NamingHost host(err, style);
  host.file = files.front();
  BatchOptions options;
#ifdef _WIN32
  // A child started without a console window of its own cannot write to ours: what it printed
  // is passed on when it ends.
  options.output = ProcessOutput::Capture;
#else
  options.output = ProcessOutput::Inherit;
#endif
  options.afterConversion = [&](size_t index, const std::string&, const ConversionOutcome&) {
    if (index < files.size()) host.file = files[index];
  };
  BatchResult result = BuildBatch(session, host, files, options);
  if (!result.output.empty()) {
    std::string error;
    WriteStandardOutput(result.output, error);
  }
  if (!result.ok()) {
    err << FormatFailure(result.message, {}, style) << std::flush;
    if (result.failedAt == BatchFailure::Interrupted) EndBySignal(result.interrupt);
    return 1;
  }
  if (result.exitStatus == -1) {
    err << FormatFailure(
        std::string(kBatchFile) + " の終了コードが分かりません (its status was taken by another process)",
        std::string(kBatchFile) + ": its exit status was taken by another process", style, "batch-failed");
    return 1;
  }
  if (result.exitStatus != 0) {
    err << FormatFailure(
        std::string(kBatchFile) + " の終了コードは " + std::to_string(result.exitStatus) + " です (the batch failed)",
        std::string(kBatchFile) + " exited with status " + std::to_string(result.exitStatus), style, "batch-failed");
    return 1;
  }
  return 0;
}

}  // namespace vivivav
