#include "source/macros.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <vector>

#include "core/conversion.h"
#include "music/command_table.h"

namespace vivivav {

namespace {

bool IsUpper(const std::string& c) { return c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z'; }
bool IsLower(const std::string& c) { return c.size() == 1 && c[0] >= 'a' && c[0] <= 'z'; }

void ReadNamedMacro(Conversion& conv, const std::string& line) {
  TextList pieces = SplitToList(line, " ");
  clsMacro macro;
  macro.str = pieces.empty() ? line : pieces.front();
  for (size_t i = 1; i < pieces.size(); ++i) macro.MacroText += pieces[i] + " ";
  // The text is the line after the name and one blank, as written.
  macro.source = static_cast<uint32_t>(conv.hereLine);
  macro.column = conv.hereColumn + CodePoints(macro.str) + 1;
  conv.NamedMacros.push_back(std::move(macro));
}

size_t CountOf(std::string_view text, std::string_view search) {
  size_t n = 0;
  if (search.empty()) return 0;
  for (size_t pos = text.find(search); pos != std::string_view::npos; pos = text.find(search, pos + search.size())) ++n;
  return n;
}

// The size a text of `size` bytes has once its `count` occurrences of `search` are replaced.
size_t ReplacedSize(size_t size, size_t count, std::string_view search, std::string_view replacement) {
  return size - count * search.size() + count * replacement.size();
}

void ReportTooLong(Conversion& conv, const std::string& text) {
  std::string head = Utf8Prefix(text, 40);
  if (head.size() < text.size()) head += "...";
  conv.Report(MessageId::MacroTooLong, {Dec(kMaxExpandedLine), head});
}

constexpr size_t kGuardCount = std::tuple_size_v<std::remove_cvref_t<decltype(MacroGuardTokens)>>;

// The pieces of a line are taken left to right, so what comes next in the text is only ever
// looked for further on: every split is answered without rescanning the line.

// The next occurrence of each guard token, looked for when a split first asks for it.
class GuardTokens {
 public:
  explicit GuardTokens(std::string_view text) : text_(text) { next_.fill(kNotYet); }
  // The first token in list order that lies wholly inside [begin, end), and where.
  bool Find(size_t begin, size_t end, size_t& token, size_t& at) {
    for (size_t t = 0; t < kGuardCount; ++t) {
      if (next_[t] == kNotYet || next_[t] < begin) next_[t] = text_.find(MacroGuardTokens[t], begin);
      if (next_[t] != std::string_view::npos && next_[t] + MacroGuardTokens[t].size() <= end) {
        token = t;
        at = next_[t];
        return true;
      }
    }
    return false;
  }

 private:
  static constexpr size_t kNotYet = std::string_view::npos - 1;
  std::string_view text_;
  std::array<size_t, kGuardCount> next_;
};

// The next letter that has a macro.
class MacroLettersAhead {
 public:
  MacroLettersAhead(const MacroLookup& lookup, std::string_view text) : lookup_(lookup), text_(text) { Scan(0); }
  bool Within(size_t begin, size_t end) {
    if (next_ < begin) Scan(begin);
    return next_ < end;
  }

 private:
  void Scan(size_t from) {
    next_ = from;
    while (next_ < text_.size() && !lookup_.IsMacroLetter(text_[next_])) ++next_;
  }
  const MacroLookup& lookup_;
  std::string_view text_;
  size_t next_ = 0;
};

// A stretch of text free of guard tokens, expanded letter by letter from A to Z. False when the
// result would pass the size limit (counting what the line has produced so far).
bool ExpandLetters(const Conversion& conv, const MacroLookup& lookup, std::string_view piece, size_t already,
                   std::string& out) {
  if (!lookup.HasMacroLetter(piece)) {
    // Nothing changes the piece, so every defined letter checks the same size.
    if (lookup.letterCount > 0 && already + piece.size() > kMaxExpandedLine) return false;
    out += piece;
    return true;
  }
  std::string text(piece);
  for (size_t i = 0; i < lookup.letterCount; ++i) {
    const char& c = lookup.letters[i];
    const std::string& macro = conv.session.LetterMacros[c - 'A'];
    std::string_view letter(&c, 1);
    const size_t count = CountOf(text, letter);
    if (already + ReplacedSize(text.size(), count, letter, macro) > kMaxExpandedLine) return false;
    if (count > 0) text = ReplaceAll(text, letter, macro);
  }
  out += text;
  return true;
}

void DefineLetterMacro(Conversion& conv, char letter, const std::string& line) {
  const std::string rest = Utf8From(line, 3);
  const size_t lead = std::min(rest.find_first_not_of(' '), rest.size());
  conv.session.LetterMacros[letter - 'A'] = TrimBlanks(rest);
  // The text starts after the blanks that follow "$X".
  conv.session.LetterMacroPlaces[letter - 'A'] =
      conv.sources->Place(conv.hereLine, conv.hereColumn + 2 + static_cast<uint32_t>(lead));
}

// Every occurrence of `search`, left to right, replaced by `text` whose bytes come from `origins`;
// each occurrence is a use of `macro`.
void TracedReplaceAll(TracedLine& line, std::string_view search, std::string_view text,
                      const std::vector<ByteOrigin>& origins, const std::string& macro) {
  size_t pos = search.empty() ? std::string::npos : line.text.find(search);
  if (pos == std::string::npos) return;
  TracedLine out;
  out.uses = std::move(line.uses);
  size_t from = 0;
  for (; pos != std::string::npos; pos = line.text.find(search, from)) {
    out.text.append(line.text, from, pos - from);
    out.origin.insert(out.origin.end(), line.origin.begin() + static_cast<std::ptrdiff_t>(from),
                      line.origin.begin() + static_cast<std::ptrdiff_t>(pos));
    out.uses.push_back({line.origin[pos], macro});
    const auto use = static_cast<uint32_t>(out.uses.size());
    out.text += text;
    for (ByteOrigin o : origins) {
      o.use = use;
      out.origin.push_back(o);
    }
    from = pos + search.size();
  }
  out.text.append(line.text, from);
  out.origin.insert(out.origin.end(), line.origin.begin() + static_cast<std::ptrdiff_t>(from), line.origin.end());
  line = std::move(out);
}

}  // namespace

std::vector<ByteOrigin> TextOrigins(std::string_view text, uint32_t source, uint32_t column) {
  std::vector<ByteOrigin> origins(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    origins[i] = {source, column, 0};
    if (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80) ++column;
  }
  return origins;
}

void TraceNamedMacros(const Conversion& conv, TracedLine& line) {
  const TracedLine before = line;
  for (const auto& macro : conv.NamedMacros) {
    const size_t count = CountOf(line.text, macro.str);
    // Too long a result leaves the line as it was, as the expansion does.
    if (ReplacedSize(line.text.size(), count, macro.str, macro.MacroText) > kMaxExpandedLine) {
      line = before;
      return;
    }
    if (count > 0)
      TracedReplaceAll(line, macro.str, macro.MacroText, TextOrigins(macro.MacroText, macro.source, macro.column),
                       macro.str);
  }
}

void TraceLetterMacros(const Conversion& conv, const MacroLookup& lookup, TracedLine& line) {
  if (line.text.empty() || !lookup.HasMacroLetter(line.text)) return;
  GuardTokens guards(line.text);
  struct Piece {
    size_t begin, end;
    bool keep;
  };
  std::vector<Piece> todo{{0, line.text.size(), false}};
  TracedLine out;
  out.uses = line.uses;
  // A piece's own uses follow those of the pieces before it in `out`, so their numbers move on
  // by as many, in the bytes and in the uses they came through alike.
  const auto append = [&](const TracedLine& part) {
    const auto shift = static_cast<uint32_t>(out.uses.size() - line.uses.size());
    const auto moved = [&](uint32_t use) { return use > line.uses.size() ? use + shift : use; };
    out.text += part.text;
    for (ByteOrigin o : part.origin) {
      o.use = moved(o.use);
      out.origin.push_back(o);
    }
    for (size_t u = line.uses.size(); u < part.uses.size(); ++u) {
      MacroUse use = part.uses[u];
      use.at.use = moved(use.at.use);
      out.uses.push_back(std::move(use));
    }
  };
  while (!todo.empty()) {
    const Piece p = todo.back();
    todo.pop_back();
    size_t token, at;
    if (!p.keep && p.begin < p.end && guards.Find(p.begin, p.end, token, at)) {
      const size_t after = at + MacroGuardTokens[token].size();
      todo.push_back({after, p.end, false});
      todo.push_back({at, after, true});
      todo.push_back({p.begin, at, false});
      continue;
    }
    TracedLine part;
    part.text = line.text.substr(p.begin, p.end - p.begin);
    part.origin.assign(line.origin.begin() + static_cast<std::ptrdiff_t>(p.begin),
                       line.origin.begin() + static_cast<std::ptrdiff_t>(p.end));
    part.uses = line.uses;
    for (size_t i = 0; i < lookup.letterCount && !p.keep; ++i) {
      const char c = lookup.letters[i];
      const std::string& macro = conv.session.LetterMacros[c - 'A'];
      if (out.text.size() +
              ReplacedSize(part.text.size(), CountOf(part.text, std::string_view(&c, 1)), std::string_view(&c, 1),
                           macro) +
              (line.text.size() - p.end) >
          kMaxExpandedLine)
        return;  // too long: the line stays as it was
      TracedReplaceAll(part, std::string_view(&c, 1), macro,
                       TextOrigins(macro, kLetterMacroLine + static_cast<uint32_t>(c - 'A'), 1),
                       "$" + std::string(1, c));
    }
    append(part);
  }
  line = std::move(out);
}

MacroLookup::MacroLookup(const Conversion& conv) {
  for (char c = 'A'; c <= 'Z'; ++c) {
    if (conv.session.LetterMacros[c - 'A'].empty()) continue;
    letters[letterCount++] = c;
    letterMask |= 1u << (c - 'A');
  }
  for (const std::string_view token : MacroGuardTokens)
    for (const char c : token) guardsHoldMacroLetter = guardsHoldMacroLetter || IsMacroLetter(c);
  anyNamedMacro = !conv.NamedMacros.empty();
  namesStartWithDollar = std::all_of(conv.NamedMacros.begin(), conv.NamedMacros.end(),
                                     [](const clsMacro& m) { return StartsWith(m.str, "$"); });
}

bool MacroLookup::IsMacroLetter(char c) const {
  const auto k = static_cast<unsigned>(static_cast<unsigned char>(c)) - 'A';
  return k < 26 && (letterMask >> k & 1) != 0;
}

bool MacroLookup::HasMacroLetter(std::string_view text) const {
  // Songs define few letters, each looked for on its own; many are checked character by character.
  if (letterCount > 4) return std::any_of(text.begin(), text.end(), [&](char c) { return IsMacroLetter(c); });
  return std::any_of(letters.begin(), letters.begin() + static_cast<std::ptrdiff_t>(letterCount),
                     [&](char c) { return text.find(c) != std::string_view::npos; });
}

bool MacroLookup::MayChange(std::string_view line) const {
  if (line.size() > kMaxExpandedLine || HasMacroLetter(line)) return true;
  return anyNamedMacro && (!namesStartWithDollar || line.find('$') != std::string_view::npos);
}

void ReadMacroLine(Conversion& conv, const std::string& line) {
  if (Utf8CharAt(line, 3) == " ") {
    std::string c = Utf8CharAt(line, 2);
    if (IsUpper(c)) {
      if (c == "L" || c == "D" || c == "K")
        conv.Report(MessageId::LetterMacroReserved);
      else
        DefineLetterMacro(conv, c[0], line);
      return;
    }
    if (!IsLower(c)) return;
  }
  ReadNamedMacro(conv, line);
}

std::string MacroNameOf(const std::string& line) {
  if (Utf8CharAt(line, 3) == " ") {
    std::string c = Utf8CharAt(line, 2);
    if (IsUpper(c)) return c == "L" || c == "D" || c == "K" ? "" : c;
    if (!IsLower(c)) return {};
  }
  TextList pieces = SplitToList(line, " ");
  return pieces.empty() ? line : pieces.front();
}

std::string ExpandNamedMacros(Conversion& conv, const std::string& text) {
  std::string result = text;
  ExpandNamedMacrosIn(conv, MacroLookup(conv), result);
  return result;
}

void ExpandNamedMacrosIn(Conversion& conv, const MacroLookup& lookup, std::string& text) {
  // The names of "$" lines start with "$": a text without one is left as it is by all of them.
  if (lookup.namesStartWithDollar && text.find('$') == std::string::npos) {
    if (lookup.anyNamedMacro && text.size() > kMaxExpandedLine) ReportTooLong(conv, text);
    return;
  }
  std::string result;  // the text so far once a macro has occurred in it
  bool replaced = false;
  for (const auto& macro : conv.NamedMacros) {
    const std::string& current = replaced ? result : text;
    const size_t count = CountOf(current, macro.str);
    if (ReplacedSize(current.size(), count, macro.str, macro.MacroText) > kMaxExpandedLine) {
      ReportTooLong(conv, text);
      return;
    }
    if (count == 0) continue;
    result = ReplaceAll(current, macro.str, macro.MacroText);
    replaced = true;
  }
  if (replaced) text = std::move(result);
}

std::string ExpandLetterMacros(Conversion& conv, const std::string& text) {
  std::string result = text;
  ExpandLetterMacrosIn(conv, MacroLookup(conv), result);
  return result;
}

void ExpandLetterMacrosIn(Conversion& conv, const MacroLookup& lookup, std::string& text) {
  if (text.empty()) return;
  const bool anyLetter = lookup.HasMacroLetter(text);
  if (text.size() <= kMaxExpandedLine && !anyLetter) return;  // most lines
  if (anyLetter && !lookup.guardsHoldMacroLetter) {
    // The guard tokens hold no letter to expand, so the line expands whole as its pieces would
    // one by one. Expansion only grows a text, and the last piece with a letter is checked with
    // everything else, so the whole is too long just when a piece would be found so.
    std::string out;
    if (!ExpandLetters(conv, lookup, text, 0, out)) {
      ReportTooLong(conv, text);
      return;
    }
    text = std::move(out);
    return;
  }
  GuardTokens guards(text);
  MacroLettersAhead letters(lookup, text);
  // Pieces still to do, last first: a range of the text to expand, or a guard token to keep.
  struct Piece {
    size_t begin, end;
    bool keep;
  };
  std::vector<Piece> todo;
  todo.reserve(16);
  todo.push_back({0, text.size(), false});
  std::string out;
  out.reserve(text.size() + 64);  // macros mostly add a few notes
  while (!todo.empty()) {
    Piece p = todo.back();
    todo.pop_back();
    if (p.keep || p.begin == p.end) {
      out.append(text, p.begin, p.end - p.begin);
      continue;
    }
    // A piece without a macro letter comes out as it is, whatever its guard tokens; every size
    // check inside it would see what is made so far and the rest of the text as it stands.
    if (!letters.Within(p.begin, p.end) && out.size() + (text.size() - p.begin) <= kMaxExpandedLine) {
      out.append(text, p.begin, p.end - p.begin);
      continue;
    }
    size_t token, at;
    if (guards.Find(p.begin, p.end, token, at)) {
      size_t after = at + MacroGuardTokens[token].size();
      todo.push_back({after, p.end, false});
      todo.push_back({at, after, true});
      todo.push_back({p.begin, at, false});
      continue;
    }
    const std::string_view piece = std::string_view(text).substr(p.begin, p.end - p.begin);
    if (!ExpandLetters(conv, lookup, piece, out.size() + (text.size() - p.end), out)) {
      ReportTooLong(conv, text);
      return;
    }
  }
  text = std::move(out);
}

}  // namespace vivivav
