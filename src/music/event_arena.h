// Storage for the many events one parse makes, in blocks of events made in a row: a parse makes
// one event per command, and an event of its own on the general heap costs a control block and a
// heap chunk besides the record.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "core/note.h"

namespace vivivav {

// The events of a block share the block's count of holders: each event is an ordinary NotePtr
// that keeps its block alive, and a block goes, on whichever thread, when the last of its events
// does. Only the parse makes events, so making one needs no lock.
class EventArena {
 public:
  // An event made from `args` as clsNote's constructors take them.
  template <class... Args>
  NotePtr Make(Args&&... args) {
    if (!block_ || block_->size() == block_->capacity()) AddBlock();
    clsNote& event = block_->emplace_back(std::forward<Args>(args)...);  // never moves: room was reserved
    return NotePtr(block_, &event);
  }

 private:
  // Blocks grow with the parse, so that short tracks stay small, up to about 256 KB.
  static constexpr size_t kFirstBlock = 32;
  static constexpr size_t kLargestBlock = 2048;

  void AddBlock() {
    block_ = std::make_shared<std::vector<clsNote>>();
    block_->reserve(nextBlock_);
    nextBlock_ = std::min(nextBlock_ * 2, kLargestBlock);
  }

  std::shared_ptr<std::vector<clsNote>> block_;
  size_t nextBlock_ = kFirstBlock;
};

}  // namespace vivivav
