// Positions and measures of a track's events, for the line builder, which also needs to know
// per event what the placing had to find out anyway.
#pragma once

#include <cstdint>
#include <vector>

#include "music/note.h"

namespace vivivav {

class Conversion;

enum EventFlag : uint8_t {
  kNoteEvent = 1,   // IsNote()
  kOpensLoop = 2,   // "[" or "|:"
  kClosesLoop = 4,  // "]" or ":|"
};

// Does what clsTrack::frameCalc does to `events` and gives the flags of every event.
std::vector<uint8_t> PlaceEvents(Conversion& conv, NoteList& events);

}  // namespace vivivav
