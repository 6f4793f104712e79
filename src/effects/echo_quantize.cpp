#include <algorithm>

#include "core/conversion.h"
#include "effects/echo_steps.h"
#include "music/length.h"

namespace vivivav {

namespace {

// (8 - Q) eighths of `cnt` steps, rounded to the nearest with halves to even.
int64_t CutSteps(int16_t Q, int64_t cnt) {
  const int64_t x = (8 - static_cast<int64_t>(Q)) * cnt;
  const int64_t q = x / 8, r = x % 8;
  return (r > 4 || (r == 4 && q % 2 != 0)) ? q + 1 : q;
}

// Why the group cannot be cut into eighths of its notes' common step; empty when it can.
MessageText QuantizeFault(const clsDelay& g, const std::vector<EchoNote>& notes, int32_t DelayWait, int32_t U) {
  if (U <= 0) return {MessageId::EchoUnitTooShort, {DelayName(g.DL)}};
  if (DelayWait % U != 0 ||
      std::any_of(notes.begin(), notes.end(), [&](const EchoNote& A) { return A.ticks % U != 0; }))
    return {MessageId::EchoUnitNotDividing, {DelayName(g.DL)}};
  for (const auto& A : notes)
    if (A.note->Q < 0 || A.note->Q > 8) return {MessageId::EchoQuantizeOutOfRange, {Dec(A.note->Q)}};
  return {};
}

}  // namespace

// Every note loses (8 - Q) eighths of itself to the echo. A group whose notes and wait cannot
// be cut into such eighths, or whose q lies outside 0 to 8, stays as written, with a message.
void clsDelay::DelayMake_Quantize(Conversion& conv, int32_t DelayWait, std::optional<int16_t> echoVolume) {
  std::vector<EchoNote>& notes = GroupNotes(colNote, Memo());
  if (notes.empty()) return NumberGroupEvents(colNote);
  if (HasNoteWithoutLength(notes)) return ReportAtGroup(conv, MessageId::EchoNoteWithoutLength, {DelayName(DL)});
  const int32_t U = NotesGcd(notes.front().ticks, notes) / 8;
  if (MessageText fault = QuantizeFault(*this, notes, DelayWait, U)) return ReportAtGroup(conv, fault.id, fault.args);
  NumberGroupEvents(colNote);
  for (auto& A : notes) {
    const int64_t cnt = A.ticks / U;
    A.note->Cnt = CountField(cnt);
    const int64_t cutting = CutSteps(A.note->Q, cnt);
    A.cutting = static_cast<int32_t>(cutting);
    A.sounding = static_cast<int32_t>(cnt - cutting);
  }
  RewriteEchoGroup(*this, notes, U, DelayWait / U, echoVolume);
}

}  // namespace vivivav
