// Frames, periods and the generated pitch envelope of one portamento glide.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "defs/envelope.h"
#include "music/note.h"

namespace vivivav {

// Frames that `length` ticks last at the tempo text ("t120" or "@t1,16"); nullopt when the
// length is not above 0 and up to a whole note, or the tempo gives no frame count in 16 bits.
std::optional<int16_t> LenFrames(const std::string& tempo, int16_t length);
// Timer period of a note number (a rest, 48, gives 127).
int16_t NotePeriod(int16_t n);
int16_t PeriodDiff(int16_t a, int16_t b);
// True when the glide from S to T starts on the target pitch and is pulled back first.
bool IsJumpGlide(const clsNote& S, const clsNote& T);
// Why no glide can start from S, as the message for the user; empty when one can.
std::string GlideFault(const clsNote& S);
// A glide: `hold` frames on the first note, then the change of period `d` in `steps` frames.
struct GlideShape {
  int32_t hold = 0;
  int32_t d = 0;
  int32_t steps = 0;
  bool operator==(const GlideShape&) const = default;
  // The glide starts on the target pitch and is pulled back first (IsJumpGlide).
  bool IsJump() const { return d >= 127; }
};
// The glide from S into T; nothing when GlideFault(S) has a message.
std::optional<GlideShape> GlideShapeOf(const clsNote& S, const clsNote& T);
// The "@EP" definition of a glide, value text built, not numbered yet; valid until the next call.
const clsEnvelope& GlideEnvelope(const GlideShape& g);

}  // namespace vivivav
