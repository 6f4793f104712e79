// Opens the main window, unless there is no display to show it on.
#pragma once

#include <string>
#include <vector>

#include "app/settings.h"

namespace vivivav {

// Returns the exit status: the event loop's, 2 when no display is available, 1 when the file of
// --ini is missing or cannot be read.
int RunWindow(int argc, char** argv, const std::vector<std::string>& initialFiles, const SettingsRequest& settings);

// True when a window can be shown (on X11/Wayland systems: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).
bool DisplayAvailable();

}  // namespace vivivav
