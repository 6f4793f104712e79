#include "app/cli.h"

#include <filesystem>
#include <optional>
#include <ostream>

#include "app/common.h"
#include "app/driver.h"
#include "app/make_command.h"
#include "app/settings.h"
#include "app/watch.h"
#include "platform/paths.h"
#include "platform/stdio.h"

namespace vivivav {

namespace {

bool NamesAFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(PathFromUtf8(path), ec);
}

CliRequest Usage(const std::string& what) {
  CliRequest r;
  r.action = CliAction::BadUsage;
  r.badOption = what;
  return r;
}

CliRequest WatchRequest(const std::vector<std::string>& words) {
  if (words.size() < 2) return Usage("--watch needs IN and OUT");
  CliRequest r;
  r.action = CliAction::Watch;
  r.InPath = TrimBlanks(words[0]);
  r.OutPath = TrimBlanks(words[1]);
  if (r.InPath == kStandardStream || r.OutPath == kStandardStream)
    return Usage("--watch needs files, not standard input or output");
  return r;
}

CliRequest MakeRequest(const std::vector<std::string>& words) {
  if (words.empty()) return Usage("--make needs at least one file");
  CliRequest r;
  r.action = CliAction::Make;
  for (const auto& w : words) r.makeFiles.push_back(TrimBlanks(w));
  for (const auto& f : r.makeFiles)
    if (f == kStandardStream) return Usage("--make needs files, not standard input");
  return r;
}

int ConvertOne(const CliRequest& request, std::ostream& err) {
  std::optional<std::string> stdinBytes;
  if (request.InPath == kStandardStream) {
    std::string bytes, error;
    if (!ReadStandardInput(bytes, error)) {
      err << FormatFailure(error, error, request.style, "input-unreadable");
      return 1;
    }
    stdinBytes = std::move(bytes);
  }
  std::vector<std::string> warnings;
  Session session = NewCommandLineSession(warnings);
  PrintSettingsWarnings(warnings, request.style, err);
  StreamHost host(err, request.style);
  ConversionOutcome outcome = ConversionDriver(session, host, request.InPath, request.OutPath, 1, stdinBytes);
  if (!outcome.written) {
    err << FormatFailure(outcome.failure, outcome.failureEnglish, request.style, outcome.failureCode);
    return 1;
  }
  return 0;
}

// The value of "--name=value" when `option` is that option.
bool OptionValue(const std::string& option, std::string_view name, std::string& value) {
  if (option.size() <= name.size() || option.compare(0, name.size(), name) != 0 || option[name.size()] != '=')
    return false;
  value = option.substr(name.size() + 1);
  return true;
}

// --messages=gnu|json and --lang=ja|en; false for any other value.
bool ReadStyleOption(const std::string& option, MessageStyle& style, bool& known) {
  std::string value;
  known = true;
  if (OptionValue(option, "--messages", value)) {
    if (value != "gnu" && value != "json") return false;
    style.json = value == "json";
    return true;
  }
  if (OptionValue(option, "--lang", value)) {
    if (value != "ja" && value != "en") return false;
    style.lang = value == "en" ? Language::English : Language::Japanese;
    return true;
  }
  known = false;
  return true;
}

}  // namespace

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
  CliRequest r;
  MessageStyle style = MessageStyleFromEnvironment();
  bool watch = false, make = false;
  size_t i = 0;
  for (; i < args.size() && StartsWith(args[i], "--"); ++i) {
    const std::string& option = args[i];
    if (option == "--") {
      ++i;
      break;
    }
    bool known = false;
    if (!ReadStyleOption(option, style, known)) {
      CliRequest bad = Usage(option + ": --messages takes gnu or json, --lang ja or en");
      bad.style = style;
      return bad;
    }
    if (known) continue;
    if (option == "--help" || option == "--version") {
      r.action = option == "--help" ? CliAction::Help : CliAction::Version;
      return r;
    }
    if (option == "--watch" || option == "--make") {
      (option == "--watch" ? watch : make) = true;
      continue;
    }
    r.action = CliAction::BadOption;
    r.badOption = option;
    return r;
  }
  std::vector<std::string> words(args.begin() + static_cast<long>(i), args.end());
  r = ParseWords(words, watch, make);
  r.style = style;
  return r;
}

CliRequest ParseWords(const std::vector<std::string>& words, bool watch, bool make) {
  CliRequest r;
  if (watch && make) return Usage("--watch and --make do not go together");
  if (watch) return WatchRequest(words);
  if (make) return MakeRequest(words);
  if (words.size() <= 1) {
    r.action = CliAction::Window;
    // A desktop "open with" passes the one file; any other single word is ignored as ever.
    if (words.size() == 1 && NamesAFile(TrimBlanks(words[0]))) r.windowFiles = {TrimBlanks(words[0])};
    return r;
  }
  r.action = CliAction::Convert;
  r.InPath = TrimBlanks(words[0]);
  r.OutPath = TrimBlanks(words[1]);
  return r;
}

std::string UsageText() {
  return "usage: vivivav [--] IN OUT       convert IN into OUT; further words are ignored\n"
         "       vivivav --watch IN OUT    convert, then again whenever IN, a file it includes or the\n"
         "                                 settings change; one line per conversion; Ctrl+C ends it\n"
         "       vivivav --make FILE...    convert the files as one batch into tmp1.mml, tmp2.mml...,\n"
         "                                 write tekito.bat from mkmultinsf.bat, run it, delete it\n"
         "       vivivav [FILE]            open the window (with FILE in its list)\n"
         "       vivivav --help | --version\n"
         "IN - reads standard input (includes resolve against the current directory); OUT - writes\n"
         "standard output. Options count only before the file names; -- ends them.\n"
         "Converts an extended MML source into plain MML. Exit status: 0 written, 1 not written, 2 usage.\n"
         "Settings: vexacppp.ini beside the executable, or the file named by VIVIVAV_INI.\n";
}

void PrintSettingsWarnings(const std::vector<std::string>& warnings, const MessageStyle& style, std::ostream& err) {
  for (const auto& w : warnings) err << FormatMessage(MakeMessage(MessageId::Plain, {w}), style);
}

Session NewCommandLineSession(std::vector<std::string>& warnings) {
  Session session;
  session.settings = LoadSettings(warnings);
  if (InDeveloperMode()) ApplyDeveloperOverrides(session.settings);
  return session;
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CliRequest request = ParseCommandLine(args);
  switch (request.action) {
    case CliAction::Help:
      out << UsageText();
      return 0;
    case CliAction::Version:
      out << "vivivav " << VIVIVAV_VERSION << "\n";
      return 0;
    case CliAction::BadOption:
      err << "vivivav: unknown option " << request.badOption << " (see vivivav --help)\n";
      return 2;
    case CliAction::BadUsage:
      err << "vivivav: " << request.badOption << " (see vivivav --help)\n";
      return 2;
    case CliAction::Window:
      err << UsageText() << "vivivav: this vivivav has no window; give IN and OUT to convert\n";
      return 2;
    case CliAction::Watch:
      return RunWatch(request.InPath, request.OutPath, out, err, request.style);
    case CliAction::Make:
      return RunMake(request.makeFiles, err, request.style);
    case CliAction::Convert:
      break;
  }
  return ConvertOne(request, err);
}

}  // namespace vivivav
