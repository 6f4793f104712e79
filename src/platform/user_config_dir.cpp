#include "platform/user_config_dir.h"

#include <cstdlib>
#include <filesystem>

#include "platform/paths.h"

namespace vivivav {

namespace {

#ifndef _WIN32
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
#endif

}  // namespace

std::string UserConfigDirectory() {
#ifdef _WIN32
  // The wide form: a user name in any script must survive.
  const wchar_t* appData = _wgetenv(L"APPDATA");
  if (!appData || !*appData) return {};
  return PathToUtf8(std::filesystem::path(appData));
#else
  const std::string home = Env("HOME");
#ifdef __APPLE__
  if (home.empty()) return {};
  return PathToUtf8(PathFromUtf8(home) / "Library" / "Application Support");
#else
  // A relative XDG_CONFIG_HOME is to be ignored, so the file does not move with the current directory.
  const std::string xdg = Env("XDG_CONFIG_HOME");
  if (!xdg.empty() && PathFromUtf8(xdg).is_absolute()) return xdg;
  if (home.empty()) return {};
  return PathToUtf8(PathFromUtf8(home) / ".config");
#endif
#endif
}

}  // namespace vivivav
