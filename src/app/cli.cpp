#include "app/cli.h"

#include <filesystem>
#include <optional>
#include <ostream>

#include "app/driver.h"
#include "app/make_command.h"
#include "app/settings.h"
#include "app/watch.h"
#include "core/common.h"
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
      err << "vivivav: " << error << "\n";
      return 1;
    }
    stdinBytes = std::move(bytes);
  }
  std::vector<std::string> warnings;
  Session session = NewCommandLineSession(warnings);
  for (const auto& w : warnings) err << "vivivav: " << w << "\n";
  StreamHost host(err);
  ConversionOutcome outcome = ConversionDriver(session, host, request.InPath, request.OutPath, 1, stdinBytes);
  if (!outcome.written) {
    err << "vivivav: " << outcome.failure << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
  CliRequest r;
  bool watch = false, make = false, lsp = false, lang = false;
  size_t i = 0;
  for (; i < args.size() && StartsWith(args[i], "--"); ++i) {
    const std::string& option = args[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "--help" || option == "--version") {
      r.action = option == "--help" ? CliAction::Help : CliAction::Version;
      return r;
    }
    if (option == "--watch" || option == "--make" || option == "--lsp") {
      (option == "--watch" ? watch : option == "--make" ? make : lsp) = true;
      continue;
    }
    if (option == "--lang=en" || option == "--lang=ja") {
      r.english = option == "--lang=en";
      lang = true;
      continue;
    }
    r.action = CliAction::BadOption;
    r.badOption = option;
    return r;
  }
  std::vector<std::string> words(args.begin() + static_cast<long>(i), args.end());
  if (watch + make + lsp > 1) return Usage("--watch, --make and --lsp do not go together");
  if (lang && !lsp) return Usage("--lang goes with --lsp");
  if (lsp) {
    if (!words.empty()) return Usage("--lsp takes no file names (the editor sends the documents)");
    r.action = CliAction::LanguageServer;
    return r;
  }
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
         "       vivivav --lsp [--lang=en] a language server for editors on standard input and output\n"
         "                                 (see docs/editors.md); --lang=en gives English messages\n"
         "       vivivav [FILE]            open the window (with FILE in its list)\n"
         "       vivivav --help | --version\n"
         "IN - reads standard input (includes resolve against the current directory); OUT - writes\n"
         "standard output. Options count only before the file names; -- ends them.\n"
         "Converts an extended MML source into plain MML. Exit status: 0 written, 1 not written, 2 usage.\n"
         "Settings: vexacppp.ini beside the executable, or the file named by VIVIVAV_INI.\n";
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
      return RunWatch(request.InPath, request.OutPath, out, err);
    case CliAction::Make:
      return RunMake(request.makeFiles, err);
    case CliAction::LanguageServer:  // started by the program entry, above this layer
      err << "vivivav: this vivivav has no language server\n";
      return 2;
    case CliAction::Convert:
      break;
  }
  return ConvertOne(request, err);
}

}  // namespace vivivav
