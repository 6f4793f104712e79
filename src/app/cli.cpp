/*
 * Turns the argument list into one CliRequest and carries it out. ParseCommandLine reads the
 * leading options first, then lets one of the request helpers judge the remaining words; it prints
 * nothing, and mistakes come back as requests of their own. RunCommandLine answers the actions
 * that need no settings, loads the settings once, and only then converts, watches, makes or
 * reports. Its return value is the exit status of the process, and error texts go to `err`, so
 * that `out` stays free for results.
 */
#include "app/cli.h"

#include <filesystem>
#include <optional>
#include <ostream>

#include "app/driver.h"
#include "app/make_command.h"
#include "app/settings.h"
#include "app/settings_report.h"
#include "app/watch.h"
#include "core/common.h"
#include "platform/paths.h"
#include "platform/stdio.h"

namespace vivivav {

namespace {

// The error_code form keeps a path that cannot be examined from throwing; such a word counts as no
// file, as a directory does.
bool NamesAFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(PathFromUtf8(path), ec);
}

// A usage mistake travels as a request with its text in badOption; RunCommandLine prints it and
// returns 2.
CliRequest Usage(const std::string& what) {
  CliRequest r;
  r.action = CliAction::BadUsage;
  r.badOption = what;
  return r;
}

// The value of option `args[i]`: after its "=", or the next word (which `i` then passes).
std::optional<std::string> OptionValue(const std::vector<std::string>& args, size_t& i) {
  // Only the first "=" splits, so "--set=Delay=1" gives "Delay=1". "--ini=" gives an empty value,
  // which the caller refuses.
  if (size_t eq = args[i].find('='); eq != std::string::npos) return args[i].substr(eq + 1);
  if (i + 1 >= args.size()) return std::nullopt;
  // Moving `i` makes the option loop step over the value. The next word is taken whatever it is,
  // even one that begins with "--".
  return args[++i];
}

CliRequest ShowSettingsRequest(const std::vector<std::string>& words) {
  if (!words.empty()) return Usage("--settings takes no file names");
  CliRequest r;
  r.action = CliAction::ShowSettings;
  return r;
}

CliRequest ConvertOrWindowRequest(const std::vector<std::string>& words) {
  CliRequest r;
  // One word is not an error: the window opens, with an empty list when the word names no file.
  if (words.size() <= 1) {
    r.action = CliAction::Window;
    // A desktop "open with" passes the one file; any other single word is ignored as ever.
    if (words.size() == 1 && NamesAFile(words[0])) r.windowFiles = {words[0]};
    return r;
  }
  r.action = CliAction::Convert;
  r.InPath = words[0];
  r.OutPath = words[1];
  return r;
}

CliRequest WatchRequest(const std::vector<std::string>& words) {
  if (words.size() < 2) return Usage("--watch needs IN and OUT");
  CliRequest r;
  r.action = CliAction::Watch;
  r.InPath = words[0];
  r.OutPath = words[1];
  // Watching converts again after each change, which needs an input that can be read more than
  // once.
  if (r.InPath == kStandardStream || r.OutPath == kStandardStream)
    return Usage("--watch needs files, not standard input or output");
  return r;
}

CliRequest MakeRequest(const std::vector<std::string>& words) {
  if (words.empty()) return Usage("--make needs at least one file");
  CliRequest r;
  r.action = CliAction::Make;
  for (const auto& w : words) r.makeFiles.push_back(w);
  for (const auto& f : r.makeFiles)
    if (f == kStandardStream) return Usage("--make needs files, not standard input");
  return r;
}

int ConvertOne(const CliRequest& request, const LoadedSettings& loaded, std::ostream& err) {
  std::optional<std::string> stdinBytes;
  // A failed read ends the run before the driver is called, so OUT is not touched.
  if (request.InPath == kStandardStream) {
    std::string bytes, error;
    if (!ReadStandardInput(bytes, error)) {
      err << FormatFailure(error, error, request.style, "input-unreadable");
      return 1;
    }
    // Set even when the input was empty, which keeps an empty standard input distinct from a named
    // file, where the optional stays unset.
    stdinBytes = std::move(bytes);
  }
  PrintSettingsWarnings(loaded.warnings, request.style, err);
  Session session;
  session.settings = loaded.settings;
  StreamHost host(err, request.style);
  // FirstRun is 1 because a single conversion has no earlier definitions to go on from.
  ConversionOutcome outcome = ConversionDriver(session, host, request.InPath, request.OutPath, 1, stdinBytes);
  // Only `written` decides the exit status; warnings shown through the host leave it at 0.
  if (!outcome.written) {
    err << FormatFailure(outcome.failure, outcome.failureEnglish, request.style, outcome.failureCode);
    return 1;
  }
  return 0;
}

// The value of "--name=value" when `option` is that option.
bool StyleValue(const std::string& option, std::string_view name, std::string& value) {
  // The size test comes first so that the character after the name exists. "--lang=en" passes with
  // "en"; "--language=en" fails because "u" stands where "=" must be.
  if (option.size() <= name.size() || option.compare(0, name.size(), name) != 0 || option[name.size()] != '=')
    return false;
  value = option.substr(name.size() + 1);
  return true;
}

// --messages=gnu|json and --lang=ja|en; false for any other value.
bool ReadStyleOption(const std::string& option, MessageStyle& style, bool& known) {
  std::string value;
  // The two results are separate: `known` says whether the option belongs here, the return value
  // whether its value is acceptable. A bad value leaves `known` true and returns false.
  known = true;
  if (StyleValue(option, "--messages", value)) {
    if (value != "gnu" && value != "json") return false;
    style.json = value == "json";
    return true;
  }
  if (StyleValue(option, "--lang", value)) {
    if (value != "ja" && value != "en") return false;
    style.lang = value == "en" ? Language::English : Language::Japanese;
    return true;
  }
  // Not an option of this kind, which is no mistake yet: the caller goes on to try the others.
  known = false;
  return true;
}

}  // namespace

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
  CliRequest r;
  // The environment gives the starting style, so --messages and --lang override it, and the last
  // of several wins.
  MessageStyle style = MessageStyleFromEnvironment();
  bool watch = false, make = false, show = false, ini = false, lsp = false;
  size_t i = 0;
  for (; i < args.size() && StartsWith(args[i], "--"); ++i) {
    const std::string& option = args[i];
    if (option == "--") {
      // Step past the "--" itself, so that the words start after it and a file name may begin with
      // "--".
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
    // Returns at once, so later words are not examined: "--help --bogus" shows the help, while
    // "--bogus --help" is an unknown option.
    if (option == "--help" || option == "--version") {
      r.action = option == "--help" ? CliAction::Help : CliAction::Version;
      return r;
    }
    // These are only noted here and weighed against each other after the loop, so their order does
    // not matter and a repeated one counts once.
    if (option == "--watch" || option == "--make" || option == "--settings" || option == "--lsp") {
      (option == "--watch" ? watch : option == "--make" ? make : option == "--settings" ? show : lsp) = true;
      continue;
    }
    // Without "=" the search gives npos and substr keeps the whole word, so both "--ini FILE" and
    // "--ini=FILE" yield "--ini".
    const std::string name = option.substr(0, option.find('='));
    if (name == "--ini" || name == "--set") {
      std::optional<std::string> value = OptionValue(args, i);
      if (!value) return Usage(name == "--ini" ? "--ini needs a file" : "--set needs KEY=VALUE");
      if (name == "--ini") {
        // A second --ini is refused, whereas each --set is appended in the order given.
        if (ini) return Usage("--ini given twice");
        if (value->empty()) return Usage("--ini needs a file");
        ini = true;
        r.settings.iniFile = *value;
        continue;
      }
      SettingOverride o;
      std::string error;
      if (!ParseSettingOverride(*value, o, error)) return Usage(error);
      r.settings.overrides.push_back(o);
      continue;
    }
    // Also reached by "--watch=1" and by "--messages" without a value, since neither matches a
    // form accepted above.
    r.action = CliAction::BadOption;
    r.badOption = option;
    return r;
  }
  // `i` now stands on the first word that is neither an option nor an option's value: "--set
  // Delay=1 a b" leaves it at 2 and the words are "a" and "b".
  std::vector<std::string> words(args.begin() + static_cast<long>(i), args.end());
  // Each flag adds 0 or 1, so a sum above 1 means two different actions were asked for.
  if (watch + make + show + lsp > 1) return Usage("--watch, --make, --settings and --lsp do not go together");
  if (lsp) {
    if (!words.empty()) return Usage("--lsp takes no file names (the editor sends the documents)");
    r.action = CliAction::LanguageServer;
    r.style = style;
    return r;
  }
  CliRequest chosen = watch  ? WatchRequest(words)
                      : make ? MakeRequest(words)
                      : show ? ShowSettingsRequest(words)
                             : ConvertOrWindowRequest(words);
  // The helpers build a fresh request from the words alone, so the settings and style read in the
  // loop have to be put in afterwards.
  chosen.settings = std::move(r.settings);
  chosen.style = style;
  return chosen;
}

// Where this platform keeps the per-user settings file, as the usage names it.
#if defined(_WIN32)
constexpr const char* kPerUserPlace = "%APPDATA%\\vivivav\\vexacppp.ini";
#elif defined(__APPLE__)
constexpr const char* kPerUserPlace = "~/Library/Application Support/vivivav/vexacppp.ini";
#else
constexpr const char* kPerUserPlace = "$XDG_CONFIG_HOME/vivivav/vexacppp.ini, by default ~/.config/vivivav/";
#endif

// Option names, setting keys and exit statuses stand here as plain text, so a change to
// ParseCommandLine or RunCommandLine must be repeated here.
std::string UsageText() {
  return "usage: vivivav [--] IN OUT       convert IN into OUT; further words are ignored\n"
         "       vivivav --watch IN OUT    convert, then again whenever IN, a file it includes or the\n"
         "                                 settings change; one line per conversion; Ctrl+C ends it\n"
         "       vivivav --make FILE...    convert the files as one batch into tmp1.mml, tmp2.mml...,\n"
         "                                 write tekito.bat from mkmultinsf.bat, run it, delete it\n"
         "       vivivav --lsp [--lang=en] a language server for editors on standard input and output\n"
         "                                 (see docs/editors.md); --lang=en gives English messages\n"
         "       vivivav [FILE]            open the window (with FILE in its list)\n"
         "       vivivav --help | --version\n"
         "IN - reads standard input (includes resolve against the current directory); OUT - writes\n"
         "standard output. Options count only before the file names; -- ends them.\n"
         "Converts an extended MML source into plain MML. Exit status: 0 written, 1 not written, 2 usage.\n"
         "Messages: FILE:LINE:COLUMN: warning: TEXT on standard error, as compilers give them.\n"
         "       --messages=json           one JSON object per message and line instead (--messages=gnu)\n"
         "       --lang=en                 English texts (--lang=ja, the default; also VIVIVAV_LANG=en)\n"
         "Settings (before the file names, for every use above and the window):\n"
         "       --ini FILE                the settings file to use; missing or unreadable is an error\n"
         "       --set KEY=VALUE           one setting for this run only (repeatable); keys: Delay, iMeas,\n"
         "                                 iLine, Separate, CompileTrack, Include, AnalysisFile\n"
         "       vivivav --settings        print the settings in effect and where each came from\n"
         "Without --ini the file is the one VIVIVAV_INI names, else vexacppp.ini beside the executable\n"
         "when it exists, else the per-user file:\n"
         "       " +
         std::string(kPerUserPlace) + "\n";
}

void PrintSettingsWarnings(const std::vector<Message>& warnings, const MessageStyle& style, std::ostream& err) {
  for (const auto& w : warnings) err << FormatMessage(w, style);
}

LoadedSettings LoadCommandLineSettings(const SettingsRequest& request) {
  return LoadSettings(request, InDeveloperMode());
}

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CliRequest request = ParseCommandLine(args);
  // These actions return before the settings are read, so --help and --version work even when the
  // settings file cannot be read.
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
    case CliAction::LanguageServer:  // started by the program entry, above this layer
      err << "vivivav: this vivivav has no language server\n";
      return 2;
    default:
      break;
  }
  // Checked before anything else runs: a typo in --ini must not fall back to the defaults.
  const LoadedSettings loaded = LoadCommandLineSettings(request.settings);
  // An unreadable settings file gives status 1, not 2: the command line was well formed, but
  // nothing was written.
  if (!loaded.ok()) {
    err << FormatFailure(loaded.error, {}, request.style, "settings-unreadable");
    return 1;
  }
  switch (request.action) {
    case CliAction::ShowSettings:
      PrintSettingsWarnings(loaded.warnings, request.style, err);
      out << SettingsReport(loaded);
      return 0;
    case CliAction::Watch:
      // Watching gets the request rather than the settings loaded above, because a change of the
      // settings makes it convert again.
      return RunWatch(request.InPath, request.OutPath, request.settings, out, err, request.style);
    case CliAction::Make:
      return RunMake(request.makeFiles, loaded, err, request.style);
    // Convert is the only action left here, the first switch having returned for the others.
    default:
      return ConvertOne(request, loaded, err);
  }
}

}  // namespace vivivav
