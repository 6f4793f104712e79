// One echo group (clsDelay): a run of events under one "DL" number, rewritten by its mode.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/message_catalog.h"
#include "core/note.h"

namespace vivivav {

class Conversion;

// What one "@DL" definition asks of its groups, read once per track.
struct EchoSetting {
  enum class Mode { Off, Plain, Quantize };
  int16_t DL = 0;
  bool defined = false;     // no definition: the groups stay as written
  bool wellFormed = false;  // three values
  Mode mode = Mode::Off;
  int32_t wait = 0;
  int32_t cut = 0;
  std::string vol;  // as renumbered by packing
  std::optional<double> volNumber;
  std::optional<int16_t> echoVolume;
};

// TicksToLength as a text, remembered per length for the groups of one track: a track joins many
// notes of few lengths.
class EchoLengthTexts {
 public:
  const SharedText& Of(int32_t ticks);

 private:
  static constexpr unsigned kBits = 8;
  struct Slot {
    bool made = false;
    int32_t ticks = 0;
    SharedText text;
  };
  std::array<Slot, size_t{1} << kBits> slots_;
};

struct clsDelay {
  // 1-based positions in the track's event list; 32-bit so that long tracks cannot wrap them.
  int32_t iStart = 0;
  int32_t iEnd = 0;
  int16_t DL = 0;
  NoteList colNote;
  // Where the joined notes that take the place of the group's notes are made; the track takes
  // them in when the group is done.
  EventStore noteStore;
  // The track's memo of length texts; a memo of the group's own when none is given.
  EchoLengthTexts* lengthTexts = nullptr;

  void DelayMake(Conversion& conv, const EchoSetting& setting);
  // The echo takes the volume EchoVolume gives for the definition's volume text.
  void DelayMake_Normal(Conversion& conv, int32_t DelayWait, int32_t DelayCut, std::optional<int16_t> echoVolume);
  void DelayMake_Quantize(Conversion& conv, int32_t DelayWait, std::optional<int16_t> echoVolume);
  // A message about the group, at its first event.
  void ReportAtGroup(Conversion& conv, MessageId id, std::vector<std::string> args) const;
};
// The volume SetVol gives for a volume text, or nothing when the text leaves the volume alone.
std::optional<int16_t> EchoVolume(const std::string& strVol);

}  // namespace vivivav
