// The settings file "vexacppp.ini": its reader and writer, the program-wide values, and the
// overrides of one run (--set, developer mode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_location.h"
#include "core/message.h"
#include "core/settings_values.h"

namespace vivivav {

// Reads and writes single keys of one INI file; nothing is cached between calls.
class clsReadIniFile {
 public:
  std::string Path;

  // The key's value (at most 254 characters, blanks around it removed), or Default.
  std::string Get_OneEntry(const std::string& SectionName, const std::string& EntryName,
                           const std::string& Default = "") const;
  // Stores the value, creating file, section and key as needed; false when the write failed.
  bool Write_Entry(const std::string& SectionName, const std::string& EntryName, const std::string& Value);
  // Why the last Write_Entry failed.
  const std::string& LastError() const { return lastError_; }

 private:
  std::string lastError_;
};

// One setting: where it lives in the file, its default text and its field. The one table drives
// loading, saving, --set, --settings and their round trip.
struct SettingKey {
  const char* section;
  const char* key;
  const char* defaultText;
  int16_t Settings::*number;    // a number setting, or
  std::string Settings::*text;  // a text setting
};
// In the order in which the settings window writes them.
extern const std::vector<SettingKey> SettingKeys;

// One --set KEY=VALUE: the setting (a position in SettingKeys) and its value as the file would hold it.
struct SettingOverride {
  size_t index = 0;
  std::string value;
};

// Parses "KEY=VALUE" (the key without regard to letter case); false with `error` naming the
// seven keys when the key is unknown, or when a number lies outside 16 bits.
bool ParseSettingOverride(const std::string& text, SettingOverride& out, std::string& error);

// What a run asks of its settings: the file of --ini (empty: look it up) and every --set, in order.
struct SettingsRequest {
  std::string iniFile;
  std::vector<SettingOverride> overrides;
};

// The settings of a run and where each came from.
struct LoadedSettings {
  Settings settings;
  SettingsLocation location;
  bool fileExists = false;
  std::string fileError;             // why the file could not be read
  std::vector<std::string> origins;  // per SettingKeys: "FILE:LINE", "--set", "developer mode" or "default"
  std::vector<Message> warnings;  // each at its line of the file, when it has one
  std::string error;  // the run must not go on: --ini names a file that is missing or cannot be read
  bool ok() const { return error.empty(); }
};

// Reads the file `request` locates, then applies the developer overrides when asked, then each
// --set. A file other than --ini's that cannot be read gives a warning naming it, and the defaults.
LoadedSettings LoadSettings(const SettingsRequest& request, bool developerOverrides);

// Reads the seven settings from `path` in their fixed order. A number outside 16 bits keeps its
// default and adds a line to `warnings` naming the key, as does a file that cannot be read.
Settings LoadSettings(const std::string& path, std::vector<std::string>& warnings);

// Writes all seven keys in the order of SettingKeys; false with `error` naming the file.
bool SaveSettings(const Settings& settings, const std::string& path, std::string& error);
// The same into `location`; the per-user file's folder is made first when it is missing.
bool SaveSettings(const Settings& settings, const SettingsLocation& location, std::string& error);

// On when VIVIVAV_DEVELOPER is 1.
bool InDeveloperMode();

// The overrides that developer mode applies to a command-line run (never written to the file).
void ApplyDeveloperOverrides(Settings& settings);

}  // namespace vivivav
