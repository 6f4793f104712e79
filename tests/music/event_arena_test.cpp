// Events made in a parse's arena behave as ordinary shared events and keep their storage alive.
#include "music/event_arena.h"

#include <gtest/gtest.h>

#include <thread>

namespace vivivav {
namespace {

TEST(EventArena, EventsAreDistinctAlignedAndOutliveTheirParse) {
  constexpr int kCount = 1000;  // several blocks
  NotePtr last;
  {
    EventArena arena;
    NoteList events;
    for (int i = 0; i < kCount; ++i) {
      clsNote e;
      e.Oct = static_cast<int16_t>(i);
      e.Note = "c";
      events.push_back(arena.Make(std::move(e)));
    }
    for (int i = 0; i < kCount; ++i) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(events[i].get()) % alignof(clsNote), 0u);
      EXPECT_EQ(events[i]->Oct, i);
    }
    last = events.back();
  }
  // The arena and all other events are gone here; a freed block would show under the sanitizers.
  EXPECT_EQ(last->Oct, kCount - 1);
  EXPECT_EQ(last->Note, "c");
  // The last holder may let go on another thread (tracks will run on threads of their own).
  std::thread([event = std::move(last)]() mutable { event.reset(); }).join();
}

}  // namespace
}  // namespace vivivav
