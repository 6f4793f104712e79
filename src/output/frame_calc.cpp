// Positions and measures of a track's events, counting every pass of its loops.
#include "output/frame_calc.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/conversion.h"
#include "core/note.h"
#include "music/length.h"

namespace vivivav {

namespace {

// Running positions stay far inside 64 bits however often loops multiply them; positions that do
// not fit 32 bits saturate (and are reported once).
constexpr int64_t kFar = int64_t{1} << 60;

int64_t Clamp(int64_t x) { return std::clamp(x, -kFar, kFar); }

int64_t MulClamp(int64_t a, int64_t b) {
  if (a == 0 || b == 0) return 0;
  if (std::llabs(a) > kFar / std::llabs(b)) return (a < 0) != (b < 0) ? -kFar : kFar;
  return Clamp(a * b);
}

struct LoopLevel {
  int64_t start = 0;  // running position at the "["
  int64_t body = 0;   // ticks of one pass
  int64_t head = 0;   // ticks of the part before a "|"
  bool broken = false;
};

// The count after "]": plain digits. A missing or unreadable count is reported and the loop
// timed as played twice, the usual reading of a bare loop.
int64_t LoopCount(Conversion& conv, const clsNote& close) {
  const std::string_view a = close.Val1;
  if (a.empty()) {
    conv.ReportAt(MessageId::LoopCountMissing, {}, close);
    return 2;
  }
  const size_t digits = a[0] == '+' ? 1 : 0;
  const bool plain =
      a.size() > digits && std::all_of(a.begin() + digits, a.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!plain) {
    conv.ReportAt(MessageId::LoopCountInvalid, {std::string(a)}, close);
    return 2;
  }
  int64_t n = 0;
  for (size_t i = digits; i < a.size(); ++i) n = n > kFar / 10 ? kFar : std::min(n * 10 + (a[i] - '0'), kFar);
  return n;
}

// A note's ticks follow from its length and the default length alone, and a song has few pairs
// of them, read for nearly every note: each pair of short texts is measured once per track and
// then found by their two words (a long length is rare and measured each time).
class TicksOfLengths {
 public:
  int64_t Of(const clsNote& note) {
    if (!note.Length.IsShort() || !note.l.IsShort()) return note.lLen();
    // A short text's key is its word, which is never 0: a slot of key 0 is free.
    const uint64_t length = note.Length.Key(), defaultLength = note.l.Key();
    for (size_t i = SlotOf(length, defaultLength);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.length == length && slot.defaultLength == defaultLength) return slot.ticks;
      if (slot.length == 0) break;
    }
    const int64_t ticks = note.lLen();
    if (4 * (used_ + 1) > slots_.size()) Rehash(2 * slots_.size());
    Place({length, defaultLength, ticks});
    ++used_;
    return ticks;
  }

 private:
  struct Slot {
    uint64_t length = 0;
    uint64_t defaultLength = 0;
    int64_t ticks = 0;
  };

  size_t SlotOf(uint64_t length, uint64_t defaultLength) const {
    return static_cast<size_t>(((length ^ (defaultLength * 0x9E3779B97F4A7C15u)) * 0xBF58476D1CE4E5B9u) >> 40) & mask_;
  }
  void Place(const Slot& slot) {
    size_t i = SlotOf(slot.length, slot.defaultLength);
    while (slots_[i].length != 0) i = (i + 1) & mask_;
    slots_[i] = slot;
  }
  void Rehash(size_t size) {
    std::vector<Slot> old(size);
    old.swap(slots_);
    mask_ = size - 1;
    for (const Slot& slot : old)
      if (slot.length != 0) Place(slot);
  }

  std::vector<Slot> slots_ = std::vector<Slot>(64);  // a power of two, at most a quarter used
  size_t mask_ = 63;
  size_t used_ = 0;
};

class FramePass {
 public:
  explicit FramePass(Conversion& conv) : conv_(conv) {}

  // The event's flags.
  uint8_t Visit(clsNote& e) {
    const bool isNote = e.IsNote();
    if (isNote) {
      const int64_t len = ticks_.Of(e);
      e.PosSt = Position();
      pos_ = Clamp(pos_ + len);
      e.PosEd = Position();
      last_ = &e;
      if (!levels_.empty()) AddToLevel(levels_.back(), len);
    } else {
      e.PosSt = e.PosEd = Position();
    }
    const uint8_t flags = isNote ? kNoteEvent : 0;
    // Loop marks are one or two characters; most events are notes with no command at all.
    const std::string_view s = e.str;
    if (s.size() == 2) {
      if (s == "|:") return flags | kOpensLoop;
      if (s == ":|") return flags | kClosesLoop;
      return flags;
    }
    if (s.size() != 1) return flags;
    switch (s[0]) {
      case '[':
        levels_.push_back(LoopLevel{pos_});
        return flags | kOpensLoop;
      case ']':
        Close(e);
        return flags | kClosesLoop;
      case '|':
        if (!levels_.empty()) levels_.back().broken = true;
        return flags;
      default:
        return flags;
    }
  }

 private:
  static void AddToLevel(LoopLevel& level, int64_t ticks) {
    level.body = Clamp(level.body + ticks);
    if (!level.broken) level.head = Clamp(level.head + ticks);
  }

  void Close(const clsNote& e) {
    if (levels_.empty()) {
      conv_.ReportAt(MessageId::LoopCloseWithoutOpen, {std::string(e.Val1)}, e);
      return;
    }
    const LoopLevel level = levels_.back();
    levels_.pop_back();
    const int64_t n = LoopCount(conv_, e);
    pos_ = Clamp(pos_ + MulClamp(level.body, n - 2) + level.head);
    if (last_) last_->PosEd = Position();
    // An inner loop counts in the loop around it with all its passes.
    if (!levels_.empty()) AddToLevel(levels_.back(), pos_ - level.start);
  }

  // The position of pos_; a note starts where the event before it ended, so it is kept.
  int32_t Position() {
    if (pos_ != positionOf_) {
      positionOf_ = pos_;
      position_ = Position(pos_);
    }
    return position_;
  }

  // Nearly every position fits 32 bits; only the others need the check and the message.
  int32_t Position(int64_t ticks) {
    const int64_t position = ticks / kTicksPerPosition;
    if (position >= -std::numeric_limits<int32_t>::max() && position <= std::numeric_limits<int32_t>::max())
      return static_cast<int32_t>(position);
    return FarPosition(ticks);
  }

  int32_t FarPosition(int64_t ticks) {
    if (!reported_ && std::llabs(ticks / kTicksPerPosition) > std::numeric_limits<int32_t>::max()) {
      reported_ = true;
      conv_.ReportAt(MessageId::SongLengthOutOfRange, {Dec(ticks / kWholeNoteTicks)}, MessagePlace{});
    }
    return TicksToPosition(ticks);
  }

  Conversion& conv_;
  int64_t pos_ = 0;
  std::vector<LoopLevel> levels_;  // any depth: each level has its own tables and break flag
  clsNote* last_ = nullptr;
  bool reported_ = false;
  TicksOfLengths ticks_;
  int64_t positionOf_ = 0;  // pos_ when position_ was taken
  int32_t position_ = 0;
};

void SetMeasures(clsNote& e) {
  const int64_t st = e.PosSt, ed = e.PosEd;
  e.MeasSt = static_cast<int32_t>(st / kPositionsPerMeasure);
  e.MeasEd = st == ed ? e.MeasSt : static_cast<int32_t>((ed - 1) / kPositionsPerMeasure);
  if (ed / kPositionsPerMeasure == e.MeasSt)
    e.MeasEnd = 0;
  else
    e.MeasEnd = ed % kPositionsPerMeasure != 0 ? static_cast<int32_t>(ed % kPositionsPerMeasure) : -1;
}

}  // namespace

PlacedEvents PlaceEventsAndLoops(Conversion& conv, NoteList& list) {
  NotePtr* const events = list.data();
  const size_t count = list.size();
  PlacedEvents placed;
  placed.flags.resize(count);
  uint8_t* const flags = placed.flags.data();
  std::vector<size_t> open;  // places in placed.loops of the loops not closed yet
  FramePass pass(conv);
  // A loop's bar-line status moves behind its close, and behind each of several closes in a row.
  auto measure = [&](size_t k) {
    clsNote& e = *events[k];
    SetMeasures(e);
    if (k > 0 && (flags[k] & kClosesLoop) && e.str == "]") {
      e.MeasEnd = events[k - 1]->MeasEnd;
      events[k - 1]->MeasEnd = 0;
    }
  };
  // A close moves the end of the last note before it, so the events before a note are placed
  // for good once it is visited: their measures are taken while they are at hand.
  size_t measured = 0;
  for (size_t k = 0; k < count; ++k) {
    PrefetchEvent(events, count, k + kPrefetchDistance);
    const uint8_t f = pass.Visit(*events[k]);
    flags[k] = f;
    if (f & kNoteEvent)
      for (; measured < k; ++measured) measure(measured);
    if (f & kOpensLoop) {
      open.push_back(placed.loops.size());
      placed.loops.push_back({k, kUnclosed});
    } else if ((f & kClosesLoop) && !open.empty()) {
      placed.loops[open.back()].close = static_cast<ptrdiff_t>(k);
      open.pop_back();
    }
  }
  for (; measured < count; ++measured) measure(measured);
  return placed;
}

std::vector<uint8_t> PlaceEvents(Conversion& conv, NoteList& events) {
  return std::move(PlaceEventsAndLoops(conv, events).flags);
}

void clsTrack::frameCalc(Conversion& conv) { PlaceEvents(conv, colNote); }

}  // namespace vivivav
