// Closing up an event list after some of its places were emptied (their events joined into others).
#pragma once

#include <cstddef>

#include "core/note.h"

namespace vivivav {

// Removes the empty places and keeps the order.
inline void CloseUpEmptied(NoteList& events) {
  NotePtr* out = events.data();
  for (NotePtr event : events)
    if (event) *out++ = event;
  events.resize(static_cast<size_t>(out - events.data()));
}

}  // namespace vivivav
