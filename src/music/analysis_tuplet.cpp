// Tuplets: the notes between "{" and "}" share the length written after the "}".
#include <limits>
#include <vector>

#include "app/conversion.h"
#include "music/analysis.h"
#include "music/length.h"

namespace vivivav {

namespace {

constexpr ptrdiff_t kNone = -1;

// The events as the user wrote them, to name a tuplet in a message.
std::string WrittenText(const NoteList& events, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i <= to && i < events.size(); ++i) {
    const clsNote& e = *events[i];
    s += e.Note.empty() ? e.str + e.Val1 + e.Length : e.Note + e.Length;
  }
  return s;
}

struct Brackets {
  std::vector<ptrdiff_t> closeOf;  // for a "{": its "}", or kNone
  std::vector<bool> nested;        // for a closed "{": inside another closed pair or holding one
};

Brackets PairBrackets(const NoteList& events) {
  const size_t n = events.size();
  Brackets b{std::vector<ptrdiff_t>(n, kNone), std::vector<bool>(n, false)};
  std::vector<size_t> open;
  for (size_t i = 0; i < n; ++i) {
    if (events[i]->str == "{")
      open.push_back(i);
    else if (events[i]->str == "}" && !open.empty()) {
      b.closeOf[open.back()] = static_cast<ptrdiff_t>(i);
      open.pop_back();
    }
  }
  // Nesting among closed pairs only: an unclosed "{" encloses nothing.
  std::vector<size_t> enclosing;
  for (size_t i = 0; i < n; ++i) {
    if (!enclosing.empty() && static_cast<ptrdiff_t>(i) == b.closeOf[enclosing.back()]) enclosing.pop_back();
    if (b.closeOf[i] == kNone) continue;
    if (!enclosing.empty()) b.nested[enclosing.back()] = b.nested[i] = true;
    enclosing.push_back(i);
  }
  return b;
}

// Gives the members their share; false when the tuplet must stay as written.
bool ShareOut(Conversion& conv, NoteList& events, size_t open, size_t close) {
  int64_t count = 0;
  for (size_t i = open + 1; i < close; ++i) count += events[i]->IsNote() ? 1 : 0;
  if (count == 0) return true;
  const std::string whole = events[close]->OutLen();
  if (count > std::numeric_limits<int16_t>::max() || !TupletShare(static_cast<int16_t>(count), whole)) {
    conv.AddError("連符の長さを割り切れません: " + whole);
    return false;
  }
  for (size_t i = open + 1; i < close; ++i)
    if (events[i]->IsNote()) events[i]->MultLen(static_cast<int16_t>(count), whole);
  return true;
}

}  // namespace

void ResolveTuplets(Conversion& conv, NoteList& events) {
  Brackets b = PairBrackets(events);
  std::vector<bool> removed(events.size(), false);
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i]->str != "{") continue;
    const ptrdiff_t close = b.closeOf[i];
    if (close == kNone) {
      conv.AddError("連符が閉じていません: " + Utf8Prefix(WrittenText(events, i, events.size() - 1), 40));
      continue;
    }
    const size_t c = static_cast<size_t>(close);
    if (b.nested[i]) {
      conv.AddError("連符の入れ子には対応していません: " + WrittenText(events, i, c));
      i = c;  // the whole group stays as written
      continue;
    }
    if (ShareOut(conv, events, i, c)) removed[i] = removed[c] = true;
    i = c;
  }
  NoteList kept;
  kept.reserve(events.size());
  for (size_t i = 0; i < events.size(); ++i)
    if (!removed[i]) kept.push_back(std::move(events[i]));
  events = std::move(kept);
}

}  // namespace vivivav
