// The unit steps of an echo group held as runs of equal steps, and the rewriting shared by both modes.
#pragma once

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

// The note events of the group with their positions and ticks; changes nothing.
std::vector<EchoNote> GroupNotes(const NoteList& group);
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
