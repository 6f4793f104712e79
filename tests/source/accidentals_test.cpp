// Key markers and the accidental memory of a track.
#include "source/accidentals.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vivivav
