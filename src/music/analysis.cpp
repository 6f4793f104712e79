#include "music/analysis.h"

#include <array>
#include <cctype>

#include "app/conversion.h"
#include "music/analysis_index.h"
#include "music/command_table.h"
#include "music/length.h"

namespace vivivav {

namespace {

// Whether an argument goes on with `ch`. A "$" or "x" marks a hexadecimal number (and is taken
// only first); a sign is taken only first; lengths also take "%", "^" and ".".
bool TakesOneArgumentChar(char ch, bool first, bool& hex, int lengthMode) {
  if (ch >= '0' && ch <= '9') return true;
  if (ch == '+' || ch == '-') return first;
  if (ch == '$' || ch == 'x') {
    hex = true;
    return first;
  }
  if (ch == '%' || ch == '^' || ch == '.') return lengthMode == 1;
  return ch >= 'a' && ch <= 'f' && hex;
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

// The argument after a command ending at `i`, read up to `end`.
ArgumentSpans OneArgumentSpans(std::string_view t, size_t i, size_t end, int lengthMode) {
  ArgumentSpans s;
  s.firstFrom = i;
  bool hex = false;
  while (i < end && TakesOneArgumentChar(t[i], i == s.firstFrom, hex, lengthMode)) ++i;
  s.firstTo = s.secondFrom = s.secondTo = s.end = i;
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

// The command of each row as the events hold it, made once.
const SharedText& RowText(size_t row) {
  static const auto texts = [] {
    std::array<SharedText, CommandTable.size()> t;
    for (size_t r = 0; r < t.size(); ++r) t[r] = CommandTable[r].sString;
    return t;
  }();
  return texts[row];
}

bool IsLengthCommandWithoutNote(std::string_view c) { return c == "}" || c == ")" || c == "POR" || c == "TRL"; }

// One step of the cutting: a piece still to cut, or the command found at a split, to be applied
// once the piece before it has been cut.
struct Task {
  bool apply = false;
  size_t lo = 0, hi = 0;  // the piece, or for a command the place where it starts
  size_t row = 0;         // first row that may occur in the piece, or the command to apply
  ArgumentSpans args;     // of a command
};

class Cutter {
 public:
  Cutter(Conversion& conv, clsTrack& track, std::string_view text)
      : conv_(conv), track_(track), text_(text), index_(text) {}

  // The events in the order of the recursive definition: head, the command, tail.
  NoteList Run() {
    stack_.push_back(Task{false, 0, text_.size(), 0, {}});
    while (!stack_.empty()) {
      const Task task = stack_.back();
      stack_.pop_back();
      if (task.apply)
        Apply(task);
      else
        Split(task);
    }
    return std::move(events_);
  }

 private:
  void Split(const Task& task) {
    if (task.lo >= task.hi) return;
    auto hit = index_.FirstRow(task.row, task.lo, task.hi);
    if (!hit) {
      clsNote e;
      e.Init(track_);
      e.str = text_.substr(task.lo, task.hi - task.lo);
      KeepEvent(events_, std::move(e));
      return;
    }
    const clsConst& row = CommandTable[hit->row];
    const size_t after = hit->pos + row.sString.size();
    Task apply{true, hit->pos, hit->pos, hit->row, {}};
    if (row.sType == "0")
      apply.args = OneArgumentSpans(text_, after, after, 0);
    else if (row.sType == "2")
      apply.args = TwoArgumentSpans(text_, hit->pos, row.sString.size(), task.hi);
    else
      apply.args = OneArgumentSpans(text_, after, task.hi, row.sType == "1_2" ? 1 : 0);
    const size_t tail = apply.args.end;
    // Rows before this one occur nowhere in the piece, and this one not before its first place.
    stack_.push_back(Task{false, tail, task.hi, hit->row, {}});
    stack_.push_back(apply);
    stack_.push_back(Task{false, task.lo, hit->pos, hit->row + 1, {}});
  }

  void Apply(const Task& task) {
    const clsConst& row = CommandTable[task.row];
    const std::string_view c = row.sString;
    const SharedText& command = RowText(task.row);
    const ArgumentSpans& at = task.args;
    clsNote e;
    if (row.sType == "2") {
      e.Init(track_);
      if (c == "n" || c == "@n") {
        e.Note = command + Span(text_, at.firstFrom, at.firstTo) + (at.secondFrom == at.secondTo ? "" : ",");
        e.Length = text_.substr(at.secondFrom, at.secondTo - at.secondFrom);
      } else {
        const std::string_view whole = text_.substr(task.lo, at.end - task.lo);
        if (c == "@t") track_.Tempo = whole;
        e.str = whole;
      }
    } else {
      const std::string a = Span(text_, at.firstFrom, at.firstTo);
      if (c == "@" && a.empty()) return;  // a bare "@" is dropped
      ChangeTrackState(conv_, track_, c, a);
      e.Init(track_);
      if (row.sType == "0") {
        e.str = command;
      } else if (row.sType == "1") {
        e.str = command;
        e.Val1 = a;
      } else {
        (IsLengthCommandWithoutNote(c) ? e.str : e.Note) = command;
        e.Length = a;
      }
    }
    KeepEvent(events_, std::move(e));
  }

  Conversion& conv_;
  clsTrack& track_;
  std::string_view text_;
  CommandIndex index_;
  std::vector<Task> stack_;
  NoteList events_;
};

// Lengths whose note value rounds to nothing ("%0", "%400", "0.4") count as 0 ticks; say so.
void ReportUndefinedLengths(Conversion& conv, const NoteList& events) {
  for (const auto& e : events)
    if (e->IsNote() && !HasDefinedLength(*e)) conv.AddError("音長を計算できません: " + e->Note + e->OutLen());
}

void DropBeforeStartMarker(NoteList& events) {
  for (size_t k = events.size(); k-- > 0;) {
    if (events[k]->str == "?") {
      events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(k));
      return;
    }
  }
}

}  // namespace

void clsTrack::Analysis(Conversion& conv) {
  ResetState();
  std::string text;
  for (const auto& line : colOut) text += line;
  text = ReplaceAll(ReplaceAll(ReplaceAll(text, " ", ""), "\r\n", ""), "\t", "");
  preStr = text;
  NoteList events = AnalyseText(conv, *this, text);
  ResolveTuplets(conv, events);
  ReportUndefinedLengths(conv, events);
  DropBeforeStartMarker(events);
  colNote.insert(colNote.end(), events.begin(), events.end());
}

NoteList AnalyseText(Conversion& conv, clsTrack& track, std::string_view text) {
  return Cutter(conv, track, text).Run();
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

void KeepEvent(NoteList& list, const clsNote& event) {
  if (event.HasText()) AppendCopy(list, event);
}

// Copyto leaves the working fields (positions, LoopOut) of the copy fresh; a fresh event has
// them fresh already, so moving it gives the same record.
void KeepEvent(NoteList& list, clsNote&& event) {
  if (event.HasText()) list.push_back(std::make_shared<clsNote>(std::move(event)));
}

}  // namespace vivivav
