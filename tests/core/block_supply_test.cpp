// BlockSupply: blocks made ready by its helpers go to the stores that take them, on many threads,
// and what the stores made stays theirs when the supply goes first.
#include "core/block_supply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "core/note.h"

namespace vivivav {
namespace {

TEST(BlockSupply, HelpersReadyBlocksThatATakerOwns) {
  BlockSupply supply(16, 1, 2);
  clsNote* block = supply.Take();  // starts the helper; nothing is ready yet, or already one
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (block == nullptr && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    block = supply.Take();
  }
  ASSERT_NE(block, nullptr);
  ::new (static_cast<void*>(block + 15)) clsNote();  // every event of it is room
  std::destroy_at(block + 15);
  std::allocator<clsNote>().deallocate(block, supply.events());
}

TEST(BlockSupply, StoresOnManyThreadsKeepTheirEventsAndPlaces) {
  constexpr int kStores = 4;
  constexpr int kEvents = 3 * static_cast<int>(EventStore::kLargestBlock) + 5;
  std::vector<EventStore> stores(kStores);
  std::vector<NoteList> events(kStores);
  {
    BlockSupply supply(EventStore::kLargestBlock, 2, 3);
    std::vector<std::thread> threads;
    for (int s = 0; s < kStores; ++s) {
      stores[s].TakeBlocksFrom(&supply);
      threads.emplace_back([&, s] {
        for (int i = 0; i < kEvents; ++i) {
          clsNote e;
          e.Oct = static_cast<int16_t>(s);
          e.PosSt = i;
          events[s].push_back(stores[s].MakeAt(static_cast<uint32_t>(i), std::move(e)));
        }
      });
    }
    for (auto& thread : threads) thread.join();
    stores[0].clear();  // blocks freed while the supply still readies others
    for (auto& store : stores) store.TakeBlocksFrom(nullptr);
  }
  for (int s = 1; s < kStores; ++s)
    for (int i = 0; i < kEvents; i += 97) {
      ASSERT_EQ(events[s][i]->Oct, s);
      ASSERT_EQ(events[s][i]->PosSt, i);
      ASSERT_EQ(stores[s].PlaceOf(events[s][i]), static_cast<uint32_t>(i));
    }
}

}  // namespace
}  // namespace vivivav
