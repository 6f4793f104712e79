#include "core/conversion.h"
#include "effects/echo_steps.h"
#include "music/length.h"

namespace vivivav {

// Every note long enough loses DelayCut off its end to the echo. A wait, cut or note of no
// length leaves no unit step, so such a group stays as written, with a message.
void clsDelay::DelayMake_Normal(Conversion& conv, int32_t DelayWait, int32_t DelayCut,
                                std::optional<int16_t> echoVolume) {
  if (DelayWait <= 0) return ReportAtGroup(conv, MessageId::EchoDelayNotPositive, {DelayName(DL)});
  if (DelayCut <= 0) return ReportAtGroup(conv, MessageId::EchoCutNotPositive, {DelayName(DL)});
  std::vector<EchoNote>& notes = GroupNotes(colNote, Memo());
  if (HasNoteWithoutLength(notes)) return ReportAtGroup(conv, MessageId::EchoNoteWithoutLength, {DelayName(DL)});
  NumberGroupEvents(colNote);
  const int32_t U = NotesGcd(Gcd(DelayCut, DelayWait), notes);
  const int64_t cutSteps = DelayCut / U;
  for (auto& A : notes) {
    const int64_t cnt = A.ticks / U;
    A.note->Cnt = CountField(cnt);
    const bool tooShort = cnt < 2 * cutSteps;
    A.sounding = static_cast<int32_t>(tooShort ? cnt : cnt - cutSteps);
    A.cutting = static_cast<int32_t>(tooShort ? 0 : cutSteps);
  }
  RewriteEchoGroup(*this, notes, U, DelayWait / U, echoVolume);
}

}  // namespace vivivav
