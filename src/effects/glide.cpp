#include "effects/glide.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/common.h"
#include "effects/memo_slot.h"
#include "music/command_table.h"
#include "music/length.h"

namespace vivivav {

namespace {

bool LengthInRange(int32_t ticks) { return ticks > 0 && ticks <= kWholeNoteTicks; }

std::optional<int16_t> FramesOf(double frames) {
  if (!std::isfinite(frames)) return std::nullopt;
  return TryRoundToInt16(frames);
}

// Frame count of one note value 1/q at a "t" tempo.
std::optional<int16_t> PlainTempoFrames(std::string_view tempo, int32_t q) {
  auto t = TryRoundToInt16(LeadingNumber(Utf8From(tempo, 2)));
  if (!t || *t <= 0) return std::nullopt;
  return FramesOf(14400.0 / (static_cast<double>(*t) * q));
}

// Frame count at an "@t" tempo: its two numbers multiplied, shared over the note value.
std::optional<int16_t> TimerTempoFrames(std::string_view tempo, int32_t q) {
  TextList pieces = SplitToList(Utf8From(tempo, 3), ",");
  if (pieces.size() < 2) return std::nullopt;
  return FramesOf(LeadingNumber(pieces[0]) * LeadingNumber(pieces[1]) / q);
}

std::string EventText(const clsNote& n) { return n.str.empty() ? n.Note + n.Length : std::string(n.str); }

}  // namespace

// The pieces' ticks summed as LengthTicks sums them; 32 bits hold every sum that 16 bits can.
int16_t clsNote::lPORLen() const {
  return static_cast<int16_t>(
      std::clamp<int32_t>(LengthTicks(POR), std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

std::optional<int16_t> LenFrames(std::string_view tempo, int16_t length) {
  if (!LengthInRange(length)) return std::nullopt;
  const int32_t q = kWholeNoteTicks / length;
  return StartsWith(tempo, "@") ? TimerTempoFrames(tempo, q) : PlainTempoFrames(tempo, q);
}

int16_t NotePeriod(int16_t n) {
  const int16_t m = MaxOf(n, 0);
  int16_t p = PeriodTable[m % 12];
  for (int i = 0; i < m / 12 && p != 0; ++i) p /= 2;
  return p;
}

int16_t PeriodDiff(int16_t a, int16_t b) { return static_cast<int16_t>(NotePeriod(a) - NotePeriod(b)); }

MessageText GlideFault(const clsNote& S) {
  using enum MessageId;
  if (!S.IsNote()) return {GlideNotAfterNote, {EventText(S)}};
  if (!LengthInRange(S.lLen())) return {GlideNoteLengthOutOfRange, {S.Note + S.OutLen()}};
  const int16_t por = S.lPORLen();
  if (por > 0 && !LengthInRange(por)) return PorLengthMessage(S);
  if (!LenFrames(S.Tempo, static_cast<int16_t>(S.lLen())) || (por > 0 && !LenFrames(S.Tempo, por)))
    return {GlideTempoInvalid, {std::string(S.Tempo)}};
  return {};
}

MessageText PorLengthMessage(const clsNote& S) { return {MessageId::GlideLengthOutOfRange, {std::string(S.POR)}}; }

int16_t GlideMemo::NoteNum(const clsNote& n) {
  PitchSlot& slot = pitches_[MemoSlot(n.Note.Key() * 31 + static_cast<uint16_t>(n.Oct), pitches_.size())];
  if (!slot.made || slot.note != n.Note || slot.oct != n.Oct) slot = {true, n.Note, n.Oct, n.NoteNum()};
  return slot.num;
}

int16_t GlideMemo::PorLen(const clsNote& n) {
  PorSlot& slot = pors_[MemoSlot(n.POR.Key(), pors_.size())];
  if (!slot.made || slot.por != n.POR) slot = {true, n.POR, n.lPORLen()};
  return slot.ticks;
}

std::optional<int16_t> GlideMemo::LenFrames(const SharedText& tempo, int16_t length) {
  FrameSlot& slot = frames_[MemoSlot(tempo.Key() * 31 + static_cast<uint16_t>(length), frames_.size())];
  if (!slot.made || slot.tempo != tempo || slot.length != length)
    slot = {true, tempo, length, vivivav::LenFrames(tempo, length)};
  return slot.frames;
}

// Each length and frame count read once; nothing where GlideFault(S) has a message.
std::optional<GlideShape> GlideShapeOf(const clsNote& S, const clsNote& T, GlideMemo& memo) {
  if (!S.IsNote()) return std::nullopt;
  const int32_t len = S.lLen();
  if (!LengthInRange(len)) return std::nullopt;
  const int16_t por = memo.PorLen(S);
  if (por > 0 && !LengthInRange(por)) return std::nullopt;
  const auto hold = memo.LenFrames(S.Tempo, static_cast<int16_t>(len));
  if (!hold) return std::nullopt;
  // A POR of 0 ticks or less is a glide of no frames: the change comes as one value.
  int32_t steps = 0;
  if (por > 0) {
    const auto frames = memo.LenFrames(S.Tempo, por);
    if (!frames) return std::nullopt;
    steps = *frames;
  }
  return GlideShape{*hold, PeriodDiff(memo.NoteNum(S), memo.NoteNum(T)), steps};
}

namespace {

// The values of a glide: `hold` frames on the first note, then the change of `d` in `steps` frames.
std::vector<std::string> GlideValues(int32_t hold, int32_t d, int32_t steps) {
  std::vector<int32_t> values;
  const bool jump = d >= 127;
  if (jump) values.push_back(-d);
  for (int32_t i = 1; i < hold; ++i) values.push_back(0);
  // The product d * g is taken wide: only the quotient, which never exceeds d, has to fit.
  int32_t f = 0;
  for (int32_t g = 1; g <= steps; ++g) {
    const int32_t s = static_cast<int32_t>(static_cast<int64_t>(d) * g / steps);
    values.push_back(s - f);
    f = s;
  }
  int64_t sum = 0;
  for (int32_t x : values) sum += x;
  if (jump && sum != 0) values.push_back(static_cast<int32_t>(-sum));
  if (!jump && sum != d) values.push_back(static_cast<int32_t>(d - sum));
  values.push_back(0);
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (int32_t x : values) texts.push_back(Dec(x));
  return texts;
}

}  // namespace

EnvelopePtr GlideEnvelope(const GlideShape& g) {
  auto E = std::make_shared<clsEnvelope>();
  E->sType = "@EP";
  E->bNew = true;
  E->colValue = GlideValues(g.hold, g.d, g.steps);
  E->OutLine();
  return E;
}

std::string GlideValueText(const GlideShape& g) { return std::move(GlideEnvelope(g)->strValue); }

}  // namespace vivivav
