// EventStore: events keep their addresses while the store grows and when another store's events
// are taken in.
#include <gtest/gtest.h>

#include "core/note.h"

namespace vivivav {
namespace {

NoteList MakeEvents(EventStore& store, int from, int count) {
  NoteList events;
  for (int i = from; i < from + count; ++i) {
    clsNote e;
    e.Oct = static_cast<int16_t>(i);
    e.Note = "c";
    events.push_back(store.Make(std::move(e)));
  }
  return events;
}

TEST(EventStore, EventsKeepTheirPlacesAcrossBlocksAndAdoption) {
  constexpr int kCount = 5000;  // several blocks
  EventStore store;
  NoteList events = MakeEvents(store, 0, kCount);
  {
    EventStore group;
    const NoteList more = MakeEvents(group, kCount, 100);
    store.Adopt(std::move(group));
    events.insert(events.end(), more.begin(), more.end());
  }
  const NoteList last = MakeEvents(store, kCount + 100, 10);  // after the adoption
  events.insert(events.end(), last.begin(), last.end());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(events[i]) % alignof(clsNote), 0u);
    ASSERT_EQ(events[i]->Oct, static_cast<int16_t>(i)) << i;
    EXPECT_EQ(events[i]->Note, "c");
  }
  // Taken into an empty store, the events move with the blocks.
  EventStore empty;
  empty.Adopt(std::move(store));
  EXPECT_EQ(events.back()->Oct, kCount + 109);
}

TEST(EventStore, PlacesAreKeptForTheEventsMadeWithOne) {
  EventStore store, group;
  std::vector<NotePtr> events;
  for (uint32_t i = 0; i < 40; ++i)  // past the first blocks; every third without a place
    events.push_back(i % 3 == 0 ? store.Make() : store.MakeAt(100 + i));
  const NotePtr copy = group.Make();  // a store without places, as the effects' are
  store.Adopt(std::move(group));
  for (uint32_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(store.PlaceOf(events[i]), i % 3 == 0 ? EventStore::kNoPlace : 100 + i) << i;
  EXPECT_EQ(store.PlaceOf(copy), EventStore::kNoPlace);
  clsNote elsewhere;
  EXPECT_EQ(store.PlaceOf(&elsewhere), EventStore::kNoPlace);
}

// Echo groups move their stores around and tracks clear theirs: the events and their places go
// with a move, a moved-from or cleared store starts afresh, and an empty store adopts nothing.
TEST(EventStore, MovesAndClearsHandTheEventsOverOnce) {
  EventStore store;
  const NotePtr placed = store.MakeAt(7);
  const NoteList events = MakeEvents(store, 1, 20);
  EventStore moved(std::move(store));
  EXPECT_EQ(moved.PlaceOf(placed), 7u);
  EXPECT_EQ(store.PlaceOf(placed), EventStore::kNoPlace);
  EXPECT_EQ(events.back()->Oct, 20);
  EventStore assigned;
  MakeEvents(assigned, 0, 3);
  assigned = std::move(moved);  // drops its own events
  EXPECT_EQ(assigned.PlaceOf(placed), 7u);
  assigned.Adopt(EventStore());
  EXPECT_EQ(MakeEvents(store, 5, 1).front()->Oct, 5);  // the moved-from store works again
  assigned.clear();
  EXPECT_EQ(assigned.PlaceOf(placed), EventStore::kNoPlace);
  const NotePtr again = assigned.MakeAt(9);
  EXPECT_EQ(assigned.PlaceOf(again), 9u);
}

}  // namespace
}  // namespace vivivav
