// Where the platform keeps a user's own settings.
#pragma once

#include <string>

namespace vivivav {

// The folder for per-user settings (UTF-8): %APPDATA% on Windows, ~/Library/Application Support
// on macOS, $XDG_CONFIG_HOME (when absolute) or ~/.config elsewhere; empty when the environment
// names no such folder.
std::string UserConfigDirectory();

}  // namespace vivivav
