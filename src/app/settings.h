// The settings file "vexacppp.ini": its location, reader and writer, and the program-wide values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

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

// One setting: where it lives in the file and its default text. The one table drives
// loading, saving and their round trip.
struct SettingKey {
  const char* section;
  const char* key;
  const char* defaultText;
};
// In the order in which the settings window writes them.
extern const std::vector<SettingKey> SettingKeys;

// "vexacppp.ini" beside the executable, or the file named by VIVIVAV_INI.
std::string SettingsFilePath();

// Reads the seven settings in their fixed order. A number outside 16 bits keeps its default
// and adds a line to `warnings` naming the key.
Settings LoadSettings(const std::string& path, std::vector<std::string>& warnings);
Settings LoadSettings(std::vector<std::string>& warnings);

// Writes all seven keys in the order of SettingKeys; false with `error` naming the file.
bool SaveSettings(const Settings& settings, const std::string& path, std::string& error);

// On when VIVIVAV_DEVELOPER is 1.
bool InDeveloperMode();

// The overrides that developer mode applies to a command-line run (never written to the file).
void ApplyDeveloperOverrides(Settings& settings);

}  // namespace vivivav
