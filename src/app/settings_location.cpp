/*
 * Picks the settings file of a run and returns its path together with the reason for the choice.
 * Only the place beside the executable is tested for existence; the other candidates are returned
 * untested, so callers must expect a missing file.
 */
#include "app/settings_location.h"

#include <cstdlib>
#include <filesystem>

#include "platform/exe_path.h"
#include "platform/paths.h"
#include "platform/user_config_dir.h"

namespace vivivav {

namespace {

constexpr const char* kSettingsFileName = "vexacppp.ini";

}  // namespace

SettingsLocation LocateSettingsFile(const std::string& iniOption, const std::string& executableDirectory) {
  if (!iniOption.empty()) return {iniOption, SettingsOrigin::IniOption};
  // A variable that is set but empty counts as unset.
  if (const char* env = std::getenv("VIVIVAV_INI"); env && *env) return {env, SettingsOrigin::Environment};
  const std::string beside = PathToUtf8(PathFromUtf8(executableDirectory) / kSettingsFileName);
  // With an error code `exists` does not throw; on an error it returns false and the lookup goes
  // on.
  std::error_code ec;
  // Anything there counts, so that a file that cannot be read is reported, not passed over.
  if (std::filesystem::exists(PathFromUtf8(beside), ec)) return {beside, SettingsOrigin::BesideExecutable};
  if (std::string perUser = PerUserSettingsFile(); !perUser.empty()) return {perUser, SettingsOrigin::PerUser};
  return {beside, SettingsOrigin::BesideExecutable};
}

SettingsLocation LocateSettingsFile(const std::string& iniOption) {
  return LocateSettingsFile(iniOption, CommandDirectory());
}

std::string PerUserSettingsFile() {
  const std::string folder = UserConfigDirectory();
  // Joining onto an empty folder would give a path relative to the current directory.
  if (folder.empty()) return {};
  return PathToUtf8(PathFromUtf8(folder) / "vivivav" / kSettingsFileName);
}

const char* OriginName(SettingsOrigin origin) {
  switch (origin) {
    case SettingsOrigin::IniOption:
      return "--ini";
    case SettingsOrigin::Environment:
      return "VIVIVAV_INI";
    case SettingsOrigin::BesideExecutable:
      return "beside the executable";
    case SettingsOrigin::PerUser:
      break;
  }
  return "per-user";
}

}  // namespace vivivav
