// Positions and measures of a track's events, counting every pass of its loops.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/conversion.h"
#include "music/length.h"
#include "music/note.h"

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
  const std::string& a = close.Val1;
  if (a.empty()) {
    conv.AddError("ループ回数がありません: ]");
    return 2;
  }
  const size_t digits = a[0] == '+' ? 1 : 0;
  const bool plain =
      a.size() > digits && std::all_of(a.begin() + digits, a.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  if (!plain) {
    conv.AddError("ループ回数が正しくありません: ]" + a);
    return 2;
  }
  int64_t n = 0;
  for (size_t i = digits; i < a.size(); ++i) n = n > kFar / 10 ? kFar : std::min(n * 10 + (a[i] - '0'), kFar);
  return n;
}

class FramePass {
 public:
  explicit FramePass(Conversion& conv) : conv_(conv) {}

  void Visit(clsNote& e) {
    if (e.IsNote()) {
      const int64_t len = NoteTicks(e);
      e.PosSt = Position(pos_);
      pos_ = Clamp(pos_ + len);
      e.PosEd = Position(pos_);
      last_ = &e;
      if (!levels_.empty()) AddToLevel(levels_.back(), len);
    } else {
      e.PosSt = e.PosEd = Position(pos_);
    }
    // Loop marks are one character; most events are notes with no command at all.
    if (e.str.size() != 1) return;
    switch (e.str[0]) {
      case '[':
        levels_.push_back(LoopLevel{pos_});
        break;
      case ']':
        Close(e);
        break;
      case '|':
        if (!levels_.empty()) levels_.back().broken = true;
        break;
      default:
        break;
    }
  }

 private:
  // A note's ticks follow from its length and the default length alone, and a song has few
  // pairs of them: a shared text has one address, so each pair is measured once per track.
  int64_t NoteTicks(const clsNote& note) {
    const LengthTexts texts{&note.Length.text(), &note.l.text()};
    if (texts == recent_.texts) return recent_.ticks;
    auto known = ticksOf_.find(texts);
    if (known == ticksOf_.end()) known = ticksOf_.emplace(texts, note.lLen()).first;
    recent_ = {texts, known->second};
    return known->second;
  }

  static void AddToLevel(LoopLevel& level, int64_t ticks) {
    level.body = Clamp(level.body + ticks);
    if (!level.broken) level.head = Clamp(level.head + ticks);
  }

  void Close(const clsNote& e) {
    if (levels_.empty()) {
      conv_.AddError("対応する[がありません: ]" + e.Val1);
      return;
    }
    const LoopLevel level = levels_.back();
    levels_.pop_back();
    const int64_t n = LoopCount(conv_, e);
    pos_ = Clamp(pos_ + MulClamp(level.body, n - 2) + level.head);
    if (last_) last_->PosEd = Position(pos_);
    // An inner loop counts in the loop around it with all its passes.
    if (!levels_.empty()) AddToLevel(levels_.back(), pos_ - level.start);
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
      conv_.AddError("数値が範囲外です: 曲の長さ " + Dec(ticks / kWholeNoteTicks) + "小節");
    }
    return TicksToPosition(ticks);
  }

  Conversion& conv_;
  int64_t pos_ = 0;
  std::vector<LoopLevel> levels_;  // any depth: each level has its own tables and break flag
  clsNote* last_ = nullptr;
  bool reported_ = false;
  struct LengthTexts {
    const std::string* length = nullptr;
    const std::string* defaultLength = nullptr;
    bool operator==(const LengthTexts&) const = default;
  };
  struct LengthTextsHash {
    size_t operator()(const LengthTexts& t) const {
      return std::hash<const void*>()(t.length) * 31 + std::hash<const void*>()(t.defaultLength);
    }
  };
  std::unordered_map<LengthTexts, int64_t, LengthTextsHash> ticksOf_;
  struct {
    LengthTexts texts;
    int64_t ticks = 0;
  } recent_;  // runs of notes share their lengths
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

void clsTrack::frameCalc(Conversion& conv) {
  FramePass pass(conv);
  for (auto& e : colNote) pass.Visit(*e);
  for (size_t k = 0; k < colNote.size(); ++k) {
    clsNote& e = *colNote[k];
    SetMeasures(e);
    // A loop's bar-line status moves behind its close, and behind each of several closes in a row.
    if (k > 0 && e.str == "]") {
      e.MeasEnd = colNote[k - 1]->MeasEnd;
      colNote[k - 1]->MeasEnd = 0;
    }
  }
}

}  // namespace vivivav
