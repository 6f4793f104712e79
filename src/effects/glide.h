// Frames, periods and the generated pitch envelope of one portamento glide.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/envelope.h"
#include "core/message_catalog.h"
#include "core/note.h"

namespace vivivav {

// Frames that `length` ticks last at the tempo text ("t120" or "@t1,16"); nullopt when the
// length is not above 0 and up to a whole note, or the tempo gives no frame count in 16 bits.
std::optional<int16_t> LenFrames(std::string_view tempo, int16_t length);
// Timer period of a note number (a rest, 48, gives 127).
int16_t NotePeriod(int16_t n);
int16_t PeriodDiff(int16_t a, int16_t b);
// Why no glide can start from S, as the message for the user; empty when one can.
MessageText GlideFault(const clsNote& S);
// The message for a POR out of range: a fault above a whole note, a warning below 0 ticks,
// where the glide is built as for POR0.
MessageText PorLengthMessage(const clsNote& S);
// A glide: `hold` frames on the first note, then the change of period `d` in `steps` frames.
struct GlideShape {
  int32_t hold = 0;
  int32_t d = 0;
  int32_t steps = 0;
  bool operator==(const GlideShape&) const = default;
  // The glide starts on the target pitch and is pulled back first.
  bool IsJump() const { return d >= 127; }
};
// What one track's glides have worked out already: a track glides between few pitches at few
// tempos, each of which takes a scan of texts.
class GlideMemo {
 public:
  int16_t NoteNum(const clsNote& n);
  int16_t PorLen(const clsNote& n);  // lPORLen
  std::optional<int16_t> LenFrames(const SharedText& tempo, int16_t length);

 private:
  struct PitchSlot {
    bool made = false;
    SharedText note;
    int16_t oct = 0;
    int16_t num = 0;
  };
  struct PorSlot {
    bool made = false;
    SharedText por;
    int16_t ticks = 0;
  };
  struct FrameSlot {
    bool made = false;
    SharedText tempo;
    int16_t length = 0;
    std::optional<int16_t> frames;
  };
  std::array<PitchSlot, 128> pitches_{};
  std::array<PorSlot, 16> pors_{};
  std::array<FrameSlot, 64> frames_{};
};

// The glide from S into T; nothing when GlideFault(S) has a message.
std::optional<GlideShape> GlideShapeOf(const clsNote& S, const clsNote& T, GlideMemo& memo);
// The value text (strValue) of the "@EP" definition of a glide.
std::string GlideValueText(const GlideShape& g);
// A new "@EP" definition of a glide, value text built, not numbered yet.
EnvelopePtr GlideEnvelope(const GlideShape& g);

}  // namespace vivivav
