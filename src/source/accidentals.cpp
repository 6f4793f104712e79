#include "source/accidentals.h"

#include <algorithm>
#include <string_view>

#include "core/common.h"

namespace vivivav {

namespace {

constexpr char kLetters[] = "cdefgab";

char Upper(char n) { return static_cast<char>(n - 'a' + 'A'); }
bool IsSign(char c) { return c == '+' || c == '-'; }

// Every marker of a letter starts with "@_" and the letter in either case.
bool HasMarkerOf(std::string_view text, char n) {
  for (size_t pos = text.find("@_"); pos != std::string_view::npos; pos = text.find("@_", pos + 2))
    if (pos + 2 < text.size() && (text[pos + 2] == n || text[pos + 2] == Upper(n))) return true;
  return false;
}

// The sign the markers of one letter leave: later rows of the table win over earlier ones.
void UpdateMemory(std::string_view text, char n, char& sign) {
  const char N = Upper(n);
  const struct { char letter, sign; } rows[] = {{N, 0}, {n, 0}, {N, '+'}, {n, '+'}, {N, '-'}, {n, '-'}};
  for (const auto& row : rows) {
    const char marker[] = {'@', '_', row.letter, row.sign};
    if (Contains(text, std::string_view(marker, row.sign ? 4 : 3))) sign = row.sign;
  }
}

void RemoveMarkers(std::string& text, char n) {
  const char N = Upper(n);
  const struct { char letter, sign; } markers[] = {{N, '+'}, {n, '+'}, {N, '-'}, {n, '-'}, {N, 0}, {n, 0}};
  for (const auto& m : markers) {
    const char marker[] = {'@', '_', m.letter, m.sign};
    ReplaceAllIn(text, std::string_view(marker, m.sign ? 4 : 3), "");
  }
}

// Signs are few in a line, so they are looked for one at a time.
bool HasSignPair(std::string_view text) {
  for (const char sign : {'+', '-'})
    for (size_t at = text.find(sign); at != std::string_view::npos; at = text.find(sign, at + 1))
      if (at + 1 < text.size() && IsSign(text[at + 1])) return true;
  return false;
}

// "++", "--", "+-" and "-+" each replaced once over a run of signs, in that order; gives the
// run's new end. The replacements only shorten a run.
char* CollapseRun(char* begin, char* end) {
  const size_t size = static_cast<size_t>(end - begin);
  if (size < 2) return end;
  if (size == 2) {  // every pair becomes its second sign
    begin[0] = begin[1];
    return begin + 1;
  }
  std::string run(begin, end);
  for (const auto& [twice, once] : {std::pair{"++", "+"}, {"--", "-"}, {"+-", "-"}, {"-+", "+"}})
    ReplaceAllIn(run, twice, once);
  return std::copy(run.begin(), run.end(), begin);
}

// What the rewriting does with each byte: nothing (0), write a sign after it ('+' or '-'), or
// take it in a run of signs to collapse (kCollapse).
using SignActions = std::array<char, 256>;
constexpr char kCollapse = 1;

SignActions NoActions() { return SignActions{}; }

void CollapseTextSigns(SignActions& actions) { actions['+'] = actions['-'] = kCollapse; }

// Writes into `out` the sign of `actions[c]` after every such letter c, except that a "%" right
// after the letter cancels the sign for that one note and is dropped. A letter's rewriting
// changes only what follows that letter, so the letters never see one another's results and one
// pass does what a replacement per letter would.
//
// The signs marked kCollapse are collapsed in the same pass, as the four replacements of "++",
// "--", "+-" and "-+" over the whole result would: their pairs lie inside runs of signs, which
// they shorten but never join or empty, so each run is done alone. A run is a stretch of signs
// of the text, with the sign written for the letter just before it, if any.
//
// `out` is a room kept from line to line, so that a line costs no memory of its own here.
std::string_view RewriteSigns(std::string_view in, const SignActions& actions, std::string& out) {
  if (out.size() < 2 * in.size()) out.resize(2 * in.size());  // at most one sign after each character
  char* const begin = out.data();
  char* o = begin;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    const char action = actions[static_cast<unsigned char>(c)];
    if (action == 0) {
      *o++ = c;
    } else if (action != kCollapse) {
      *o++ = c;
      if (i + 1 < in.size() && in[i + 1] == '%')
        ++i;
      else
        *o++ = action;
    } else {
      char* run = o > begin && IsSign(o[-1]) ? o - 1 : o;
      size_t end = i;
      while (end < in.size() && IsSign(in[end])) *o++ = in[end++];
      o = CollapseRun(run, o);
      i = end - 1;
    }
  }
  return {begin, static_cast<size_t>(o - begin)};
}

// Letter by letter, the markers are read and removed and then the sign is written. Writing a
// sign makes and changes no marker, so the writes wait for the next letter whose markers are
// removed (which joins their neighbours, and that a written sign can change) and then go in one
// pass; the last one also collapses the doubled signs.
std::string_view RewriteWithMarkers(AccidentalMemory& memory, std::string text, std::string& room) {
  SignActions pending = NoActions();
  bool anyPending = false;
  for (size_t i = 0; i < 7; ++i) {
    const char n = kLetters[i];
    if (HasMarkerOf(text, n)) {
      if (anyPending) {
        text = RewriteSigns(text, pending, room);
        pending = NoActions();
        anyPending = false;
      }
      UpdateMemory(text, n, memory.sign[i]);
      RemoveMarkers(text, n);
    }
    if (memory.sign[i]) {
      pending[static_cast<unsigned char>(n)] = memory.sign[i];
      anyPending = true;
    }
  }
  if (!anyPending && !HasSignPair(text)) {
    room.swap(text);
    return room;
  }
  CollapseTextSigns(pending);
  return RewriteSigns(text, pending, room);
}

}  // namespace

std::string_view RewriteAccidentals(AccidentalMemory& memory, std::string_view line, std::string& room) {
  if (line.find("@_") != std::string_view::npos) return RewriteWithMarkers(memory, std::string(line), room);
  // Most lines hold no marker, and the rewriting never makes one: every letter in one pass.
  SignActions actions = NoActions();
  bool anySign = false;
  for (size_t i = 0; i < 7; ++i) {
    actions[static_cast<unsigned char>(kLetters[i])] = memory.sign[i];
    anySign = anySign || memory.sign[i];
  }
  if (!anySign && !HasSignPair(line)) return line;
  CollapseTextSigns(actions);
  return RewriteSigns(line, actions, room);
}

std::string RewriteAccidentals(AccidentalMemory& memory, std::string_view line) {
  std::string room;
  return std::string(RewriteAccidentals(memory, line, room));
}

}  // namespace vivivav
