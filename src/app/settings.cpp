/*
 * Builds the settings of a run from the INI file, the developer values and the --set overrides,
 * and writes settings back. The SettingKeys table ties it together: reading, saving and --set
 * parsing all go through its rows, and `origins` runs parallel to it by index. LoadSettings for a
 * run applies its layers in the order file, developer values, --set, so a later layer replaces an
 * earlier one.
 */
#include "app/settings.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/common.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

namespace vivivav {

namespace {

// A value as the file's reader hands it over: at most 254 characters (the platform read fills a
// buffer of 255), blanks around it removed.
std::string AsRead(const std::string& value) { return TrimBlanks(Utf8Prefix(value, 254)); }

}  // namespace

std::string clsReadIniFile::Get_OneEntry(const std::string& SectionName, const std::string& EntryName,
                                         const std::string& Default) const {
  // The default goes through AsRead too, so it is cut and trimmed like a stored value.
  return AsRead(IniRead(Path, SectionName, EntryName).value_or(Default));
}

bool clsReadIniFile::Write_Entry(const std::string& SectionName, const std::string& EntryName,
                                 const std::string& Value) {
  // Cleared first, so that LastError does not still tell of an earlier failure.
  lastError_.clear();
  return IniWrite(Path, SectionName, EntryName, Value, lastError_);
}

// Each row sets one of the two member pointers. Assign and SaveSettings test `text` first and
// otherwise use `number` unchecked, so a row with neither would dereference a null member pointer.
// A row's position is its identity in SettingOverride::index and in `origins`.
const std::vector<SettingKey> SettingKeys = {
    {"Step", "Delay", "0", &Settings::Delay, nullptr},
    {"Out", "iMeas", "4", &Settings::iMeas, nullptr},
    {"Out", "iLine", "0", &Settings::iLine, nullptr},
    {"Out", "Separate", "0", &Settings::Separate, nullptr},
    {"Out", "CompileTrack", "", nullptr, &Settings::CompileTrack},
    {"Out", "Include", "", &Settings::Include, nullptr},
    {"Debug", "AnalysisFile", "", nullptr, &Settings::AnalysisFile},
};

namespace {

constexpr const char* kDefault = "default";

struct DeveloperValue {
  int16_t Settings::*field;
  int16_t value;
};
constexpr DeveloperValue kDeveloperValues[] = {
    {&Settings::Delay, 1}, {&Settings::iMeas, 4}, {&Settings::iLine, 2}, {&Settings::Separate, 1}};

std::string KeyList() {
  std::string list;
  for (const auto& k : SettingKeys) list += std::string(list.empty() ? "" : ", ") + k.key;
  return list;
}

// The section is not compared, so key names must differ across sections; the first match would
// win.
std::optional<size_t> KeyIndex(const std::string& key) {
  for (size_t i = 0; i < SettingKeys.size(); ++i)
    if (ToLowerAscii(SettingKeys[i].key) == ToLowerAscii(key)) return i;
  return std::nullopt;
}

// Sets one setting from its text; false (leaving it as it was) when a number lies outside 16 bits.
bool Assign(Settings& s, const SettingKey& k, const std::string& text) {
  if (k.text) {
    s.*k.text = text;
    return true;
  }
  std::optional<int16_t> n = TryRoundToInt16(LeadingNumber(text));
  if (n) s.*k.number = *n;
  return n.has_value();
}

// Fills every setting and its origin. For "Delay=40000" Assign fails, the default "0" is set
// instead, the origin stays "default", and the warning quotes 40000 with its line in the file.
void ReadKeys(const IniDocument& doc, const std::string& path, LoadedSettings& loaded) {
  loaded.origins.assign(SettingKeys.size(), kDefault);
  for (size_t i = 0; i < SettingKeys.size(); ++i) {
    const SettingKey& k = SettingKeys[i];
    std::optional<IniValue> v = doc.Find(k.section, k.key);
    const std::string text = AsRead(v ? v->value : k.defaultText);
    if (Assign(loaded.settings, k, text)) {
      if (v) loaded.origins[i] = path + ":" + std::to_string(v->line);
      continue;
    }
    Assign(loaded.settings, k, k.defaultText);
    MessagePlace place;
    if (v) place.at = {path, static_cast<uint32_t>(v->line), 0};  // the whole line: FILE:LINE
    // An empty default text, as Include has, is shown as "0".
    loaded.warnings.push_back(MakeMessage(MessageId::SettingOutOfRange,
                                          {k.section, k.key, text, *k.defaultText ? k.defaultText : "0"}, place));
  }
}

// Only a file named by --ini can set `error`. ReadKeys runs even then, so `origins` has an entry
// for each key whatever ok() says.
LoadedSettings ReadFile(const SettingsLocation& location) {
  LoadedSettings loaded;
  loaded.location = location;
  IniDocument doc = IniLoad(location.path);
  loaded.fileExists = doc.exists;
  loaded.fileError = doc.error;
  if (location.origin == SettingsOrigin::IniOption && !doc.exists)
    loaded.error = "設定ファイルがありません: " + location.path;
  else if (location.origin == SettingsOrigin::IniOption && !doc.readable())
    loaded.error = "設定ファイルを読めません: " + location.path + " (" + doc.error + ")";
  else if (!doc.readable())
    loaded.warnings.push_back(MakeMessage(MessageId::SettingsFileUnreadable, {location.path, doc.error}));
  ReadKeys(doc, location.path, loaded);
  return loaded;
}

}  // namespace

bool ParseSettingOverride(const std::string& text, SettingOverride& out, std::string& error) {
  const size_t eq = text.find('=');
  // Split at the first "=", so the value may hold more of them: "AnalysisFile=a=b" gives "a=b".
  // Without "=" the whole text is looked up, but the test below refuses it either way.
  std::optional<size_t> index = KeyIndex(TrimBlanks(text.substr(0, eq == std::string::npos ? text.size() : eq)));
  if (eq == std::string::npos || !index) {
    error = "--set " + text + ": " + (eq == std::string::npos ? "give KEY=VALUE" : "unknown key") + "; the keys are " +
            KeyList();
    return false;
  }
  // `out` is filled before the range check, so after a false return it may hold the refused value.
  out.index = *index;
  out.value = AsRead(text.substr(eq + 1));
  // A throwaway Settings tries the number here, which is why LoadSettings can ignore the result of
  // Assign for overrides.
  Settings probe;
  if (!Assign(probe, SettingKeys[out.index], out.value)) {
    error = "--set " + text + ": the number is outside -32768...32767; the keys are " + KeyList();
    return false;
  }
  return true;
}

LoadedSettings LoadSettings(const SettingsRequest& request, bool developerOverrides) {
  LoadedSettings loaded = ReadFile(LocateSettingsFile(request.iniFile));
  if (developerOverrides) {
    ApplyDeveloperOverrides(loaded.settings);
    // Rows are matched by member pointer; a text setting has a null `number` and so matches none
    // of the developer values.
    for (size_t i = 0; i < SettingKeys.size(); ++i)
      for (const auto& d : kDeveloperValues)
        if (SettingKeys[i].number == d.field) loaded.origins[i] = "developer mode";
  }
  // Applied in the order given: when a key is repeated, the last --set wins.
  for (const auto& o : request.overrides) {
    Assign(loaded.settings, SettingKeys[o.index], o.value);
    loaded.origins[o.index] = "--set";
  }
  return loaded;
}

Settings LoadSettings(const std::string& path, std::vector<std::string>& warnings) {
  // An origin other than IniOption keeps ReadFile from setting `error`, which this overload has no
  // way to pass on.
  LoadedSettings loaded = ReadFile({path, SettingsOrigin::Environment});
  for (const auto& w : loaded.warnings) warnings.push_back(w.text);
  return loaded.settings;
}

bool SaveSettings(const Settings& s, const std::string& path, std::string& error) {
  clsReadIniFile ini;
  ini.Path = path;
  bool ok = true;
  for (const auto& k : SettingKeys) {
    const std::string value = k.text ? s.*k.text : Dec(s.*k.number);
    if (!ini.Write_Entry(k.section, k.key, value)) {
      // The first failure is the one reported. The loop goes on, so after a false return some keys
      // may be stored and others not.
      if (ok) error = path + ": " + ini.LastError();
      ok = false;
    }
  }
  return ok;
}

bool SaveSettings(const Settings& s, const SettingsLocation& location, std::string& error) {
  if (location.origin == SettingsOrigin::PerUser) {
    const std::filesystem::path folder = PathFromUtf8(location.path).parent_path();
    std::error_code ec;
    // A folder that already exists is no error here, so repeated saves pass.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      error = PathToUtf8(folder) + ": cannot make the folder (" + ec.message() + ")";
      return false;
    }
  }
  return SaveSettings(s, location.path, error);
}

bool InDeveloperMode() {
  const char* env = std::getenv("VIVIVAV_DEVELOPER");
  // Exactly "1" counts; "true" or "01" leaves the mode off.
  return env && std::string(env) == "1";
}

// Changes values only; LoadSettings marks the origins itself.
void ApplyDeveloperOverrides(Settings& s) {
  for (const auto& [field, value] : kDeveloperValues) s.*field = value;
}

}  // namespace vivivav
