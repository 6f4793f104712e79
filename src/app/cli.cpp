#include "app/cli.h"

#include <ostream>

#include "app/common.h"
#include "app/driver.h"
#include "app/settings.h"

namespace vivivav {

CliRequest ParseCommandLine(const std::vector<std::string>& args) {
  CliRequest r;
  size_t i = 0;
  for (; i < args.size() && StartsWith(args[i], "--"); ++i) {
    const std::string& option = args[i];
    if (option == "--help") {
      r.action = CliAction::Help;
      return r;
    }
    if (option == "--version") {
      r.action = CliAction::Version;
      return r;
    }
    r.action = CliAction::BadOption;
    r.badOption = option;
    return r;
  }
  std::vector<std::string> words(args.begin() + static_cast<long>(i), args.end());
  if (words.size() <= 1) {
    r.action = CliAction::Window;
    return r;
  }
  r.action = CliAction::Convert;
  r.InPath = TrimBlanks(words[0]);
  r.OutPath = TrimBlanks(words[1]);
  return r;
}

std::string UsageText() {
  return "usage: vivivav [infile] [outfile]\n"
         "       vivivav            (opens the window)\n"
         "       vivivav --help | --version\n"
         "Converts an extended MML source into plain MML. Exit status: 0 written, 1 not written, 2 usage.\n"
         "Settings: vexacppp.ini beside the executable, or the file named by VIVIVAV_INI.\n";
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
    case CliAction::Window:
      err << UsageText();
      return 2;
    case CliAction::Convert:
      break;
  }
  Session session;
  std::vector<std::string> warnings;
  session.settings = LoadSettings(warnings);
  for (const auto& w : warnings) err << "vivivav: " << w << "\n";
  if (InDeveloperMode()) ApplyDeveloperOverrides(session.settings);
  StreamHost host(err);
  ConversionOutcome outcome = ConversionDriver(session, host, request.InPath, request.OutPath, 1);
  if (!outcome.written) {
    err << "vivivav: " << outcome.failure << "\n";
    return 1;
  }
  return 0;
}

}  // namespace vivivav
