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

inline void PrefetchEvent(const NoteList& events, size_t k) {
#if defined(__GNUC__) || defined(__clang__)
  if (k >= events.size()) return;
  // An event spans two cache lines.
  const char* event = reinterpret_cast<const char*>(events[k]);
  __builtin_prefetch(event);
  __builtin_prefetch(event + 64);
#endif
}

// Does what clsTrack::frameCalc does to `events` and gives the flags of every event.
std::vector<uint8_t> PlaceEvents(Conversion& conv, NoteList& events);

}  // namespace vivivav
