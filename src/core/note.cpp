/*
 * Copies parser state into events, computes note numbers and keeps events in blocks whose
 * addresses stay fixed. A track's state, started by ResetState, is taken over by Init; Copyto and
 * AppendCopy then duplicate events. Make and MakeAt fill the last block through next_ and call
 * AddBlock when it is full. The stored size of that block lags behind until Seal writes it, so
 * code that adds, merges or frees blocks must seal first.
 */
#include "core/note.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <utility>

#include "core/block_supply.h"

namespace vivivav {

namespace {

int16_t Saturate16(int64_t x) {
  return static_cast<int16_t>(
      std::clamp<int64_t>(x, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// The characters of a note name that count for its number, one bit each.
enum : unsigned { kC = 1, kD = 2, kE = 4, kF = 8, kG = 16, kA = 32, kB = 64 };
enum : unsigned { kSharp = 128, kHash = 256, kFlat = 512, kUp = 1024, kDown = 2048, kRest = 4096 };

// Characters not listed map to 0 and so leave the set unchanged. Indexing goes through unsigned
// char because a plain char may be negative for non-ASCII bytes.
constexpr std::array<uint16_t, 256> kCountingBit = [] {
  std::array<uint16_t, 256> bits{};
  const std::pair<char, unsigned> counting[] = {{'c', kC},  {'d', kD},    {'e', kE},     {'f', kF},    {'g', kG},
                                                {'a', kA},  {'b', kB},    {'+', kSharp}, {'#', kHash}, {'-', kFlat},
                                                {'>', kUp}, {'<', kDown}, {'r', kRest}};
  for (auto [ch, bit] : counting) bits[static_cast<unsigned char>(ch)] = static_cast<uint16_t>(bit);
  return bits;
}();

// Which of them occur in the name, each counting once however often.
unsigned CharactersThatCount(std::string_view name) {
  unsigned seen = 0;
  for (char ch : name) seen |= kCountingBit[static_cast<unsigned char>(ch)];
  return seen;
}

}  // namespace

// Note, Length, str, index, Cnt and the measure and position fields keep their old values, so the
// caller sets those itself.
void clsNote::Init(const clsTrack& cTrk) {
  Trk = cTrk.Trk;
  Tempo = cTrk.Tempo;
  Oct = cTrk.Oct;
  Q = cTrk.Q;
  l = cTrk.l;
  v = cTrk.v;
  E = cTrk.E;
  VR = cTrk.VR;
  d = cTrk.d;
  EN = cTrk.EN;
  EP = cTrk.EP;
  MP = cTrk.MP;
  DL = cTrk.DL;
  POR = cTrk.POR;
  Upd = 0;
  Val1.clear();
  LoopOut = 0;
}

// LoopOut and the measure and position fields of `t` are left as they are; in a freshly made event
// they are 0. A new field reaches copies only if it is added here.
void clsNote::Copyto(clsNote& t) const {
  t.Trk = Trk;
  t.str = str;
  t.Oct = Oct;
  t.Note = Note;
  t.Length = Length;
  t.Tempo = Tempo;
  t.Q = Q;
  t.l = l;
  t.v = v;
  t.VR = VR;
  t.E = E;
  t.d = d;
  t.EN = EN;
  t.EP = EP;
  t.MP = MP;
  t.DL = DL;
  t.POR = POR;
  t.index = index;
  t.Cnt = Cnt;
  t.Upd = Upd;
  t.Val1 = Val1;
}

// With Oct 4, "c" gives (4 - 2) * 12 + 3 = 27 and ">a-" gives 24 + 12 - 1 + 12 = 47.
int16_t clsNote::NoteNum() const {
  const std::string_view name = Note.text();
  const unsigned seen = CharactersThatCount(name);
  int32_t n = 0;
  // Of the letters present, the last in the order c d e f g a b gives the value.
  static constexpr std::pair<unsigned, int> letters[] = {{kC, 3},  {kD, 5},  {kE, 7}, {kF, 8},
                                                         {kG, 10}, {kA, 12}, {kB, 14}};
  for (auto [letter, value] : letters)
    if (seen & letter) n = value;
  // "+" and "#" have separate bits, so "c+#" rises by 2 but "c++" by 1.
  if (seen & kSharp) n += 1;
  if (seen & kHash) n += 1;
  if (seen & kFlat) n -= 1;
  if (seen & kUp) n += 12;
  if (seen & kDown) n -= 12;
  // The number after "n" replaces what the letters and signs gave; the octave is still added
  // below.
  if (!name.empty() && name[0] == 'n') {
    double x = RoundHalfEven(LeadingNumber(std::string_view(name).substr(1)));
    // Clamped before the cast, since converting a double outside the integer's range is undefined.
    n = Saturate16(static_cast<int64_t>(std::clamp(x, -1e9, 1e9)));
  }
  // An "r" anywhere in the name overrides octave, letters and signs.
  if (seen & kRest) return 48;
  return Saturate16((static_cast<int64_t>(Oct) - 2) * 12 + n);
}

bool clsNote::CheckNote(const clsNote& n) const { return n.Note == Note && n.Oct == Oct && n.v == v && IsNote(); }

// Destroys this store's own events first. `other` ends up empty but usable: its null pointers make
// the next Make add a block.
EventStore& EventStore::operator=(EventStore&& other) noexcept {
  if (this != &other) {
    clear();
    blocks_ = std::exchange(other.blocks_, {});
    first_ = std::exchange(other.first_, nullptr);
    next_ = std::exchange(other.next_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    places_ = std::exchange(other.places_, nullptr);
    nextBlock_ = std::exchange(other.nextBlock_, 0);
  }
  return *this;
}

// Capacities run 8, 16, 32 and so on up to 2048, then stay there. The supply is asked only when
// its block size matches, and a null from it falls back to the allocator.
void EventStore::AddBlock() {
  constexpr size_t kFirstBlock = 8;
  const size_t capacity = nextBlock_ == 0 ? kFirstBlock : std::min(nextBlock_ * 2, kLargestBlock);
  clsNote* room = supply_ != nullptr && capacity == supply_->events() ? supply_->Take() : nullptr;
  if (room == nullptr) room = std::allocator<clsNote>().allocate(capacity);
  // Must precede push_back: Seal writes to blocks_.back(), which would otherwise be the new block.
  Seal();
  try {
    blocks_.push_back({room, nullptr, 0, capacity});
  } catch (...) {
    std::allocator<clsNote>().deallocate(room, capacity);
    throw;
  }
  nextBlock_ = capacity;
  first_ = next_ = room;
  end_ = room + capacity;
  places_ = nullptr;
}

// Needs an existing block. Filling with kNoPlace covers events that Make already put in this block
// without a place.
void EventStore::StartPlaces() {
  Block& last = blocks_.back();
  last.places = new uint32_t[last.capacity];
  std::fill_n(last.places, last.capacity, kNoPlace);
  places_ = last.places;
}

uint32_t EventStore::PlaceOf(const clsNote* event) const {
  for (size_t b = 0; b < blocks_.size(); ++b) {
    const Block& block = blocks_[b];
    // The last block may not be sealed yet, so its count comes from next_.
    const size_t size = b + 1 == blocks_.size() ? static_cast<size_t>(next_ - first_) : block.size;
    if (event < block.first || event >= block.first + size) continue;
    return block.places ? block.places[event - block.first] : kNoPlace;
  }
  return kNoPlace;
}

void EventStore::Adopt(EventStore&& other) {
  if (blocks_.empty()) {
    *this = std::move(other);
    return;
  }
  if (this == &other || other.blocks_.empty()) return;
  // These blocks will no longer be last, so PlaceOf and clear will rely on their stored sizes.
  // Blocks A B taking in X Y become A X Y B.
  other.Seal();
  // The last block stays last, so that the next event goes on filling it.
  blocks_.insert(blocks_.end() - 1, other.blocks_.begin(), other.blocks_.end());
  other.blocks_.clear();  // the blocks are this store's now
  other.first_ = other.next_ = other.end_ = nullptr;
  other.places_ = nullptr;
  other.nextBlock_ = 0;
}

// Sealing first lets destroy_n reach every event made, and no raw room beyond them. All handles
// into the store dangle afterwards.
void EventStore::clear() {
  Seal();
  for (const Block& block : blocks_) {
    std::destroy_n(block.first, block.size);
    std::allocator<clsNote>().deallocate(block.first, block.capacity);
    delete[] block.places;
  }
  // The swap also releases the vector's own memory, which its clear() would keep.
  std::vector<Block>().swap(blocks_);
  first_ = next_ = end_ = nullptr;
  places_ = nullptr;
  nextBlock_ = 0;
}

// The copy is made without a place, so PlaceOf answers kNoPlace for it.
void AppendCopy(EventStore& store, NoteList& list, const clsNote& event) {
  NotePtr copy = store.Make();
  event.Copyto(*copy);
  list.push_back(copy);
}

// Trk must be set beforehand, because the starting octave depends on it.
void clsTrack::ResetState() {
  Tempo = "t120";
  Oct = (Trk == "D" || Trk == "E") ? 0 : 4;
  Q = 8;
  l = "4";
  v = -127;
  E = -4;
  VR = d = EP = MP = EN = DL = 255;
  POR = "8";
}

bool TrackCollection::HasKey(const std::string& key) const {
  return std::any_of(items_.begin(), items_.end(), [&](const auto& t) { return t->Trk == key; });
}

// Throws for an unknown key; ask HasKey first where the track may be absent.
clsTrack& TrackCollection::Get(const std::string& key) {
  for (auto& t : items_)
    if (t->Trk == key) return *t;
  throw std::out_of_range("no track " + key);
}

// Tracks are held by pointer, so returned references survive growth of the list. The parser state
// is not started here; that takes ResetState.
clsTrack& TrackCollection::Add(const std::string& letter) {
  auto t = std::make_unique<clsTrack>();
  t->Trk = letter;
  items_.push_back(std::move(t));
  return *items_.back();
}

}  // namespace vivivav
