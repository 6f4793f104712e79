// The command line: what the arguments ask for, and the one-file conversion.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/settings.h"
#include "core/message_format.h"
#include "core/session.h"

namespace vivivav {

enum class CliAction { Convert, Window, Help, Version, BadOption, Watch, Make, BadUsage, ShowSettings, LanguageServer };

struct CliRequest {
  CliAction action = CliAction::Window;
  std::string InPath, OutPath;           // Convert and Watch; "-" is standard input or output
  std::vector<std::string> windowFiles;  // files the window starts with
  std::vector<std::string> makeFiles;    // Make: the files of the batch, in order
  std::string badOption;                 // BadOption: the option; BadUsage: what is wrong
  SettingsRequest settings;              // --ini and --set, for every action that reads settings
  MessageStyle style;                    // --messages, --lang, VIVIVAV_LANG
};

// Options are leading words that begin with "--" ("--" alone ends them; --ini and --set take the
// next word, or the text after "="); the next two words
// are IN and OUT (trimmed), further words are ignored; fewer than two words ask for the
// window, with the one word in its list when it names an existing file.
CliRequest ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

// The settings of a command-line run as `request` asks, developer overrides applied.
LoadedSettings LoadCommandLineSettings(const SettingsRequest& request);
// The settings' warnings on standard error, in the style of the messages.
void PrintSettingsWarnings(const std::vector<Message>& warnings, const MessageStyle& style, std::ostream& err);

// Runs a whole command-line invocation (settings, developer mode, conversion) and returns the
// exit status: 0 written, 1 not written, 2 usage.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vivivav
