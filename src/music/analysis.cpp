#include "music/analysis.h"

#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/conversion.h"
#include "music/analysis_index.h"
#include "music/command_table.h"
#include "music/length.h"

namespace vivivav {

namespace {

// Whether an argument goes on with `ch` after its first character. Digits always; lengths also
// take "%", "^" and "."; a hexadecimal number (marked by its first character) takes "a" to "f".
constexpr bool TakesLaterArgumentChar(char ch, bool hex, int lengthMode) {
  if (ch >= '0' && ch <= '9') return true;
  if (ch == '%' || ch == '^' || ch == '.') return lengthMode == 1;
  return hex && ch >= 'a' && ch <= 'f';
}

// The same for the first character, which may also be a sign or the "$" or "x" of a hexadecimal
// number.
constexpr bool TakesFirstArgumentChar(char ch, bool& hex, int lengthMode) {
  if (ch == '+' || ch == '-') return true;
  if (ch == '$' || ch == 'x') return hex = true;
  return TakesLaterArgumentChar(ch, false, lengthMode);
}

// The same for the values of a two-value command, letters compared in lower case.
bool TakesTwoArgumentsChar(char lc, bool first, bool& hex) {
  if (lc >= '0' && lc <= '9') return true;
  if (lc == '+' || lc == '-' || lc == '%') return first;
  if (lc == '$' || lc == 'x') {
    hex = true;
    return first;
  }
  if (lc == '^' || lc == '.') return true;
  return lc >= 'a' && lc <= 'f' && hex;
}

// Where a command's arguments lie in the text: values [firstFrom, firstTo) and, for two-value
// commands, [secondFrom, secondTo); `end` is where the command with its arguments ends.
struct ArgumentSpans {
  size_t firstFrom = 0, firstTo = 0, secondFrom = 0, secondTo = 0, end = 0;
};

// The characters of arguments by their part in them, one bit each, so that an argument is read
// with one look per character.
enum : uint8_t { kDigit = 1, kLengthMark = 2, kSign = 4, kHexMark = 8, kHexLetter = 16 };

constexpr std::array<uint8_t, 256> kArgumentClass = [] {
  std::array<uint8_t, 256> classes{};
  for (unsigned ch = 0; ch < 256; ++ch) {
    bool hex = false;
    const char c = static_cast<char>(ch);
    uint8_t bits = 0;
    if (TakesLaterArgumentChar(c, false, 0)) bits |= kDigit;
    if (!TakesLaterArgumentChar(c, false, 0) && TakesLaterArgumentChar(c, false, 1)) bits |= kLengthMark;
    if (!TakesLaterArgumentChar(c, false, 1) && TakesLaterArgumentChar(c, true, 1)) bits |= kHexLetter;
    if (TakesFirstArgumentChar(c, hex, 1) && !TakesLaterArgumentChar(c, false, 1)) bits |= hex ? kHexMark : kSign;
    classes[ch] = bits;
  }
  return classes;
}();

// Where the argument after a command ending at `i` ends, read up to `end`; `hex` tells whether
// it is a hexadecimal number.
size_t OneArgumentEnd(std::string_view t, size_t i, size_t end, int lengthMode, bool& hex) {
  hex = false;
  if (i >= end) return i;
  const uint8_t later = kDigit | (lengthMode == 1 ? kLengthMark : 0);
  const uint8_t first = kArgumentClass[static_cast<unsigned char>(t[i])];
  if ((first & (later | kSign | kHexMark)) == 0) return i;
  hex = (first & kHexMark) != 0;
  const uint8_t mask = later | (hex ? kHexLetter : 0);
  for (++i; i < end && (kArgumentClass[static_cast<unsigned char>(t[i])] & mask) != 0;) ++i;
  return i;
}

// The argument after a command ending at `i`, read up to `end`.
ArgumentSpans OneArgumentSpans(std::string_view t, size_t i, size_t end, int lengthMode) {
  ArgumentSpans s;
  s.firstFrom = i;
  bool hex;
  s.firstTo = s.secondFrom = s.secondTo = s.end = OneArgumentEnd(t, i, end, lengthMode, hex);
  return s;
}

// The two values after a command at `p` of length `n`, read up to `end`; the "," goes to neither.
ArgumentSpans TwoArgumentSpans(std::string_view t, size_t p, size_t n, size_t end) {
  ArgumentSpans s;
  bool first = true, hex = false, comma = false;
  size_t i = p + n;
  s.firstFrom = i;
  for (; i < end; ++i) {
    const char ch = t[i];
    if (static_cast<unsigned char>(ch) >= 0x80) break;
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lc == ',') {
      if (comma) break;
      comma = true;
      s.firstTo = i;
      s.secondFrom = i + 1;
    } else if (!TakesTwoArgumentsChar(lc, first, hex)) {
      break;
    }
    first = false;
  }
  if (!comma) s.firstTo = s.secondFrom = i;
  s.secondTo = s.end = i;
  return s;
}

std::string Span(std::string_view t, size_t from, size_t to) { return std::string(t.substr(from, to - from)); }

TwoArguments ReadTwoArgumentsAt(std::string_view t, size_t p, size_t n, size_t end) {
  const ArgumentSpans s = TwoArgumentSpans(t, p, n, end);
  return {Span(t, s.firstFrom, s.firstTo), Span(t, s.secondFrom, s.secondTo), Span(t, p, s.end)};
}

enum class ArgumentKind : uint8_t { None, One, Length, Two };  // sType "0", "1", "1_2", "2"

// What the parser needs to know of a row, worked out once instead of comparing texts per event.
// Aligned so that a row is found by a shift of its number.
struct alignas(32) RowFacts {
  SharedText command;  // as the events hold it
  ArgumentKind kind = ArgumentKind::None;
  TrackStateChange change;    // what ChangeTrackState does for it
  bool changesState = false;  // anything
  bool lengthInStr = false;   // a length command without a note: "}", ")", "POR", "TRL"
  bool noteTwo = false;       // "n", "@n": a note by number
  bool tempoTwo = false;      // "@t"
  bool bareDropped = false;   // "@": dropped without an argument
  bool bracket = false;       // "{" or "}" of a tuplet
  bool startMarker = false;   // "?"
  // Whether a command of an earlier row may start inside this one's own text ("L" in "TRL").
  bool earlierInside = false;
  uint8_t size = 0;        // of the command text
  bool plainNote = false;  // a note or rest that changes no state: the most common event
  bool isNote = false;     // an event with this command as its name counts as a note
};

ArgumentKind KindOf(std::string_view type) {
  if (type == "0") return ArgumentKind::None;
  if (type == "1") return ArgumentKind::One;
  if (type == "1_2") return ArgumentKind::Length;
  return ArgumentKind::Two;
}

bool IsLengthCommandWithoutNote(std::string_view c) { return c == "}" || c == ")" || c == "POR" || c == "TRL"; }

using AllRowFacts = std::array<RowFacts, CommandTable.size()>;

const AllRowFacts& Rows() {
  static const AllRowFacts rows = [] {
    AllRowFacts facts;
    for (size_t r = 0; r < facts.size(); ++r) {
      const std::string_view c = CommandTable[r].sString;
      RowFacts& f = facts[r];
      f.command = c;
      f.kind = KindOf(CommandTable[r].sType);
      f.change = FindTrackStateChange(c);
      f.changesState = f.change.table != TrackStateChange::kNone;
      f.lengthInStr = IsLengthCommandWithoutNote(c);
      f.noteTwo = c == "n" || c == "@n";
      f.tempoTwo = c == "@t";
      f.bareDropped = c == "@";
      f.bracket = c == "{" || c == "}";
      f.startMarker = c == "?";
      f.size = static_cast<uint8_t>(c.size());
      f.plainNote = f.kind == ArgumentKind::Length && !f.lengthInStr && !f.changesState;
      clsNote named;
      named.Note = c;
      f.isNote = named.IsNote();
      for (size_t k = 1; k < c.size(); ++k)
        for (size_t earlier = 0; earlier < r; ++earlier)
          f.earlierInside = f.earlierInside || CommandTable[earlier].sString[0] == c[k];
    }
    return facts;
  }();
  return rows;
}

// One step of the cutting: a piece still to cut, or the command found at a split, to be applied
// once the piece before it has been cut. Places fit 32 bits: the text is shorter than 4 GiB.
struct Task {
  uint32_t lo = 0, hi = 0;  // the piece, or a command's start and the end of its arguments
  // Of a command: where its first value ends and its second starts (see ArgumentSpans).
  uint32_t firstTo = 0, secondFrom = 0;
  uint8_t row = 0;  // first row that may occur in the piece, or the command to apply
  bool apply = false;
};

template <class T>
uint32_t Place(T p) {
  return static_cast<uint32_t>(p);
}

// The parser's running state of a track, kept to start over with.
class SavedState {
 public:
  explicit SavedState(const clsTrack& t) : tempo_(t.Tempo), l_(t.l), por_(t.POR) {
    for (size_t i = 0; i < kNumbers.size(); ++i) numbers_[i] = t.*kNumbers[i];
  }
  void RestoreTo(clsTrack& t) const {
    t.Tempo = tempo_;
    t.l = l_;
    t.POR = por_;
    for (size_t i = 0; i < kNumbers.size(); ++i) t.*kNumbers[i] = numbers_[i];
  }

 private:
  static constexpr std::array<int16_t clsTrack::*, 10> kNumbers = {
      &clsTrack::Oct, &clsTrack::Q,  &clsTrack::v,  &clsTrack::VR, &clsTrack::E,
      &clsTrack::d,   &clsTrack::EN, &clsTrack::EP, &clsTrack::MP, &clsTrack::DL};
  SharedText tempo_, l_, por_;
  std::array<int16_t, kNumbers.size()> numbers_{};
};

class Cutter {
 public:
  Cutter(Conversion& conv, clsTrack& track, std::string_view text) : conv_(conv), track_(track), text_(text) {
    // Whether a command event has text depends on its command text and track alone, so it is
    // asked once per row of this track instead of once per event.
    clsNote model;
    model.Init(track_);
    for (size_t r = 0; r < CommandTable.size(); ++r) {
      model.str = rows_[r].command;
      commandKept_[r] = model.HasText();
      const RowFacts& f = rows_[r];
      const bool plainKind = f.kind == ArgumentKind::None || f.kind == ArgumentKind::One;
      if (f.plainNote)
        path_[r] = Path::kNote;
      else if (f.changesState && !commandKept_[r] && !f.bareDropped && plainKind)
        path_[r] = Path::kState;
      else if (!f.changesState && !f.bareDropped && commandKept_[r] && (plainKind || f.lengthInStr))
        path_[r] = Path::kCommand;
    }
  }

  // The events in the order of the recursive definition: head, the command, tail.
  ParsedText Run() {
    const SavedState start(track_);
    if (!ReadLeftToRight()) {
      // Start over with the state as it was and no events (those made stay unused in the store).
      start.RestoreTo(track_);
      stale_ = true;
      parsed_ = {};
      messages_.clear();
      index_.emplace(text_);
      events_.reserve(index_->Occurrences() + 1);  // at most one event per command and one between
      Cut(0, text_.size(), 0);
      while (!stack_.empty()) {
        const Task task = stack_.back();
        stack_.pop_back();
        if (task.apply) {
          Apply(task);
        } else {
          Cut(task.lo, task.hi, task.row);
        }
      }
    }
    for (const StateMessage& m : messages_) {
      conv_.SetHereText(m.lo, m.hi - m.lo);
      conv_.Report(m.text);
      conv_.hereInText = false;
    }
    return std::move(parsed_);
  }

 private:
  // Nearly every text cuts as it reads: each command is the first row that starts at its place,
  // and nothing inside its own text or its arguments starts a row before it. Then every piece
  // the cutting makes ends where a command starts, its first row is one of these commands, and
  // that command's arguments end where they end when read to the end of the text. So the
  // commands are found and applied from left to right, with no index and no splits; a text where
  // some command holds an earlier row is cut by the recursive definition instead, from the start
  // again. The messages of the state changes wait until the text is cut, so that either way they
  // come once, in order.
  //
  // Apart from the rest of Run, and with what it reads of the members in locals: the loop keeps
  // them in registers then, since the events it writes might otherwise overlap them.
  [[gnu::noinline]] bool ReadLeftToRight() {
    const std::string_view t = text_;
    if (t.size() >= static_cast<uint32_t>(-1)) return false;  // the index says why
    const CommandPatterns& patterns = CommandPatterns::Get();
    const RowFacts* const rows = rows_.data();
    events_.reserve(t.size() / 2 + 1);  // nearly every event takes two characters or more
    size_t at = 0;                      // where the plain text since the last command starts
    for (size_t p = 0; p < t.size();) {
      const uint8_t row = patterns.FirstRowAt(t, p);
      if (row == CommandPatterns::kNoCommand) {
        ++p;
        continue;
      }
      const RowFacts& f = rows[row];
      const size_t from = p + f.size;  // where the argument starts
      size_t end = from;
      bool lookInside = f.earlierInside;
      if (f.kind == ArgumentKind::One || f.kind == ArgumentKind::Length) {
        bool hex;
        end = OneArgumentEnd(t, from, t.size(), f.kind == ArgumentKind::Length ? 1 : 0, hex);
        lookInside = lookInside || hex;  // "a" to "f" are notes
      } else if (f.kind == ArgumentKind::Two) {
        end = CommandAt(row, p, t.size()).hi;
        lookInside = true;
      }
      if (lookInside)
        for (size_t q = p + 1; q < end; ++q)
          if (patterns.FirstRowAt(t, q) < row) return false;
      if (p > at) PlainText(at, p);
      // The argument, for all but the commands of two values, which are read again.
      const std::string_view a(t.data() + from, end - from);
      switch (path_[row]) {
        case Path::kNote:
          MakeNote(Place(p), f.command, f.isNote, a);
          break;
        case Path::kState:
          ChangeState(Place(p), Place(end), f, a);
          break;
        case Path::kCommand:
          MakeCommand(Place(p), f, a);
          break;
        default:
          Apply(f.kind == ArgumentKind::Two ? CommandAt(row, p, t.size())
                                            : Task{Place(p), Place(end), Place(end), Place(end), row, true});
      }
      p = at = end;
    }
    if (at < t.size()) PlainText(at, t.size());
    return true;
  }

  // An event as Init makes it from the track's state now. Made again only when an event is
  // made, so that state commands in a row ("o4v12q6") cost one.
  const clsNote& Fresh() {
    if (stale_) {
      fresh_.Init(track_);
      stale_ = false;
      freshShort_ = fresh_.Trk.IsShort() && fresh_.Tempo.IsShort() && fresh_.l.IsShort() && fresh_.POR.IsShort();
    }
    return fresh_;
  }

  // A piece in which no command occurs: one event, if it writes anything.
  void PlainText(size_t lo, size_t hi) {
    clsNote e = Fresh();
    e.str = text_.substr(lo, hi - lo);
    Keep(std::move(e), lo);
  }

  // Cuts the piece [lo, hi), in which no row before `row` occurs. A command at the very start of
  // the piece is applied at once and its tail cut in the same loop; otherwise the command and the
  // tail wait on the stack while the loop goes on with the head.
  void Cut(size_t lo, size_t hi, size_t row) {
    while (lo < hi) {
      auto hit = index_->FirstRow(row, lo, hi);
      if (!hit) {
        PlainText(lo, hi);
        return;
      }
      const Task apply = CommandAt(hit->row, hit->pos, hi);
      // Rows before this one occur nowhere in the piece, and this one not before its first place.
      if (hit->pos == lo) {
        Apply(apply);
        lo = apply.hi;
        row = hit->row;
      } else {
        stack_.push_back(Task{apply.hi, Place(hi), 0, 0, static_cast<uint8_t>(hit->row), false});
        stack_.push_back(apply);
        hi = hit->pos;
        row = hit->row + 1;
      }
    }
  }

  // The command of `row` at `pos` with its arguments, read up to `hi`.
  Task CommandAt(size_t row, size_t pos, size_t hi) const {
    const RowFacts& f = rows_[row];
    const size_t after = pos + f.size;
    ArgumentSpans args;
    if (f.kind == ArgumentKind::None)
      args = OneArgumentSpans(text_, after, after, 0);
    else if (f.kind == ArgumentKind::Two)
      args = TwoArgumentSpans(text_, pos, f.size, hi);
    else
      args = OneArgumentSpans(text_, after, hi, f.kind == ArgumentKind::Length ? 1 : 0);
    return Task{Place(pos), Place(args.end), Place(args.firstTo), Place(args.secondFrom), static_cast<uint8_t>(row),
                true};
  }

  void Apply(const Task& task) {
    const RowFacts& f = rows_[task.row];
    const size_t firstFrom = task.lo + f.size;
    const std::string_view a = ArgumentOf(task, f);
    if (f.plainNote) return MakeNote(task.lo, f.command, f.isNote, a);
    if (f.kind == ArgumentKind::Two) {
      clsNote e = Fresh();
      if (f.noteTwo) {
        e.Note = f.command + Span(text_, firstFrom, task.firstTo) + (task.secondFrom == task.hi ? "" : ",");
        e.Length = text_.substr(task.secondFrom, task.hi - task.secondFrom);
      } else {
        const std::string_view whole = text_.substr(task.lo, task.hi - task.lo);
        if (f.tempoTwo) {  // the event itself keeps the tempo before it
          track_.Tempo = whole;
          stale_ = true;
        }
        e.str = whole;
      }
      Keep(std::move(e), task.lo);
      return;
    }
    if (f.bareDropped && a.empty()) return;  // a bare "@" is dropped
    if (f.changesState) ChangeState(task.lo, task.hi, f, a);
    // A note always has text; whether a command has is known per row. Either is made in place.
    if (f.kind == ArgumentKind::Length && !f.lengthInStr) return MakeNote(task.lo, f.command, f.isNote, a);
    if (commandKept_[task.row]) MakeCommand(task.lo, f, a);
  }

  // A command's event, named by its text, with its argument as its value or length.
  [[gnu::always_inline]] void MakeCommand(uint32_t place, const RowFacts& f, std::string_view a) {
    const size_t at = events_.size();
    clsNote& e = MakeEvent(place);
    if (f.kind == ArgumentKind::One) SetText(e.Val1, ArgumentText(a));
    e.str.AssignShort(f.command);
    if (f.kind == ArgumentKind::Length) SetText(e.Length, ArgumentText(a));
    if (f.bracket) parsed_.brackets.push_back(at);
    if (f.startMarker) parsed_.startMarker = at;
  }

  // The state change of the command at [lo, hi) with its argument `a`; its message, placed
  // there, waits in messages_.
  void ChangeState(uint32_t lo, uint32_t hi, const RowFacts& f, std::string_view a) {
    if (ChangeTrackStateQuietly(track_, f.change, f.command, a, message_)) [[unlikely]]
      messages_.push_back({std::move(message_), lo, hi});
    stale_ = true;
  }

  // The first value of a command as a view of the text, which holds it.
  std::string_view ArgumentOf(const Task& task, const RowFacts& f) const {
    return {text_.data() + task.lo + f.size, task.firstTo - task.lo - f.size};
  }

  // A note event, named by its command, with the argument `a` as its length. Made in the loop that
  // reads the text, where most events are notes.
  [[gnu::always_inline]] void MakeNote(uint32_t place, const SharedText& name, bool isNote, std::string_view a) {
    RecentArgument& length = ArgumentSlot(a);
    clsNote& e = MakeEvent(place);
    e.Note.AssignShort(name);  // a command, and the event's own name is empty yet
    SetText(e.Length, length.text);
    if (isNote && !DefinedLength(e, a, length)) parsed_.undefinedLengths.push_back(events_.size() - 1);
  }

  // A new event at `place` with the track's state, as Init makes it. When the texts Init sets are
  // all short, it is made from their words: one check for the model instead of one per text.
  [[gnu::always_inline]] clsNote& MakeEvent(uint32_t place) {
    const clsNote& model = Fresh();
    if (!freshShort_) [[unlikely]]
      return *events_.emplace_back(track_.noteStore.MakeAt(place, model));
    // The fields Init sets; the others keep their first values, as in the model.
    static_assert(sizeof(clsNote) == 112, "a field of clsNote added: see whether Init sets it");
    clsNote& e = *events_.emplace_back(track_.noteStore.MakeAt(place));
    e.Trk.AssignShort(model.Trk);
    e.Tempo.AssignShort(model.Tempo);
    e.l.AssignShort(model.l);
    e.POR.AssignShort(model.POR);
    e.Oct = model.Oct;
    e.Q = model.Q;
    e.v = model.v;
    e.VR = model.VR;
    e.E = model.E;
    e.d = model.d;
    e.EN = model.EN;
    e.EP = model.EP;
    e.MP = model.MP;
    e.DL = model.DL;
    return e;
  }
  // A text of a new event, empty until now, set to `text`.
  static void SetText(SharedText& field, const SharedText& text) {
    if (text.IsShort()) [[likely]]
      field.AssignShort(text);
    else
      field = text;
  }

  // Notes whose length rounds to nothing are remembered for the message, which comes once the
  // tuplets have had their say.
  void NoteLength(const clsNote& e, size_t at) {
    if (e.IsNote() && !HasDefinedLength(e)) parsed_.undefinedLengths.push_back(at);
  }

  // An argument with its text. Arguments repeat ("8", "16", "4."), so the parser remembers recent
  // short ones with what it learnt of them.
  struct RecentArgument {
    uint64_t key = 0;     // the argument's bytes and size in one word; 0, which none has: empty
    int8_t defined = -1;  // as a note's own length: whether it is defined, -1 not asked yet
    SharedText text;
  };
  RecentArgument& ArgumentSlot(std::string_view a) {
    constexpr size_t kShort = sizeof(uint64_t) - 1;  // the bytes and the size fit a word
    if (a.size() > kShort) [[unlikely]] {
      longArgument_ = {0, -1, SharedText(a)};
      return longArgument_;
    }
    const uint64_t key = ShortBytes(a) << 8 | (a.size() * 2 + 1);
    RecentArgument& slot = recent_[(key * 0x9E3779B97F4A7C15ull) >> 58];
    if (slot.key != key) [[unlikely]]
      slot = {key, -1, SharedText(a)};
    return slot;
  }
  const SharedText& ArgumentText(std::string_view a) { return ArgumentSlot(a).text; }
  // The bytes of a short argument in one word, first byte lowest, read at once where the text
  // goes on for a word.
  uint64_t ShortBytes(std::string_view a) const {
    uint64_t word = 0;
    if (static_cast<size_t>(text_.data() + text_.size() - a.data()) < sizeof word) {
      std::memcpy(&word, a.data(), a.size());
      return word;
    }
    std::memcpy(&word, a.data(), sizeof word);
    return word & ((uint64_t{1} << (8 * a.size())) - 1);
  }

  // HasDefinedLength(e) of a note whose length is `length` (whose text is `a`), remembered with
  // the argument, or with the default length for a note without one.
  bool DefinedLength(const clsNote& e, std::string_view a, RecentArgument& length) {
    if (a.empty()) {
      if (!defaultLengthKnown_ || e.l != defaultLength_) {
        defaultLengthKnown_ = true;
        defaultLength_ = e.l;
        defaultLengthDefined_ = HasDefinedLength(e);
      }
      return defaultLengthDefined_;
    }
    if (a[0] == '^' || a[0] == '.') return HasDefinedLength(e);  // added to the default
    if (length.defined < 0) length.defined = HasDefinedLength(e);
    return length.defined != 0;
  }

  void Keep(clsNote&& e, size_t at) {
    if (!e.HasText()) return;
    events_.push_back(track_.noteStore.MakeAt(static_cast<uint32_t>(at), std::move(e)));
    if (!events_.back()->Note.empty()) NoteLength(*events_.back(), events_.size() - 1);
  }

  Conversion& conv_;
  clsTrack& track_;
  std::string_view text_;
  const AllRowFacts& rows_ = Rows();
  // A message of a state change with the place of its command, [lo, hi) of the text.
  struct StateMessage {
    MessageText text;
    uint32_t lo, hi;
  };
  std::vector<StateMessage> messages_;
  MessageText message_;  // where a state change puts its message
  std::optional<CommandIndex> index_;
  std::array<bool, CommandTable.size()> commandKept_{};
  // Per row, how the left-to-right loop deals with its command: a note; a state change that makes
  // no event in this track; an event of the command alone, which changes no state; or as Apply.
  enum class Path : uint8_t { kApply, kNote, kState, kCommand };
  std::array<Path, CommandTable.size()> path_{};
  clsNote fresh_;            // an event as Init makes it from the track's state, once Fresh() has seen to it
  bool stale_ = true;        // the state changed since fresh_ was made
  bool freshShort_ = false;  // whether the texts Init sets in fresh_ are all short
  std::array<RecentArgument, 64> recent_{};  // as many as the top 6 bits of a hash tell apart
  RecentArgument longArgument_;
  bool defaultLengthKnown_ = false;
  SharedText defaultLength_;
  bool defaultLengthDefined_ = true;
  std::vector<Task> stack_;
  ParsedText parsed_;
  NoteList& events_ = parsed_.events;
};

// Lengths whose note value rounds to nothing ("%0", "%400", "0.4") count as 0 ticks; say so, in
// the order of the events. The members of a tuplet shared out are asked again: they have their
// share now.
void ReportUndefinedLengths(Conversion& conv, const ParsedText& parsed, const std::vector<TupletSpan>& tuplets) {
  const NoteList& events = parsed.events;
  const auto report = [&](const clsNote& e) {
    conv.ReportAt(MessageId::LengthNotComputable, {e.Note + e.OutLen()}, e);
  };
  const std::vector<size_t>& undefined = parsed.undefinedLengths;
  size_t next = 0;
  for (const TupletSpan& t : tuplets) {
    for (; next < undefined.size() && undefined[next] < t.open; ++next) report(*events[undefined[next]]);
    while (next < undefined.size() && undefined[next] < t.close) ++next;
    if (t.membersDefined == 1) continue;
    for (size_t i = t.open + 1; i < t.close; ++i)
      if (events[i]->IsNote() && (t.membersDefined == 0 || !HasDefinedLength(*events[i]))) report(*events[i]);
  }
  for (; next < undefined.size(); ++next) report(*events[undefined[next]]);
}

// The events from the last start marker "?" on, without the brackets of the tuplets shared out.
NoteList KeptEvents(ParsedText& parsed, const std::vector<TupletSpan>& tuplets) {
  NoteList& events = parsed.events;
  const size_t from = parsed.startMarker == static_cast<size_t>(-1) ? 0 : parsed.startMarker;
  if (tuplets.empty() && from == 0) return std::move(events);
  auto out = events.begin();
  size_t next = from;  // the first event not yet kept or dropped
  const auto keepUpTo = [&](size_t to) {
    if (to <= next) return;
    out = std::move(events.begin() + static_cast<std::ptrdiff_t>(next),
                    events.begin() + static_cast<std::ptrdiff_t>(to), out);
    next = to;
  };
  for (const TupletSpan& t : tuplets) {
    if (t.close < from) continue;
    if (t.open >= from) {
      keepUpTo(t.open);
      next = t.open + 1;
    }
    keepUpTo(t.close);
    next = t.close + 1;
  }
  keepUpTo(events.size());
  events.erase(out, events.end());
  return std::move(events);
}

// Where the first character of `in` (eight bytes) that is a blank or a control character
// stands, 8 when there is none: a borrow out of such a byte is the only way a high bit can come
// up in the difference, and it comes up in that byte before any other.
size_t FirstUpToBlank(const char* in) {
  uint64_t word;
  std::memcpy(&word, in, sizeof word);
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  const uint64_t found = (word - kOnes * (' ' + 1)) & ~word & kHigh;
  return found == 0 ? sizeof word : static_cast<size_t>(std::countr_zero(found)) / 8;
}

// The lines joined, without blanks, without tabs and without the line ends "\r\n" that stand
// together once the blanks are gone (a tab between them keeps them), in one pass into room made
// for all of them that copies the plain characters eight at a time.
// `starts` receives where each line's text starts in the result, and then where the last ends.
std::string CollectedText(const TextList& lines, std::vector<uint32_t>& starts) {
  size_t size = 0;
  for (const auto& line : lines) size += line.size();
  std::string text(size, '\0');
  char* const begin = text.data();
  char* out = begin;  // never ahead of the characters read, so eight more always fit
  starts.clear();
  starts.reserve(lines.size() + 1);
  char previous = 0;  // the last character that is no blank
  for (const auto& line : lines) {
    starts.push_back(static_cast<uint32_t>(out - begin));
    const char* in = line.data();
    const char* const end = in + line.size();
    while (in != end) {
      if (end - in >= 8) {
        const size_t plain = FirstUpToBlank(in);
        std::memcpy(out, in, 8);
        out += plain;
        in += plain;
        if (plain != 0) previous = in[-1];
        if (plain == 8) continue;
      }
      const char ch = *in++;
      if (static_cast<unsigned char>(ch) > ' ') {
        *out++ = previous = ch;
        continue;
      }
      if (ch == ' ') continue;
      if (ch == '\n' && previous == '\r') {
        --out;  // the "\r", kept last since only blanks followed it
        previous = 0;
        continue;
      }
      previous = ch;
      if (ch != '\t') *out++ = ch;
    }
  }
  text.resize(static_cast<size_t>(out - begin));
  starts.push_back(static_cast<uint32_t>(text.size()));  // where the last line ends
  return text;
}

}  // namespace

void clsTrack::Analysis(Conversion& conv) {
  ResetState();
  preStr = CollectedText(colOut, places.start);
  ParsedText parsed = ParseText(conv, *this, preStr);
  const std::vector<TupletSpan> tuplets = ResolveTuplets(conv, parsed.events, parsed.brackets);
  ReportUndefinedLengths(conv, parsed, tuplets);
  NoteList events = KeptEvents(parsed, tuplets);
  if (colNote.empty())
    colNote = std::move(events);
  else
    colNote.insert(colNote.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

ParsedText ParseText(Conversion& conv, clsTrack& track, std::string_view text) {
  return Cutter(conv, track, text).Run();
}

NoteList AnalyseText(Conversion& conv, clsTrack& track, std::string_view text) {
  return std::move(ParseText(conv, track, text).events);
}

std::string ReadArgument(std::string_view text, std::string_view command, int lengthMode) {
  size_t p = text.find(command);
  if (p == std::string_view::npos) return {};
  const ArgumentSpans s = OneArgumentSpans(text, p + command.size(), text.size(), lengthMode);
  return Span(text, s.firstFrom, s.firstTo);
}

TwoArguments ReadTwoArguments(std::string_view text, std::string_view command) {
  size_t p = text.find(command);
  if (p == std::string_view::npos) return {};
  return ReadTwoArgumentsAt(text, p, command.size(), text.size());
}

void KeepEvent(EventStore& store, NoteList& list, const clsNote& event) {
  if (event.HasText()) AppendCopy(store, list, event);
}

// Copyto leaves the working fields (positions, LoopOut) of the copy fresh; a fresh event has
// them fresh already, so moving it gives the same record.
void KeepEvent(EventStore& store, NoteList& list, clsNote&& event) {
  if (event.HasText()) list.push_back(store.Make(std::move(event)));
}

}  // namespace vivivav
