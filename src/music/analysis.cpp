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

// The argument after a command ending at `i`, read up to `end`.
std::string ReadArgumentAt(std::string_view t, size_t i, size_t end, int lengthMode) {
  std::string a;
  bool hex = false;
  for (; i < end && TakesOneArgumentChar(t[i], a.empty(), hex, lengthMode); ++i) a += t[i];
  return a;
}

// The two values after a command at `p` of length `n`, read up to `end`; the "," goes to neither.
TwoArguments ReadTwoArgumentsAt(std::string_view t, size_t p, size_t n, size_t end) {
  TwoArguments r;
  bool first = true, hex = false, comma = false;
  size_t i = p + n;
  for (; i < end; ++i) {
    const char ch = t[i];
    if (static_cast<unsigned char>(ch) >= 0x80) break;
    const char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lc == ',') {
      if (comma) break;
      comma = true;
    } else if (TakesTwoArgumentsChar(lc, first, hex)) {
      (comma ? r.second : r.first) += ch;
    } else {
      break;
    }
    first = false;
  }
  r.whole = std::string(t.substr(p, i - p));
  return r;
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
  size_t lo = 0, hi = 0;  // the piece
  size_t row = 0;         // first row that may occur in the piece, or the command to apply
  TwoArguments args;      // kinds "1" and "1_2": args.first only
};

class Cutter {
 public:
  Cutter(Conversion& conv, clsTrack& track, std::string_view text)
      : conv_(conv), track_(track), text_(text), index_(text) {}

  // The events in the order of the recursive definition: head, the command, tail.
  NoteList Run() {
    stack_.push_back(Task{false, 0, text_.size(), 0, {}});
    while (!stack_.empty()) {
      Task task = std::move(stack_.back());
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
      e.str = std::string(text_.substr(task.lo, task.hi - task.lo));
      KeepEvent(events_, std::move(e));
      return;
    }
    const clsConst& row = CommandTable[hit->row];
    const size_t after = hit->pos + row.sString.size();
    Task apply{true, 0, 0, hit->row, {}};
    size_t tail;
    if (row.sType == "0") {
      tail = after;
    } else if (row.sType == "2") {
      apply.args = ReadTwoArgumentsAt(text_, hit->pos, row.sString.size(), task.hi);
      tail = hit->pos + apply.args.whole.size();
    } else {
      apply.args.first = ReadArgumentAt(text_, after, task.hi, row.sType == "1_2" ? 1 : 0);
      tail = after + apply.args.first.size();
    }
    // Rows before this one occur nowhere in the piece, and this one not before its first place.
    stack_.push_back(Task{false, tail, task.hi, hit->row, {}});
    stack_.push_back(std::move(apply));
    stack_.push_back(Task{false, task.lo, hit->pos, hit->row + 1, {}});
  }

  void Apply(const Task& task) {
    const clsConst& row = CommandTable[task.row];
    const std::string_view c = row.sString;
    const SharedText& command = RowText(task.row);
    clsNote e;
    if (row.sType == "2") {
      e.Init(track_);
      if (c == "n" || c == "@n") {
        e.Note = command + task.args.first + (task.args.second.empty() ? "" : ",");
        e.Length = task.args.second;
      } else {
        if (c == "@t") track_.Tempo = task.args.whole;
        e.str = task.args.whole;
      }
    } else {
      const std::string& a = task.args.first;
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
    if (e->IsNote() && !IsDefinedLength(e->OutLen())) conv.AddError("音長を計算できません: " + e->Note + e->OutLen());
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
  return ReadArgumentAt(text, p + command.size(), text.size(), lengthMode);
}

TwoArguments ReadTwoArguments(std::string_view text, std::string_view command) {
  size_t p = text.find(command);
  if (p == std::string_view::npos) return {};
  return ReadTwoArgumentsAt(text, p, command.size(), text.size());
}

void KeepEvent(NoteList& list, const clsNote& event) {
  if (!event.OutStr().empty()) AppendCopy(list, event);
}

// Copyto leaves the working fields (positions, LoopOut) of the copy fresh; a fresh event has
// them fresh already, so moving it gives the same record.
void KeepEvent(NoteList& list, clsNote&& event) {
  if (!event.OutStr().empty()) list.push_back(std::make_shared<clsNote>(std::move(event)));
}

}  // namespace vivivav
