// Key markers and the accidental memory of a track.
#include "source/accidentals.h"

#include <gtest/gtest.h>

#include <random>

#include "core/common.h"
#include "source/source_fixture.h"

namespace vivivav {
namespace {

using test::SourceFixture;
using Lines = TextList;

// Rewrites the lines one after another with one memory, as a track walk does.
Lines Rewrite(std::initializer_list<const char*> lines) {
  AccidentalMemory memory;
  Lines out;
  for (const char* line : lines) out.push_back(RewriteAccidentals(memory, line));
  return out;
}

TEST(RewriteAccidentals, Cases) {
  struct Case {
    std::initializer_list<const char*> in;
    Lines out;
  } cases[] = {
      {{"c++d--e+-f-+g"}, {"c+d-e-f+g"}},
      {{"@_f+", "fgf"}, {"", "f+gf+"}},
      {{"c d @_c+ c"}, {"c+ d  c+"}},
      {{"@_E-", "e f", "@_e e", "e"}, {"", "e- f", " e", "e"}},
      {{"@_c+ @_c- c"}, {"  c-"}},
      {{"@_c+", "c%8 c- c+ c"}, {"", "c8 c- c+ c+"}},
      {{"@_c-", "c%8 c+ c- c"}, {"", "c8 c+ c- c-"}},
      {{"c%8 d"}, {"c%8 d"}},
      {{"@_A+ @_b- a b c"}, {"  a+ b- c"}},
      {{"@_g"}, {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Rewrite(c.in), c.out) << *c.in.begin();
}

TEST(RewriteAccidentals, MemoryFollowsTheWalkAndStartsEmptyPerTrack) {
  SourceFixture f;
  // The marker before the jump is in force when the lines are played again; the marker after
  // the label changes the replayed lines too.
  f.Read("A @LABEL1\nA c\nA @_c+ d@JUMP1\nA c\nB c\n");
  EXPECT_EQ(f.Out("A"), (Lines{"c", " d", "c+", " d", "c+"}));
  EXPECT_EQ(f.Out("B"), (Lines{"c"}));
}

TEST(RewriteAccidentals, ForwardJumpSkipsAMarker) {
  SourceFixture f;
  f.Read("A @_f+ f@JUMP1\nA @_f- f\nA @LABEL1\nA f\n");
  EXPECT_EQ(f.Out("A"), (Lines{" f+", "f+"}));
}

// The rewriting as its rules read: for each letter in turn the markers, then one replacement per
// letter and sign, then the four collapses over the whole text.
std::string RewriteByReplacements(std::array<std::string, 7>& memory, std::string text) {
  const std::string letters = "cdefgab";
  const bool markers = Contains(text, "@_");
  for (size_t i = 0; i < 7; ++i) {
    const std::string n(1, letters[i]), N(1, static_cast<char>(letters[i] - 'a' + 'A'));
    std::string& m = memory[i];
    if (markers) {
      for (const auto& [marker, sign] : {std::pair{"@_" + N, ""},
                                         {"@_" + n, ""},
                                         {"@_" + N + "+", "+"},
                                         {"@_" + n + "+", "+"},
                                         {"@_" + N + "-", "-"},
                                         {"@_" + n + "-", "-"}})
        if (Contains(text, marker)) m = sign;
      for (const std::string& marker :
           {"@_" + N + "+", "@_" + n + "+", "@_" + N + "-", "@_" + n + "-", "@_" + N, "@_" + n})
        text = ReplaceAll(text, marker, "");
    }
    if (m.empty()) continue;
    text = ReplaceAll(text, n, n + m);
    text = ReplaceAll(text, n + m + "%", n);
  }
  for (const auto& [twice, once] : {std::pair{"++", "+"}, {"--", "-"}, {"+-", "-"}, {"-+", "+"}})
    text = ReplaceAll(text, twice, once);
  return text;
}

TEST(RewriteAccidentals, OnePassAgreesWithTheReplacements) {
  // Short texts over the characters that matter, so that markers, "%" after letters, runs of
  // signs and markers made by removing others all occur; one memory per series of lines.
  const std::string alphabet = "cdbBf%%++--@@__ x";
  std::mt19937 random(7);
  for (int series = 0; series < 300; ++series) {
    AccidentalMemory memory;
    std::array<std::string, 7> expectedMemory;
    for (int line = 0; line < 8; ++line) {
      std::string text;
      const size_t size = random() % 24;
      for (size_t k = 0; k < size; ++k) text += alphabet[random() % alphabet.size()];
      if (random() % 2) text.insert(random() % (text.size() + 1), std::string("@_") + "bBfc"[random() % 4]);
      const std::string expected = RewriteByReplacements(expectedMemory, text);
      ASSERT_EQ(RewriteAccidentals(memory, text), expected) << text;
      for (size_t i = 0; i < 7; ++i)
        ASSERT_EQ(memory.sign[i] ? std::string(1, memory.sign[i]) : "", expectedMemory[i]) << text;
    }
  }
}

}  // namespace
}  // namespace vivivav
