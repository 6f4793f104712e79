#include "app/make_command.h"

#include <ostream>

#include "app/batch_build.h"
#include "app/cli.h"
#include "platform/interrupt.h"
#include "platform/stdio.h"
#include "platform/text_file.h"

namespace vivivav {

namespace {

// Messages named after the file they came from, since a batch converts several.
class NamingHost : public Host {
 public:
  explicit NamingHost(std::ostream& out) : out_(out) {}
  std::string file;
  void ShowImmediate(const std::string& message) override { out_ << file << ": " << message << '\n' << std::flush; }
  void ShowErrors(const std::vector<std::string>& messages) override {
    for (const auto& m : messages) out_ << file << ": " << m << '\n';
    out_ << std::flush;
  }

 private:
  std::ostream& out_;
};

// Everything the batch will read, looked at before anything is converted or started, so a
// typo costs no half-made batch.
bool Readable(const std::vector<std::string>& files, std::ostream& err) {
  bool ok = true;
  for (const auto& f : files) {
    TextReadResult r = ReadTextFile(f);
    if (!r.ok) err << "vivivav: " << f << ": " << r.error << "\n";
    ok = ok && r.ok;
  }
  const std::string batchTemplate = DefaultTemplatePath();
  TextReadResult t = ReadTextFile(batchTemplate);
  if (!t.ok) err << "vivivav: バッチのテンプレートを開けません: " << batchTemplate << " (" << t.error << ")\n";
  ok = ok && t.ok;
  return ok;
}

}  // namespace

int RunMake(const std::vector<std::string>& files, const LoadedSettings& settings, std::ostream& err) {
  if (!Readable(files, err)) {
    err << "vivivav: nothing converted, no batch file started\n";
    return 1;
  }
  for (const auto& w : settings.warnings) err << "vivivav: " << w << "\n";
  Session session;
  session.settings = settings.settings;
  NamingHost host(err);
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
    err << "vivivav: " << result.message << "\n" << std::flush;
    if (result.failedAt == BatchFailure::Interrupted) EndBySignal(result.interrupt);
    return 1;
  }
  if (result.exitStatus == -1) {
    err << "vivivav: " << kBatchFile << " の終了コードが分かりません (its status was taken by another process)\n";
    return 1;
  }
  if (result.exitStatus != 0) {
    err << "vivivav: " << kBatchFile << " の終了コードは " << result.exitStatus << " です (the batch failed)\n";
    return 1;
  }
  return 0;
}

}  // namespace vivivav
