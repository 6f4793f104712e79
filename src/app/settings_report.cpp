/*
 * Formats settings that are already loaded, without reading the file again; `origins` must have an
 * entry for each row of SettingKeys.
 */
#include "app/settings_report.h"

#include <algorithm>

#include "core/common.h"

namespace vivivav {

std::string SettingsReport(const LoadedSettings& loaded) {
  std::string state = OriginName(loaded.location.origin);
  if (!loaded.fileError.empty())
    state += ", cannot be read: " + loaded.fileError;
  else if (!loaded.fileExists)
    state += ", missing";
  std::string report = "settings file: " + loaded.location.path + " (" + state + ")\n";
  for (size_t i = 0; i < SettingKeys.size(); ++i) {
    const SettingKey& k = SettingKeys[i];
    std::string line = std::string(k.key) + "=" + (k.text ? loaded.settings.*k.text : Dec(loaded.settings.*k.number));
    // Origins line up at column 24, with at least two blanks before them: "Delay=0" is padded from
    // 7 to 24, a line of 30 to 32.
    line.resize(std::max<size_t>(line.size() + 2, 24), ' ');
    report += line + loaded.origins[i] + "\n";
  }
  return report;
}

}  // namespace vivivav
