// Closing up an event list after some of its places were emptied (their events joined into others).
#pragma once

#include <cstddef>

#include "core/note.h"

namespace vivivav {

// Removes the empty places and keeps the order. Every place between the write and the read
// position is empty, so a swap moves an event without releasing any.
inline void CloseUpEmptied(NoteList& events) {
  NotePtr* out = events.data();
  for (NotePtr& event : events) {
    if (!event) continue;
    if (out != &event) out->swap(event);
    ++out;
  }
  events.resize(static_cast<size_t>(out - events.data()));
}

}  // namespace vivivav
