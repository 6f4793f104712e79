// The seven program-wide settings, as read from the settings file.
#pragma once

#include <cstdint>
#include <string>

namespace vivivav {

struct Settings {
  int16_t Delay = 0;
  int16_t iMeas = 4;
  int16_t iLine = 0;
  int16_t Separate = 0;
  std::string CompileTrack;
  int16_t Include = 0;
  std::string AnalysisFile;
};

}  // namespace vivivav
