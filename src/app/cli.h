// The command line: what the arguments ask for, and the one-file conversion.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vivivav {

enum class CliAction { Convert, Window, Help, Version, BadOption };

struct CliRequest {
  CliAction action = CliAction::Window;
  std::string InPath, OutPath;
  std::vector<std::string> windowFiles;  // files the window starts with
  std::string badOption;
};

// Options are leading words that begin with "--"; the next two words are IN and OUT (trimmed),
// further words are ignored; fewer than two words ask for the window.
CliRequest ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

// Runs a whole command-line invocation (settings, developer mode, conversion) and returns the
// exit status: 0 written, 1 not written, 2 usage.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vivivav
