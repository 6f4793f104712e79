// The unit steps of an echo group held as runs of equal steps, and the rewriting shared by both modes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "effects/echo.h"

namespace vivivav {

// One note event of a group with its 1-based position, its ticks (lLen) and how many steps
// sound and are cut. The event lives in the track's store.
struct EchoNote {
  clsNote* note = nullptr;
  int32_t id = 0;
  int32_t ticks = 0;
  int32_t sounding = 0;
  int32_t cutting = 0;
};

// `count` equal unit steps of the melody. A step keeps every field of its event `src` but the
// few that the echo sets, held here: the pitch (Note and Oct) of the event `pitch`, volume, index
// and Upd. `id` is the group position of the event the steps belong to; it is what `index` says,
// kept in 32 bits so that a group of any size keeps its events apart.
struct StepRun {
  clsNote* src = nullptr;
  const clsNote* pitch = nullptr;
  int16_t v = 0;
  int16_t index = 0;
  int16_t Upd = 0;
  int32_t id = 0;
  int64_t count = 0;
};

// TicksToLength as a text, remembered per length: a track joins many notes of few lengths.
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

// lLen() of a note event, remembered per length text and default length: a track writes its
// notes in few lengths, and each takes a scan of its text.
class EchoNoteTicks {
 public:
  int32_t Of(const clsNote& note);

 private:
  struct Slot {
    bool made = false;
    SharedText length, l;
    int32_t ticks = 0;
  };
  std::array<Slot, 256> slots_;
};

// What the groups of one track share: the memos, and the lists that each group fills anew.
struct EchoMemo {
  EchoLengthTexts lengths;
  EchoNoteTicks ticks;
  std::vector<EchoNote> notes;
  std::vector<StepRun> melody;
  NoteList rewritten;
  NoteList reused;  // the group's notes that became joined notes, in order
};

// The note events of the group with their positions and ticks, in the memo's list; changes nothing.
std::vector<EchoNote>& GroupNotes(const NoteList& group, EchoMemo& memo);
// Sets every event's index to its position in the group.
void NumberGroupEvents(const NoteList& group);

// Gcd folded over the ticks of the notes, starting from `g`.
int32_t NotesGcd(int32_t g, const std::vector<EchoNote>& notes);

// Cuts the notes into steps of `unit` ticks, fills the silent steps with the echo `waitSteps`
// later at the echo volume, joins equal steps into notes and puts them in the group's place.
void RewriteEchoGroup(clsDelay& group, const std::vector<EchoNote>& notes, int32_t unit, int64_t waitSteps,
                      std::optional<int16_t> echoVolume);

// "@DL" and the number, as the messages of the echo name a definition.
std::string DelayName(int16_t DL);

// True when a note of the group lasts no time or less (its steps would be undefined).
bool HasNoteWithoutLength(const std::vector<EchoNote>& notes);
// A step count in the 16-bit Cnt field; counts beyond it are kept in 32 bits by the echo itself.
int16_t CountField(int64_t count);

}  // namespace vivivav
