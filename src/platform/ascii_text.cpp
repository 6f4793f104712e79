#include "platform/ascii_text.h"

#include <cstring>
#include <functional>

namespace vivivav {

namespace {

// Writes `text` with every `search` (not empty, found first at `found`) replaced into `out`,
// which has room for the result. `out` may be the text itself when the result is not longer:
// the writer then stays behind the reader.
char* WriteReplaced(std::string_view text, std::string_view search, std::string_view replacement, size_t found,
                    char* out) {
  auto put = [&out](const char* from, size_t n) {
    if (n != 0 && out != from) std::memmove(out, from, n);
    out += n;
  };
  // A single character is looked for as such, without comparing what was found again.
  auto next = [&](size_t from) { return search.size() == 1 ? text.find(search[0], from) : text.find(search, from); };
  size_t pos = 0;
  while (found != std::string_view::npos) {
    put(text.data() + pos, found - pos);
    put(replacement.data(), replacement.size());
    pos = found + search.size();
    found = next(pos);
  }
  put(text.data() + pos, text.size() - pos);
  return out;
}

bool PointsInto(std::string_view part, std::string_view text) {
  return std::less_equal<const char*>()(text.data(), part.data()) &&
         std::less<const char*>()(part.data(), text.data() + text.size());
}

size_t Occurrences(std::string_view text, std::string_view search, size_t found) {
  size_t n = 0;
  for (; found != std::string_view::npos; found = text.find(search, found + search.size())) ++n;
  return n;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view search, std::string_view replacement) {
  const size_t found = search.empty() ? std::string_view::npos : text.find(search);
  if (found == std::string_view::npos) return std::string(text);
  // The result is sized once: at most the text when it shrinks, exactly counted when it grows.
  std::string result;
  if (replacement.size() <= search.size())
    result.resize(text.size());
  else
    result.resize(text.size() + Occurrences(text, search, found) * (replacement.size() - search.size()));
  char* end = WriteReplaced(text, search, replacement, found, result.data());
  result.resize(static_cast<size_t>(end - result.data()));
  return result;
}

void ReplaceAllIn(std::string& text, std::string_view search, std::string_view replacement) {
  const size_t found = search.empty() ? std::string::npos : text.find(search);
  if (found == std::string::npos) return;
  if (replacement.size() > search.size()) {
    text = ReplaceAll(text, search, replacement);
    return;
  }
  // Shrinking or keeping the size, the writer never overtakes the reader: work in place, unless
  // the pieces searched for or written are part of the text, which the writing overwrites.
  const std::string_view view(text);
  if (PointsInto(search, view) || PointsInto(replacement, view)) {
    text = ReplaceAll(text, search, replacement);
    return;
  }
  char* end = WriteReplaced(view, search, replacement, found, text.data());
  text.resize(static_cast<size_t>(end - text.data()));
}

std::string ToUpperAscii(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string ToLowerAscii(std::string_view text) {
  std::string r(text);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

}  // namespace vivivav
