// Tuplets: the notes between "{" and "}" share the length written after the "}".
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "core/conversion.h"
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

bool IsOpen(const clsNote& e) { return e.str.size() == 1 && e.str[0] == '{'; }

// The brackets of a track, few among its events, paired among themselves.
struct Brackets {
  std::vector<size_t> at;          // event positions of the "{" and "}"
  std::vector<ptrdiff_t> closeOf;  // for a "{": the bracket that closes it, or kNone
  std::vector<bool> nested;        // for a closed "{": inside another closed pair or holding one
};

Brackets PairBrackets(const NoteList& events, const std::vector<size_t>& brackets) {
  Brackets b;
  b.at = brackets;
  const size_t n = b.at.size();
  b.closeOf.assign(n, kNone);
  b.nested.assign(n, false);
  std::vector<size_t> open;
  for (size_t k = 0; k < n; ++k) {
    if (IsOpen(*events[b.at[k]]))
      open.push_back(k);
    else if (!open.empty()) {
      b.closeOf[open.back()] = static_cast<ptrdiff_t>(k);
      open.pop_back();
    }
  }
  // Nesting among closed pairs only: an unclosed "{" encloses nothing.
  std::vector<size_t> enclosing;
  for (size_t k = 0; k < n; ++k) {
    if (!enclosing.empty() && static_cast<ptrdiff_t>(k) == b.closeOf[enclosing.back()]) enclosing.pop_back();
    if (b.closeOf[k] == kNone) continue;
    if (!enclosing.empty()) b.nested[enclosing.back()] = b.nested[k] = true;
    enclosing.push_back(k);
  }
  return b;
}

// A member's length once shared out, and whether it is defined (see TupletSpan).
struct Share {
  std::optional<SharedText> text;
  int8_t defined = -1;
};

// The shares already worked out in this track: the same tuplet is written again and again.
class Shares {
 public:
  const Share& Of(int16_t count, const std::string& whole) {
    auto [it, added] = known_.try_emplace({count, whole});
    if (added) {
      if (auto share = TupletShare(count, whole)) {
        it->second.text = SharedText(*share);
        // A note's own length decides unless it is empty or added to the default.
        if (!share->empty() && share->front() != '^' && share->front() != '.')
          it->second.defined = IsDefinedLength(*share) ? 1 : 0;
      }
    }
    return it->second;
  }

 private:
  std::map<std::pair<int16_t, std::string>, Share> known_;
};

// Gives the members their share; false when the tuplet must stay as written.
bool ShareOut(Conversion& conv, Shares& shares, NoteList& events, TupletSpan& tuplet) {
  int64_t count = 0;
  for (size_t i = tuplet.open + 1; i < tuplet.close; ++i) count += events[i]->IsNote() ? 1 : 0;
  if (count == 0) return true;
  const std::string whole = events[tuplet.close]->OutLen();
  const Share* share = nullptr;
  if (count <= std::numeric_limits<int16_t>::max()) share = &shares.Of(static_cast<int16_t>(count), whole);
  if (!share || !share->text) {
    conv.ReportAt(MessageId::TupletNotDivisible, {whole}, *events[tuplet.open]);
    return false;
  }
  for (size_t i = tuplet.open + 1; i < tuplet.close; ++i)
    if (events[i]->IsNote()) events[i]->Length = *share->text;
  tuplet.membersDefined = share->defined;
  return true;
}

}  // namespace

std::vector<TupletSpan> ResolveTuplets(Conversion& conv, NoteList& events, const std::vector<size_t>& brackets) {
  const Brackets b = PairBrackets(events, brackets);
  std::vector<TupletSpan> resolved;
  Shares shares;
  size_t from = 0;  // brackets before this event belong to a group already dealt with
  for (size_t k = 0; k < b.at.size(); ++k) {
    const size_t i = b.at[k];
    if (i < from || !IsOpen(*events[i])) continue;
    const ptrdiff_t close = b.closeOf[k];
    if (close == kNone) {
      conv.ReportAt(MessageId::TupletNotClosed, {Utf8Prefix(WrittenText(events, i, events.size() - 1), 40)},
                    *events[i]);
      continue;
    }
    const size_t c = b.at[static_cast<size_t>(close)];
    from = c + 1;
    if (b.nested[k]) {
      conv.ReportAt(MessageId::TupletNested, {WrittenText(events, i, c)}, *events[i]);
      continue;  // the whole group stays as written
    }
    TupletSpan tuplet{i, c};
    if (ShareOut(conv, shares, events, tuplet)) resolved.push_back(tuplet);
  }
  return resolved;
}

}  // namespace vivivav
