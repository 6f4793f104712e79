// `vivivav --watch IN OUT`: keeps OUT up to date while IN and the files it includes are edited.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/settings.h"

namespace vivivav {

// Converts, then converts again after every change of IN, its includes or the settings file,
// each time as a fresh program run with the settings `settings` asks for, until SIGINT or SIGTERM
// (exit status 0). Every conversion prints one line to `out`; settings warnings go to `err`.
// Messages as `style` asks: in JSON, the line is followed by each message as a JSON line.
int RunWatch(const std::string& InPath, const std::string& OutPath, const SettingsRequest& settings, std::ostream& out,
             std::ostream& err, const MessageStyle& style = {});

// The line a watch prints for one conversion ("12:00:01 out.mml written (5 ms, 1 message):
// song.mml:3:1: warning: ..."), each message with its place.
std::string WatchReportLine(const std::string& clock, const std::string& OutPath, const ConversionOutcome& outcome,
                            const std::vector<Message>& messages, long long milliseconds,
                            Language lang = Language::Japanese);

}  // namespace vivivav
