#include "app/lsp/text_position.h"

#include <gtest/gtest.h>

#include "app/lsp/uri.h"

namespace vivivav::lsp {
namespace {

// "A é日𝄞c": 1, 2, 3 and 4 bytes; the last is two UTF-16 units.
const std::string kText =
    "#T\r\nA \xC3\xA9\xE6\x97\xA5\xF0\x9D\x84\x9E"
    "c\rB d\n";

TEST(LineMap, PositionsCountUtf16UnitsOrUtf8BytesOnLinesEndedAnyWay) {
  struct Case {
    Position p;
    PositionEncoding encoding;
    size_t offset;
  };
  const size_t line1 = 4;
  const Case cases[] = {
      {{1, 2}, PositionEncoding::Utf16, line1 + 2},     // before é
      {{1, 3}, PositionEncoding::Utf16, line1 + 4},     // before 日
      {{1, 4}, PositionEncoding::Utf16, line1 + 7},     // before 𝄞
      {{1, 6}, PositionEncoding::Utf16, line1 + 11},    // before c: 𝄞 is two units
      {{1, 5}, PositionEncoding::Utf16, line1 + 7},     // inside 𝄞: its start
      {{1, 11}, PositionEncoding::Utf8, line1 + 11},    // the same c in bytes
      {{1, 99}, PositionEncoding::Utf16, line1 + 12},   // past the line's end: its end
      {{2, 2}, PositionEncoding::Utf16, line1 + 15},    // after a CR alone
      {{9, 0}, PositionEncoding::Utf16, kText.size()},  // past the last line
      {{-1, 3}, PositionEncoding::Utf16, 0},
  };
  LineMap map(kText);
  EXPECT_EQ(map.LineCount(), 4u);
  for (const auto& c : cases) {
    EXPECT_EQ(map.OffsetOf(c.p, c.encoding), c.offset) << c.p.line << ":" << c.p.character;
    if (c.p.line >= 0 && c.p.line < 3 && c.p.character != 5 && c.p.character < 20) {
      Position back = map.PositionOf(c.offset, c.encoding);
      EXPECT_EQ(back.line, c.p.line);
      EXPECT_EQ(back.character, c.p.character);
    }
  }
  EXPECT_EQ(map.Line(1),
            "A \xC3\xA9\xE6\x97\xA5\xF0\x9D\x84\x9E"
            "c");
}

TEST(FileUri, PathsAndUrisRoundTripAndOtherSchemesAreNoFiles) {
  EXPECT_EQ(PathOfUri("file:///home/u/my%20songs/%E6%9B%B2.mml"), "/home/u/my songs/曲.mml");
  EXPECT_EQ(PathOfUri("file://localhost/tmp/a.mml"), "/tmp/a.mml");
  EXPECT_EQ(UriOfPath("/home/u/my songs/曲.mml"), "file:///home/u/my%20songs/%E6%9B%B2.mml");
  for (const char* uri : {"untitled:Untitled-1", "file://server/share/a.mml", "file:///a%2", "file:///a%zz",
                          "file:///a%00b", "https://x/a.mml", ""})
    EXPECT_FALSE(PathOfUri(uri)) << uri;
}

}  // namespace
}  // namespace vivivav::lsp
