// The event record clsNote and the track record clsTrack that carry a song through a conversion.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/common.h"
#include "core/shared_text.h"

namespace vivivav {

class BlockSupply;
class Conversion;
struct clsTrack;

// One event of a track with a full copy of the track state in force when it was made. Its texts
// are SharedText: an event holds each in one word, not a string each.
struct clsNote {
  // Texts first, then the numbers, so that the record has no padding.
  SharedText Trk;
  SharedText str;
  SharedText Val1;
  SharedText Note;
  SharedText Length;
  SharedText Tempo;
  SharedText l;
  SharedText POR;
  int16_t Oct = 0;
  int16_t Q = 0;
  int16_t v = 0;
  int16_t VR = 0;
  int16_t E = 0;
  int16_t d = 0;
  int16_t EN = 0;
  int16_t EP = 0;
  int16_t MP = 0;
  int16_t DL = 0;
  int16_t LoopOut = 0;
  int16_t index = 0;
  int16_t Cnt = 0;
  int16_t Upd = 0;
  int32_t MeasSt = 0;
  int32_t MeasEd = 0;
  int32_t MeasEnd = 0;
  int32_t PosSt = 0;
  int32_t PosEd = 0;

  // Records (core/note.cpp).
  void Init(const clsTrack& cTrk);
  void Copyto(clsNote& tNote) const;
  bool IsNote() const;
  int16_t NoteNum() const;
  bool CheckNote(const clsNote& n) const;

  // Lengths (music/length.cpp).
  std::string OutLen() const;
  int32_t lLen() const;
  void MultLen(int16_t iCnt, const std::string& sLen);

  // Portamento length in ticks (effects/portamento.cpp).
  int16_t lPORLen() const;
  // Echo volume (effects/echo.cpp).
  void SetVol(const std::string& strVol);

  // Note text (output/note_text.cpp). A null PreNote means stand-alone.
  std::string OutStr(const clsNote* PreNote = nullptr) const;
  // The same text appended to `out`, for callers that build a longer text.
  void AppendOutStr(std::string& out, const clsNote* PreNote = nullptr) const;
  // Whether OutStr() of the event alone is not empty, without building it
  // (music/silent_command.cpp).
  bool HasText() const;
  std::string OutStrSub(const clsNote& PreNote) const;
  void AppendOutStrSub(std::string& out, const clsNote& PreNote) const;
  static std::string OutOct(int16_t o1, int16_t o2);
  std::string OutQ() const;
  std::string OutVol() const;
  std::string OutVolR() const;
  std::string OutEnv() const;
  std::string OutEP() const;
  std::string OutEN() const;
  std::string OutMP() const;
};

// Inline: nearly every pass asks it of every event, and the answer is in the first characters.
inline bool clsNote::IsNote() const {
  const std::string_view name = Note.text();
  if (name.empty()) return false;
  const char first = name[0];
  if (first == '@') return name.size() >= 2 && name[1] == 'n';  // "@n"
  return (first >= 'a' && first <= 'g') || first == 'w' || first == 'r' || first == 'n';
}

// The effects move the same events between lists and change them through one list that another
// must see, so lists hold handles: the address of an event in its EventStore, which never moves.
using NotePtr = clsNote*;
using NoteList = std::vector<NotePtr>;

// The events of one track (or one echo group), by value in blocks that never move. An event stays
// until its store goes, also when no list holds it any more; a store is used by one thread at a
// time, so making an event takes no lock.
class EventStore {
 public:
  EventStore() = default;
  EventStore(EventStore&& other) noexcept { *this = std::move(other); }
  EventStore& operator=(EventStore&& other) noexcept;
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;
  ~EventStore() { clear(); }

  static constexpr uint32_t kNoPlace = static_cast<uint32_t>(-1);

  // An event made from `args` as clsNote's constructors take them.
  template <class... Args>
  NotePtr Make(Args&&... args) {
    if (next_ == end_) [[unlikely]]
      AddBlock();
    NotePtr made = ::new (static_cast<void*>(next_)) clsNote(std::forward<Args>(args)...);
    ++next_;
    return made;
  }
  // The same for an event whose text starts at byte `place` of its track's collected text.
  template <class... Args>
  NotePtr MakeAt(uint32_t place, Args&&... args) {
    if (next_ == end_) [[unlikely]]
      AddBlock();
    if (places_ == nullptr) [[unlikely]]
      StartPlaces();
    places_[next_ - first_] = place;
    NotePtr made = ::new (static_cast<void*>(next_)) clsNote(std::forward<Args>(args)...);
    ++next_;
    return made;
  }
  // Where the text of `event` starts, as it was made; kNoPlace for one of another store or one
  // made without a place (the copies that the effects make). Asked only for messages.
  uint32_t PlaceOf(const clsNote* event) const;
  // Takes in the events of `other`, which keep their addresses.
  void Adopt(EventStore&& other);
  void clear();
  // Where the store takes its largest blocks from while `supply` lasts (null: it makes them
  // itself). The store's own, not its events': a move leaves it.
  void TakeBlocksFrom(BlockSupply* supply) { supply_ = supply; }

  // Events in the largest block; a store grows to it from a few, so that short tracks and echo
  // groups (a few events each, and thousands of them) stay small.
  static constexpr size_t kLargestBlock = 2048;

 private:
  // Raw room for `capacity` events, of which the first `size` are made; `places` (capacity
  // entries, kNoPlace where none was given) from the block's first event that has one, so that
  // an event costs four bytes more and none in a block without places (the effects' copies).
  struct Block {
    clsNote* first = nullptr;
    uint32_t* places = nullptr;
    size_t size = 0;
    size_t capacity = 0;
  };

  void AddBlock();
  void StartPlaces();
  // Writes the count of the last block's events, which the hot path keeps only in next_.
  void Seal() {
    if (!blocks_.empty()) blocks_.back().size = static_cast<size_t>(next_ - first_);
  }

  std::vector<Block> blocks_;
  // The last block: its first event, where the next goes, its end and its places (or null).
  clsNote* first_ = nullptr;
  clsNote* next_ = nullptr;
  clsNote* end_ = nullptr;
  uint32_t* places_ = nullptr;
  size_t nextBlock_ = 0;
  BlockSupply* supply_ = nullptr;
};

// A new event in `store` copied from `event` with Copyto, appended to `list`.
void AppendCopy(EventStore& store, NoteList& list, const clsNote& event);

// One source line of one track with its label and jump markers.
struct clsLine {
  int16_t lbl = -1;
  int16_t gotoLbl = -1;
  // The loaded line it came from (an index into the conversion's SourceMap) and the column of the
  // first character of `str` there, once comments are cut; before the text, so that the numbers
  // fill one word.
  uint32_t source = static_cast<uint32_t>(-1);
  uint32_t column = 1;
  std::string str;
};

// Where each line of a track's colOut came from, to find the place of any byte of its text.
struct TrackTextPlaces {
  std::vector<uint32_t> line;   // per colOut line: its clsLine in colLine
  std::vector<uint32_t> start;  // per colOut line: where its text starts in preStr
  // The key marker signs in force before colOut line `first` (0 where none), each kept from
  // where they changed.
  struct Signs {
    uint32_t first = 0;
    std::array<char, 7> sign{};
  };
  std::vector<Signs> signs;
};

// One track: its lines as read, its collected text, its events and the parser's running state.
struct clsTrack {
  SharedText Trk;
  std::vector<clsLine> colLine;
  TextList colOut;
  NoteList colNote;
  // Where the events of colNote live (and those the effects dropped, until the track's work goes).
  EventStore noteStore;
  SharedText Tempo;
  int16_t Oct = 0;
  int16_t Q = 0;
  SharedText l;
  int16_t v = 0;
  int16_t VR = 0;
  int16_t E = 0;
  int16_t d = 0;
  int16_t EN = 0;
  int16_t EP = 0;
  int16_t MP = 0;
  int16_t DL = 0;
  SharedText POR;
  // The track's text as analysed, and as rebuilt (blanks and line ends removed).
  std::string preStr;
  std::string postStr;
  TrackTextPlaces places;

  // Sets the parser state to the start values of a track (octave 0 on "D" and "E").
  void ResetState();

  void Analysis(Conversion& conv);                                   // music/analysis.cpp
  void DebugFileOut(Conversion& conv, const std::string& FileName);  // output/debug_file.cpp
  void Portament(Conversion& conv);                                  // effects/portamento.cpp
  void Merge(Conversion& conv);                                      // effects/tie_merge.cpp
  void Delay(Conversion& conv);                                      // effects/echo.cpp
  void frameCalc(Conversion& conv);                                  // output/line_builder.cpp
  void MakecolOut(Conversion& conv);                                 // output/line_builder.cpp
};

// Tracks in order of first appearance, keyed by their exact letter ("a" and "A" are two tracks).
class TrackCollection {
 public:
  bool HasKey(const std::string& key) const;
  clsTrack& Get(const std::string& key);
  // Adds a new track under `letter` (which must not be there yet) and returns it.
  clsTrack& Add(const std::string& letter);
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  clsTrack& operator[](size_t i) { return *items_[i]; }
  const clsTrack& operator[](size_t i) const { return *items_[i]; }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<std::unique_ptr<clsTrack>> items_;
};

inline bool HasKey(const TrackCollection& c, const std::string& key) { return c.HasKey(key); }

}  // namespace vivivav
