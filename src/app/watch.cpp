#include "app/watch.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>

#include "app/cli.h"
#include "app/settings.h"
#include "core/common.h"
#include "platform/file_watch.h"
#include "platform/interrupt.h"
#include "platform/paths.h"

namespace vivivav {

namespace fs = std::filesystem;

namespace {

std::string ClockNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

fs::path Normal(const std::string& file) {
  std::error_code ec;
  fs::path p = fs::absolute(PathFromUtf8(file), ec);
  return (ec ? PathFromUtf8(file) : p).lexically_normal();
}

bool Exists(const std::string& file) {
  std::error_code ec;
  return fs::exists(PathFromUtf8(file), ec);
}

// What the conversion said: its immediate messages and then its message list, each once.
std::vector<Message> MessagesOf(const RecordingHost& host, const ConversionOutcome& outcome) {
  std::vector<Message> all;
  for (const auto* list : {&host.immediate, &outcome.messages})
    for (const auto& m : *list)
      if (std::none_of(all.begin(), all.end(), [&](const Message& a) { return a.text == m.text; })) all.push_back(m);
  return all;
}

// Follows each file the conversion reads from the moment it is read.
class FollowingHost : public RecordingHost {
 public:
  explicit FollowingHost(std::function<void(const std::string&)> follow) : follow_(std::move(follow)) {}
  void SourceFileUsed(const std::string& path) override { follow_(path); }

 private:
  std::function<void(const std::string&)> follow_;
};

class Watch {
 public:
  Watch(const std::string& in, const std::string& out, const SettingsRequest& settings, std::ostream& report,
        std::ostream& err, MessageStyle style)
      : in_(in), out_(out), settings_(settings), report_(report), err_(err), style_(style) {
    files_.insert(in_);
    Follow(LocateSettingsFile(settings_.iniFile).path);
  }

  int Run() {
    CaughtInterrupts caught;
    bool saidGone = false;
    do {
      watcher_.Watch(Files());
      if (!Exists(in_)) {
        // Said once: an editor that saves by removing and writing anew would otherwise be noisy.
        if (!saidGone) report_ << ClockNow() << " " << in_ << " is gone; waiting for it to come back" << std::endl;
        saidGone = true;
        continue;
      }
      saidGone = false;
      ConvertOnce();
    } while (!Interrupted() && watcher_.WaitForChange());
    return 0;
  }

 private:
  void ConvertOnce() {
    LoadedSettings loaded = LoadCommandLineSettings(settings_);
    if (loaded.warnings != lastWarnings_) {
      PrintSettingsWarnings(loaded.warnings, style_, err_);
      err_ << std::flush;
    }
    lastWarnings_ = loaded.warnings;
    Follow(loaded.location.path);
    FollowingHost host([this](const std::string& file) { Follow(file); });
    auto start = std::chrono::steady_clock::now();
    ConversionOutcome outcome;
    if (loaded.ok()) {
      Session session;
      session.settings = loaded.settings;
      outcome = ConversionDriver(session, host, in_, out_, 1);
      // Ctrl+C during the write abandons it (the output stays as it was) and ends the watch.
      if (!outcome.written && Interrupted()) outcome.failure = "interrupted";
    } else {
      // The file of --ini went away while watching: the last good output stays.
      outcome.failure = loaded.error;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    const std::vector<Message> messages = MessagesOf(host, outcome);
    report_ << WatchReportLine(ClockNow(), out_, outcome, messages, ms, style_.lang) << "\n";
    if (style_.json)
      for (const auto& m : messages) report_ << FormatMessage(m, style_);
    report_ << std::flush;
  }

  // Files once used stay watched: an include that went missing is seen when it is back.
  void Follow(const std::string& file) {
    if (file.empty() || Normal(file) == Normal(out_)) return;  // writing OUT must not start another round
    if (files_.insert(file).second) watcher_.Add(file);
  }

  std::vector<std::string> Files() const { return {files_.begin(), files_.end()}; }

  std::string in_, out_;
  SettingsRequest settings_;
  std::ostream& report_;
  std::ostream& err_;
  std::set<std::string> files_;
  std::vector<Message> lastWarnings_;
  MessageStyle style_;
  FileWatcher watcher_;
};

}  // namespace

std::string WatchReportLine(const std::string& clock, const std::string& OutPath, const ConversionOutcome& outcome,
                            const std::vector<Message>& messages, long long milliseconds, Language lang) {
  const std::string& failure =
      lang == Language::English && !outcome.failureEnglish.empty() ? outcome.failureEnglish : outcome.failure;
  std::string line = clock + " " + OutPath + (outcome.written ? " written" : " not written: " + failure);
  line += " (" + std::to_string(milliseconds) + " ms, " + std::to_string(messages.size()) +
          (messages.size() == 1 ? " message)" : " messages)");
  for (size_t i = 0; i < messages.size(); ++i) line += (i == 0 ? ": " : " | ") + FormatMessageShort(messages[i], lang);
  // One conversion, one line, whatever a message holds.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

int RunWatch(const std::string& InPath, const std::string& OutPath, const SettingsRequest& settings, std::ostream& out,
             std::ostream& err, const MessageStyle& style) {
  return Watch(InPath, OutPath, settings, out, err, style).Run();
}

}  // namespace vivivav
