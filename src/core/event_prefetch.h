// Asking for an event before a loop over a track's events reaches it.
#pragma once

#include <cstddef>

#include "core/note.h"

namespace vivivav {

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

}  // namespace vivivav
