// The unit steps of an echo group held as runs of equal steps, and the rewriting shared by both modes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "effects/echo.h"

namespace vivivav {

// One note event of a group with its 1-based position and how many steps sound and are cut.
struct EchoNote {
  NotePtr note;
  int32_t id = 0;
  int32_t sounding = 0;
  int32_t cutting = 0;
};

// Sets every event's index to its position in the group and returns the note events.
std::vector<EchoNote> NumberGroupEvents(const NoteList& group);

// Ticks of every note event (lLen), in order.
std::vector<int32_t> NoteLengths(const std::vector<EchoNote>& notes);

// Cuts the notes into steps of `unit` ticks, fills the silent steps with the echo `waitSteps`
// later at the volume text, joins equal steps into notes and puts them in the group's place.
void RewriteEchoGroup(clsDelay& group, const std::vector<EchoNote>& notes, int32_t unit, int64_t waitSteps,
                      const std::string& DelayVol);

// "@DL" and the number, as the messages of the echo name a definition.
std::string DelayName(int16_t DL);

// True when a note event of the group lasts no time or less (its steps would be undefined).
bool HasNoteWithoutLength(const NoteList& group);
// A step count in the 16-bit Cnt field; counts beyond it are kept in 32 bits by the echo itself.
int16_t CountField(int64_t count);

}  // namespace vivivav
