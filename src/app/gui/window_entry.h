// Opens the main window, unless there is no display to show it on.
#pragma once

#include <string>
#include <vector>

namespace vivivav {

// Returns the exit status: the event loop's, or 2 when no display is available.
int RunWindow(int argc, char** argv, const std::vector<std::string>& initialFiles);

// True when a window can be shown (on X11/Wayland systems: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).
bool DisplayAvailable();

}  // namespace vivivav
