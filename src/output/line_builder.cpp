// A rebuilt track: its events written back as MML lines, cut by measures when asked.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/note.h"
#include "output/event_text.h"
#include "output/frame_calc.h"
#include "output/text_writer.h"

namespace vivivav {

namespace {

// Each loop's open learns the 1-based place of its close (0 says "none").
void MarkLoopCloses(NoteList& events, const std::vector<Loop>& loops) {
  for (const Loop& loop : loops)
    if (loop.close != kUnclosed)
      events[loop.open]->LoopOut = static_cast<int16_t>(
          std::min<size_t>(static_cast<size_t>(loop.close) + 1, std::numeric_limits<int16_t>::max()));
}

// The last note of the loop that opens at `open` and closes at `close`, or nullptr.
const clsNote* LastNoteOfLoop(const NoteList& events, const std::vector<uint8_t>& flags, size_t open, size_t close) {
  for (size_t i = close; i-- > open + 1;)
    if (flags[i] & kNoteEvent) return events[i];
  return nullptr;
}

// A loop start restates the settings in which the loop ends, so that every pass starts alike.
// Later passes begin in the state of the loop's last note as written, which the effects may have
// changed (an echo tail at the echo's volume) while the close kept its own. The octave is never
// restated: it is fixed as the text is read, so a loop replays its body in the octaves of the
// first pass however the body ends.
void WriteLoopStartSettings(TextWriter& out, const NoteList& events, const std::vector<uint8_t>& flags,
                            const Loop& loop) {
  if (loop.close == kUnclosed) throw ConversionStop(MessageId::StopLoopUnpaired);
  const clsNote& open = *events[loop.open];
  const size_t close = static_cast<size_t>(loop.close);
  const clsNote* last = LastNoteOfLoop(events, flags, loop.open, close);
  if (!last) {
    WriteSettingsChanges(out, open, *events[close]);
    return;
  }
  // The settings are all the writer compares of the end.
  const clsNote& closing = *events[close];
  clsNote end;
  for (auto field : {&clsNote::v, &clsNote::VR, &clsNote::E, &clsNote::Q, &clsNote::EP, &clsNote::EN, &clsNote::MP})
    end.*field = closing.*field == open.*field ? last->*field : closing.*field;
  WriteSettingsChanges(out, open, end);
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
  conv.ReportAt(MessageId::MeasuresPerLineBelowOne, {Dec(iMeas)}, MessagePlace{});
  return 1;
}

// "/*ずれてる(<ticks>/192)*/  ": the bar line falls inside the event.
void WriteOffBarLine(TextWriter& out, int32_t measEnd) {
  const std::string_view open = "/*ずれてる(", close = "/192)*/  ";
  out.Reserve(open.size() + 11 + close.size());
  out.Put(open);
  char* at = out.Cursor(11);
  out.Advance(static_cast<size_t>(std::to_chars(at, at + 11, measEnd).ptr - at));
  out.Put(close);
}

}  // namespace

void clsTrack::MakecolOut(Conversion& conv) {
  const PlacedEvents placed = PlaceEventsAndLoops(conv, colNote);
  const std::vector<uint8_t>& flags = placed.flags;
  colOut.clear();
  postStr.clear();
  if (std::none_of(flags.begin(), flags.end(), [](uint8_t f) { return f & kNoteEvent; })) return;
  const std::vector<Loop>& loops = placed.loops;
  MarkLoopCloses(colNote, loops);
  // The stop further on names no place; the message says which loop was left open.
  for (const Loop& loop : loops) {
    if (loop.close == kUnclosed) {
      conv.ReportAt(MessageId::LoopNotClosed, {std::string(colNote[loop.open]->str)}, *colNote[loop.open]);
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
  auto nextLoop = loops.begin();  // the loop that opens next
  auto writeLoopStart = [&](size_t k) {
    if (flags[k] & kOpensLoop) WriteLoopStartSettings(line, colNote, flags, *nextLoop++);
  };
  line.Append((Trk == "D" || Trk == "E") ? "o0" : "o4");
  WriteFirstEvent(line, *this, *colNote[0]);
  writeLoopStart(0);
  const clsNote* prev = colNote[0];
  int64_t lineStart = 0;  // measure at which the line under construction began
  Compactor compacted(postStr);
  auto finishLine = [&] {
    if (compact) compacted.Add(line.view());
    colOut.emplace_back(line.view());
    line.Truncate(0);
  };
  // Read through locals: the compiler cannot tell that the text written does not change them.
  const NotePtr* const events = colNote.data();
  const size_t count = colNote.size();
  const uint8_t* const flag = flags.data();
  // The flags of the events after which more than their text is written.
  const uint8_t more = separate ? kOpensLoop | kBarLine : kOpensLoop;
  for (size_t k = 1; k < count; ++k) {
    PrefetchEvent(events, count, k + kPrefetchDistance);
    const clsNote& e = *events[k];
    const uint8_t f = flag[k];
    if (f & kNoteEvent) [[likely]] {
      WriteNoteAfter(line, e, *prev);
      prev = &e;
    } else {
      WriteEventText(line, e, prev, false);
    }
    if ((f & more) == 0) [[likely]]
      continue;
    if (f & kOpensLoop) WriteLoopStartSettings(line, colNote, flags, *nextLoop++);
    if (separate && (f & kBarLine)) {
      const int64_t measEd = e.MeasEd;
      if (e.MeasEnd == -1) {
        line.Append("  ");
        if (measEd - lineStart >= iMeas - 1) {
          lineStart = (measEd + 1) - ((measEd + 1) % iMeas);
          finishLine();
        }
      } else if (e.MeasEnd != 0) {
        WriteOffBarLine(line, e.MeasEnd);
        if (measEd - lineStart >= iMeas) {
          lineStart = measEd - (measEd % iMeas);
          finishLine();
        }
      }
    }
  }
  finishLine();
}

}  // namespace vivivav
