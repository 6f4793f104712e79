#include "source/accidentals.h"

#include "app/common.h"

namespace vivivav {

namespace {

// The sign the markers of one letter leave: later rows of the table win over earlier ones.
void UpdateMemory(const std::string& text, const std::string& n, const std::string& N, std::string& m) {
  const struct {
    std::string marker;
    const char* sign;
  } rows[] = {
      {"@_" + N, ""},        {"@_" + n, ""},        {"@_" + N + "+", "+"},
      {"@_" + n + "+", "+"}, {"@_" + N + "-", "-"}, {"@_" + n + "-", "-"},
  };
  for (const auto& row : rows)
    if (Contains(text, row.marker)) m = row.sign;
}

std::string RemoveMarkers(std::string text, const std::string& n, const std::string& N) {
  for (const std::string& marker : {"@_" + N + "+", "@_" + n + "+", "@_" + N + "-", "@_" + n + "-", "@_" + N, "@_" + n})
    ReplaceAllIn(text, marker, "");
  return text;
}

}  // namespace

std::string RewriteAccidentals(AccidentalMemory& memory, std::string text) {
  static const char kLetters[] = "cdefgab";
  // Most lines hold no marker, and the rewriting below never makes one.
  const bool markers = Contains(text, "@_");
  for (size_t i = 0; i < 7; ++i) {
    const std::string n(1, kLetters[i]);
    const std::string N(1, static_cast<char>(kLetters[i] - 'a' + 'A'));
    std::string& m = memory.m[i];
    if (markers) {
      UpdateMemory(text, n, N, m);
      text = RemoveMarkers(std::move(text), n, N);
    }
    if (m.empty()) continue;
    ReplaceAllIn(text, n, n + m);
    // "%" right after a note cancels the remembered sign for that one note.
    ReplaceAllIn(text, n + m + "%", n);
  }
  for (const auto& [twice, once] : {std::pair{"++", "+"}, {"--", "-"}, {"+-", "-"}, {"-+", "+"}})
    ReplaceAllIn(text, twice, once);
  return text;
}

}  // namespace vivivav
