// Which settings file a run uses: the lookup order and the per-user file.
#pragma once

#include <string>

namespace vivivav {

enum class SettingsOrigin {
  IniOption,         // --ini FILE
  Environment,       // VIVIVAV_INI
  BesideExecutable,  // vexacppp.ini beside the executable (a portable install)
  PerUser,           // the user's own file, created by the settings window when missing
};

struct SettingsLocation {
  std::string path;
  SettingsOrigin origin = SettingsOrigin::PerUser;
};

// First match wins: `iniOption` when not empty; VIVIVAV_INI; "vexacppp.ini" in
// `executableDirectory` when it exists; the per-user file. Without a per-user folder (no HOME or
// APPDATA), the file beside the executable.
SettingsLocation LocateSettingsFile(const std::string& iniOption, const std::string& executableDirectory);
// The same for the program the user runs (CommandDirectory).
SettingsLocation LocateSettingsFile(const std::string& iniOption = "");

// "vivivav/vexacppp.ini" in the platform's folder for per-user settings; empty when there is none.
std::string PerUserSettingsFile();

// How the location was chosen, for people: "--ini", "VIVIVAV_INI", "beside the executable", "per-user".
const char* OriginName(SettingsOrigin origin);

}  // namespace vivivav
