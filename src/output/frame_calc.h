// Positions and measures of a track's events, for the line builder, which also needs to know
// per event what the placing had to find out anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/note.h"

namespace vivivav {

class Conversion;

enum EventFlag : uint8_t {
  kNoteEvent = 1,   // IsNote()
  kOpensLoop = 2,   // "[" or "|:"
  kClosesLoop = 4,  // "]" or ":|"
};

// A long track's events do not fit the caches, and a loop that meets each one cold waits on
// memory for most of its time: the loops over all events ask for the one this far ahead.
constexpr size_t kPrefetchDistance = 8;

inline void PrefetchEvent(const NotePtr* events, size_t count, size_t k) {
#if defined(__GNUC__) || defined(__clang__)
  if (k >= count) return;
  // An event spans two cache lines.
  const char* event = reinterpret_cast<const char*>(events[k]);
  __builtin_prefetch(event);
  __builtin_prefetch(event + 64);
#endif
}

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
