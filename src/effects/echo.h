// One echo group (clsDelay): a run of events under one "DL" number, rewritten by its mode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "music/note.h"

namespace vivivav {

class Conversion;

struct clsDelay {
  // 1-based positions in the track's event list; 32-bit so that long tracks cannot wrap them.
  int32_t iStart = 0;
  int32_t iEnd = 0;
  int16_t DL = 0;
  NoteList colNote;

  void DelayMake(Conversion& conv);
  void DelayMake_Normal(Conversion& conv, int32_t DelayWait, int32_t DelayCut, const std::string& DelayVol);
  void DelayMake_Quantize(Conversion& conv, int32_t DelayWait, const std::string& DelayVol);
};

// The message for a "@DL" definition without exactly three values.
std::string DelayDefinitionError(int16_t DL);
// The volume SetVol gives for a volume text, or nothing when the text leaves the volume alone.
std::optional<int16_t> EchoVolume(const std::string& strVol);

}  // namespace vivivav
