// A rebuilt track: its events written back as MML lines, cut by measures when asked.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "app/conversion.h"
#include "music/note.h"
#include "output/event_text.h"
#include "output/frame_calc.h"
#include "output/text_writer.h"

namespace vivivav {

namespace {

constexpr ptrdiff_t kNotOpen = -1;   // the event opens no loop
constexpr ptrdiff_t kUnclosed = -2;  // the event opens a loop that nothing closes

// For every event, the position of the close of the loop it opens, or kNotOpen / kUnclosed;
// "[" and "|:" pair with "]" and ":|" alike.
std::vector<ptrdiff_t> PairLoops(NoteList& events, const std::vector<uint8_t>& flags) {
  std::vector<ptrdiff_t> closeOf(events.size(), kNotOpen);
  std::vector<size_t> closes;
  for (size_t k = events.size(); k-- > 0;) {
    if (flags[k] & kClosesLoop) {
      closes.push_back(k);
    } else if ((flags[k] & kOpensLoop) && closes.empty()) {
      closeOf[k] = kUnclosed;
    } else if (flags[k] & kOpensLoop) {
      closeOf[k] = static_cast<ptrdiff_t>(closes.back());
      // 1-based place, so that 0 can say "no close".
      events[k]->LoopOut =
          static_cast<int16_t>(std::min<size_t>(closes.back() + 1, std::numeric_limits<int16_t>::max()));
      closes.pop_back();
    }
  }
  return closeOf;
}

// The last note of the loop that opens at `open` and closes at `close`, or nullptr.
const clsNote* LastNoteOfLoop(const NoteList& events, size_t open, size_t close) {
  for (size_t i = close; i-- > open + 1;)
    if (events[i]->IsNote()) return events[i].get();
  return nullptr;
}

// A loop start restates the settings in which the loop ends, so that every pass starts alike.
// Later passes begin in the state of the loop's last note as written, which the effects may have
// changed (an echo tail at the echo's volume) while the close kept its own; and the body's first
// note is written relative to the note before the loop, so a loop that ends in another octave
// gets that octave restated, or every pass would climb or fall further.
void WriteLoopStartSettings(TextWriter& out, const NoteList& events, const std::vector<ptrdiff_t>& closeOf, size_t k,
                            const clsNote& before) {
  if (closeOf[k] == kNotOpen) return;
  if (closeOf[k] == kUnclosed) throw ConversionStop("なんで？");
  const clsNote& open = *events[k];
  const size_t close = static_cast<size_t>(closeOf[k]);
  const clsNote* last = LastNoteOfLoop(events, k, close);
  if (!last) {
    WriteSettingsChanges(out, open, *events[close]);
    return;
  }
  clsNote end;
  events[close]->Copyto(end);
  auto follow = [&](int16_t clsNote::*field) {
    if (end.*field == open.*field) end.*field = last->*field;
  };
  for (auto field : {&clsNote::v, &clsNote::VR, &clsNote::E, &clsNote::Q, &clsNote::EP, &clsNote::EN, &clsNote::MP})
    follow(field);
  WriteSettingsChanges(out, open, end);
  if (last->Oct != before.Oct) out.Append("o" + Dec(before.Oct));
}

// The first event after "o4" ("o0"): the settings and octave in which it differs from the start
// of the track, then its stand-alone text; a "?" states everything itself.
void WriteFirstEvent(TextWriter& out, const clsTrack& track, const clsNote& first) {
  if (first.Note.empty() && first.str == "?") {
    WriteEventText(out, first, nullptr, false);
    return;
  }
  clsTrack startTrack;
  startTrack.Trk = track.Trk;
  startTrack.ResetState();
  clsNote start;
  start.Init(startTrack);
  WriteSettingsChanges(out, first, start);
  out.Append(clsNote::OutOct(first.Oct, start.Oct));
  WriteEventText(out, first, nullptr, false);
}

// The rebuilt text without blanks, tabs and line ends, as three removals one after the other
// would leave it: blanks go first, so "\r \n" is a line end; tabs go last, so "\r\t\n" is not.
// Fed line by line, it joins the lines as they come.
class Compactor {
 public:
  explicit Compactor(std::string& out) : out_(out) {}

  void Add(std::string_view text) {
    // Written in place: the text is as long as the most it can add.
    size_t size = out_.size();
    out_.resize(size + text.size());
    char* kept = out_.data();
    size_t i = 0;
    while (i < text.size()) {
      // Eight characters at a time while none is a blank or a control character.
      uint64_t word = 0;
      if (text.size() - i >= sizeof word) {
        std::memcpy(&word, text.data() + i, sizeof word);
        if (!HasByteBelow33(word)) {
          std::memcpy(kept + size, &word, sizeof word);
          size += sizeof word;
          i += sizeof word;
          afterCr_ = false;
          continue;
        }
      }
      const char c = text[i++];
      if (static_cast<unsigned char>(c) > ' ') {
        kept[size++] = c;
        afterCr_ = false;
      } else if (c == '\n' && afterCr_) {
        --size;
        afterCr_ = false;
      } else if (c != ' ') {
        afterCr_ = c == '\r';
        if (c != '\t') kept[size++] = c;
      }
    }
    out_.resize(size);
  }

 private:
  // Whether a byte of `word` is below 33 (' ' is 32): the borrow of the subtraction reaches
  // the top bit of such a byte; a byte with the top bit set already is never counted.
  static bool HasByteBelow33(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    return ((word - kOnes * 33) & ~word & (kOnes * 0x80)) != 0;
  }

  std::string& out_;
  bool afterCr_ = false;  // the last character kept is a "\r" that a "\n" now would remove
};

int64_t MeasuresPerLine(Conversion& conv) {
  const int64_t iMeas = conv.settings().iMeas;
  if (iMeas >= 1) return iMeas;
  conv.AddError("iMeasが1未満のため1小節ごとに区切ります: iMeas=" + Dec(iMeas));
  return 1;
}

// "/*ずれてる(<ticks>/192)*/  ": the bar line falls inside the event.
void WriteOffBarLine(TextWriter& out, int32_t measEnd) {
  const std::string_view open = "/*ずれてる(", close = "/192)*/  ";
  out.Reserve(open.size() + 11 + close.size());
  out.Put(open);
  char* at = out.Cursor();
  out.Advance(static_cast<size_t>(std::to_chars(at, at + 11, measEnd).ptr - at));
  out.Put(close);
}

}  // namespace

void clsTrack::MakecolOut(Conversion& conv) {
  const std::vector<uint8_t> flags = PlaceEvents(conv, colNote);
  colOut.clear();
  postStr.clear();
  if (std::none_of(flags.begin(), flags.end(), [](uint8_t f) { return f & kNoteEvent; })) return;
  const std::vector<ptrdiff_t> closeOf = PairLoops(colNote, flags);
  // The stop further on names no place; the message says which loop was left open.
  for (size_t k = 0; k < colNote.size(); ++k) {
    if (closeOf[k] == kUnclosed) {
      conv.AddError("ループが閉じていません: " + colNote[k]->str);
      break;
    }
  }
  const bool separate = conv.settings().Separate != 0;
  const int64_t iMeas = separate ? MeasuresPerLine(conv) : 1;
  // The compact text is for those who look at the track; a conversion that only writes the
  // output never reads it.
  const bool compact = !conv.releaseTrackWork;

  // One buffer for every line: each line is copied out at its size once it is done.
  std::string buffer;
  TextWriter line(buffer);
  line.Append((Trk == "D" || Trk == "E") ? "o0" : "o4");
  WriteFirstEvent(line, *this, *colNote[0]);
  WriteLoopStartSettings(line, colNote, closeOf, 0, *colNote[0]);
  const clsNote* prev = colNote[0].get();
  int64_t lineStart = 0;  // measure at which the line under construction began
  Compactor compacted(postStr);
  auto finishLine = [&] {
    if (compact) compacted.Add(line.view());
    colOut.emplace_back(line.view());
    line.Truncate(0);
  };
  for (size_t k = 1; k < colNote.size(); ++k) {
    PrefetchEvent(colNote, k + kPrefetchDistance);
    const clsNote& e = *colNote[k];
    const bool isNote = flags[k] & kNoteEvent;
    if (isNote)
      WriteNoteAfter(line, e, *prev);
    else
      WriteEventText(line, e, prev, false);
    if (closeOf[k] != kNotOpen) WriteLoopStartSettings(line, colNote, closeOf, k, *prev);
    const int64_t measEd = e.MeasEd;
    if (separate && e.MeasEnd == -1) {
      line.Append("  ");
      if (measEd - lineStart >= iMeas - 1) {
        lineStart = (measEd + 1) - ((measEd + 1) % iMeas);
        finishLine();
      }
    } else if (separate && e.MeasEnd != 0) {
      WriteOffBarLine(line, e.MeasEnd);
      if (measEd - lineStart >= iMeas) {
        lineStart = measEd - (measEd % iMeas);
        finishLine();
      }
    }
    if (isNote) prev = &e;
  }
  finishLine();
}

}  // namespace vivivav
