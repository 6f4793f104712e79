#include "app/settings.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/common.h"
#include "platform/exe_path.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace vivivav {

std::string clsReadIniFile::Get_OneEntry(const std::string& SectionName, const std::string& EntryName,
                                         const std::string& Default) const {
  std::string value = IniRead(Path, SectionName, EntryName).value_or(Default);
  // The platform read fills a buffer of 255 characters, so at most 254 are kept.
  return TrimBlanks(Utf8Prefix(value, 254));
}

bool clsReadIniFile::Write_Entry(const std::string& SectionName, const std::string& EntryName,
                                 const std::string& Value) {
  lastError_.clear();
  return IniWrite(Path, SectionName, EntryName, Value, lastError_);
}

const std::vector<SettingKey> SettingKeys = {
    {"Step", "Delay", "0"},      {"Out", "iMeas", "4"},  {"Out", "iLine", "0"},         {"Out", "Separate", "0"},
    {"Out", "CompileTrack", ""}, {"Out", "Include", ""}, {"Debug", "AnalysisFile", ""},
};

std::string SettingsFilePath() {
  if (const char* env = std::getenv("VIVIVAV_INI"); env && *env) return env;
  return PathToUtf8(PathFromUtf8(ExecutableDirectory()) / "vexacppp.ini");
}

namespace {

int16_t ReadNumber(const clsReadIniFile& ini, const char* section, const char* key, const char* def,
                   std::vector<std::string>& warnings) {
  std::string text = ini.Get_OneEntry(section, key, def);
  if (auto n = TryRoundToInt16(LeadingNumber(text))) return *n;
  warnings.push_back(std::string("設定値が範囲外です: [") + section + "] " + key + "=" + text + " (既定値 " +
                     (*def ? def : "0") + " を使います)");
  return RoundToInt16(LeadingNumber(def));
}

}  // namespace

Settings LoadSettings(const std::string& path, std::vector<std::string>& warnings) {
  clsReadIniFile ini;
  ini.Path = path;
  Settings s;
  s.Delay = ReadNumber(ini, "Step", "Delay", "0", warnings);
  s.iMeas = ReadNumber(ini, "Out", "iMeas", "4", warnings);
  s.iLine = ReadNumber(ini, "Out", "iLine", "0", warnings);
  s.Separate = ReadNumber(ini, "Out", "Separate", "0", warnings);
  s.AnalysisFile = TrimBlanks(ini.Get_OneEntry("Debug", "AnalysisFile", ""));
  s.CompileTrack = TrimBlanks(ini.Get_OneEntry("Out", "CompileTrack", ""));
  s.Include = ReadNumber(ini, "Out", "Include", "", warnings);
  return s;
}

Settings LoadSettings(std::vector<std::string>& warnings) { return LoadSettings(SettingsFilePath(), warnings); }

bool SaveSettings(const Settings& s, const std::string& path, std::string& error) {
  clsReadIniFile ini;
  ini.Path = path;
  const std::string values[] = {Dec(s.Delay),   Dec(s.iMeas),   Dec(s.iLine),  Dec(s.Separate),
                                s.CompileTrack, Dec(s.Include), s.AnalysisFile};
  bool ok = true;
  for (size_t i = 0; i < SettingKeys.size(); ++i) {
    if (!ini.Write_Entry(SettingKeys[i].section, SettingKeys[i].key, values[i])) {
      if (ok) error = path + ": " + ini.LastError();
      ok = false;
    }
  }
  return ok;
}

bool InDeveloperMode() {
  const char* env = std::getenv("VIVIVAV_DEVELOPER");
  return env && std::string(env) == "1";
}

void ApplyDeveloperOverrides(Settings& s) {
  s.Delay = 1;
  s.iMeas = 4;
  s.iLine = 2;
  s.Separate = 1;
}

}  // namespace vivivav
