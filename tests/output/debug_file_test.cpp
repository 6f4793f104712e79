/*
 * Checks the listing that DebugFileOut writes for a parsed track, one event per line with
 * separator lines between them, and the message left when the file cannot be opened.
 */
#include <gtest/gtest.h>

#include "music/track_fixture.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

using test::TrackFixture;

// This line follows an event that ends exactly on a whole note; kOver follows one that runs past
// it. Three c4 and a c2 make 5/4, so kOver comes after the c2.
const std::string kBar(80, '-');
const std::string kOver(80, 'X');

std::string DebugText(const std::string& track, const std::string& text) {
  test::TempDir dir;
  TrackFixture f;
  const std::string path = dir.file("ana" + track + ".txt");
  f.Parse(track, text).DebugFileOut(f.conv, path);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{}) << text;
  return test::Lf(test::ReadFile(path));
}

TEST(DebugFile, ListsEventsWithALineAtEveryWholeNote) {
  struct Case {
    const char* track;
    const char* text;
    std::string file;
  } cases[] = {
      {"A", "c4 c4 c4 c4", "c4\nc4\nc4\nc4\n" + kBar + "\n"},
      {"A", "c4 c4 c4 c2 c2 c4", "c4\nc4\nc4\nc2\n" + kOver + "\nc2\nc4\n" + kBar + "\n"},
      {"A", "c1 d4", "c1\n" + kBar + "\nd4\n"},
      {"A", "c4 c4 c4 c1.", "c4\nc4\nc4\nc1.\n" + kOver + "\n"},
      {"A", "c1^1^1 d2 d2", "c1^1^1\n" + kBar + "\nd2\nd2\n" + kBar + "\n"},
      {"A", "? t150 l8 c", "t120o4l4v0@vr255q8EPOFENOFMPOF\nt150\nl8\nc8\n"},
      {"A", "n40 @n5 c", "n40,4\n@n5,4\nc4\n"},
      {"A", "c (d)4 }8 @t1,2 @q3", "c4\n(\nd4\n)4\n}8\n@t1,2\n@q3\n"},
      {"A", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DebugText(c.track, c.text), c.file) << c.text;
}

TEST(DebugFile, AFileThatCannotBeWrittenIsReported) {
  test::TempDir dir;
  TrackFixture f;
  const std::string path = dir.file("missing/anaA.txt");
  f.Parse("A", "c").DebugFileOut(f.conv, path);
  ASSERT_EQ(f.Messages().size(), 1u);
  // Only the start of the message is compared, because the reason in the brackets can differ
  // between systems.
  EXPECT_EQ(f.Messages()[0].rfind("解析ファイルを書き込めません: " + path + " (", 0), 0u) << f.Messages()[0];
}

}  // namespace
}  // namespace vivivav
