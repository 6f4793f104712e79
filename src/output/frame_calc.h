// Positions and measures of a track's events, for the line builder, which also needs to know
// per event what the placing had to find out anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/event_prefetch.h"
#include "core/note.h"

namespace vivivav {

class Conversion;

enum EventFlag : uint8_t {
  kNoteEvent = 1,   // IsNote()
  kOpensLoop = 2,   // "[" or "|:"
  kClosesLoop = 4,  // "]" or ":|"
  kBarLine = 8,     // MeasEnd != 0: a bar line falls at the event's end or inside it
};

// A loop: the places of its open ("[" or "|:") and of its close ("]" or ":|", which pair with
// either open alike), or kUnclosed.
struct Loop {
  size_t open = 0;
  ptrdiff_t close = 0;
};
constexpr ptrdiff_t kUnclosed = -1;

struct PlacedEvents {
  std::vector<uint8_t> flags;  // per event
  // Every loop in the order of its open; a close pairs with the nearest open before it that is
  // not closed yet.
  std::vector<Loop> loops;
};

// Does what clsTrack::frameCalc does to `events` and gives the flags of every event.
std::vector<uint8_t> PlaceEvents(Conversion& conv, NoteList& events);
// The same, with the loops paired on the way.
PlacedEvents PlaceEventsAndLoops(Conversion& conv, NoteList& events);

}  // namespace vivivav
