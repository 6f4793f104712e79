#include "app/gui/terminal.h"

#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "platform/process.h"

namespace vivivav {

namespace {

// Terminals that can be told not to hand their work to a server and return at once; the batch
// file is removed when the terminal ends, so returning early would remove it before it runs.
std::vector<std::string> WaitingArguments(const std::string& name) {
  if (name == "xterm" || name == "uxterm" || name == "lxterm") return {"-e"};
  if (name == "konsole") return {"--nofork", "-e"};
  if (name == "gnome-terminal" || name == "gnome-terminal.wrapper") return {"--wait", "--"};
  if (name == "xfce4-terminal" || name == "xfce4-terminal.wrapper") return {"--disable-server", "-x"};
  if (name == "mate-terminal" || name == "mate-terminal.wrapper") return {"--disable-factory", "-x"};
  if (name == "lxterminal") return {"--no-remote", "-e"};
  return {};
}

}  // namespace

std::vector<std::string> FindTerminalLauncher() {
#if defined(_WIN32) || defined(__APPLE__)
  return {};
#else
  for (const char* name :
       {"x-terminal-emulator", "gnome-terminal", "konsole", "xfce4-terminal", "mate-terminal", "lxterminal", "xterm"}) {
    std::string path = FindOnPath(name);
    if (path.empty()) continue;
    std::error_code ec;
    std::filesystem::path real = std::filesystem::canonical(PathFromUtf8(path), ec);
    std::string kind = PathToUtf8((ec ? PathFromUtf8(path) : real).filename());
    std::vector<std::string> words = WaitingArguments(kind);
    if (words.empty()) continue;
    words.insert(words.begin(), path);
    return words;
  }
  return {};
#endif
}

}  // namespace vivivav
