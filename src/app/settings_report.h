// `vivivav --settings`: the settings in effect and where each came from.
#pragma once

#include <string>

#include "app/settings.h"

namespace vivivav {

// The file in use and how it was found, then one line per setting: KEY=VALUE and its origin.
std::string SettingsReport(const LoadedSettings& loaded);

}  // namespace vivivav
