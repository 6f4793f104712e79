// Header lines that define envelopes and tones, read into their registries.
#include "defs/definition_line.h"

#include <gtest/gtest.h>

#include "core/conversion.h"

namespace vivivav {
namespace {

using Texts = std::vector<std::string>;

// Each case gets a session, host and conversion of its own, so registries and messages start empty
// and a count of one means this line made the record. The conversion is declared last because it
// is built from the two members above it, and members are built in the order of their declaration.
struct LineFixture {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};

  // Joins the registries of the listed kinds into one list, so a test can check the record it
  // expects and, by the size, that no other kind received one as well. The pointer from RegistryOf
  // is dereferenced unchecked, so a kind added here must be one it knows.
  DefinitionRegistry All() {
    DefinitionRegistry all;
    for (const char* kind : {"@EP", "@EN", "@MP", "@DL", "@v", "@FM", "@N", "@"}) {
      const DefinitionRegistry& r = *conv.RegistryOf(kind);
      all.insert(all.end(), r.begin(), r.end());
    }
    return all;
  }
};

// An empty returned text does not prove that a record was made: "#DL {1 2}" comes back empty too
// and stores nothing. The kind tells the two apart, and when it is empty the loop below ignores
// index and values.
struct DefinitionCase {
  std::string line;
  std::string returned;
  std::string kind;  // empty: no record
  int index;
  Texts values;
};

TEST(DefinitionLine, ReadsEachFormIntoOneRecord) {
  // A repeated value counts as separate steps of the running level: in "@V0" the results are 15,
  // 15-2=13, 13-2=11, then -1 twice gives 10 and 9. In "@V1" 14+5=19 is held at 15. Half counts go
  // to the even neighbour, so 7x2.5 adds two values and 8x3.5 adds four.
  const DefinitionCase cases[] = {
      {"@EP0 = {1,2,3}", "", "@EP", 0, {"1", "2", "3"}},
      {"@EP0={ 1 2  3 }", "", "@EP", 0, {"1", "2", "3"}},
      {"@v2 = { 15 14 13x3 | 12 }", "", "@v", 2, {"15", "14", "13", "13", "13", "|", "12"}},
      {"@EP1 = {1|2,|3}", "", "@EP", 1, {"1", "|", "2", "|", "3"}},
      // The number is read right after the kind, so a blank in front of it gives 0.
      {"@EP 3 = {1}", "", "@EP", 0, {"1"}},
      {"@EN+4 = {1}", "", "@EN", 4, {"1"}},
      {"@MP2.5 = {1}", "", "@MP", 2, {"1"}},
      {"@EP4 = { }", "", "@EP", 4, {}},
      // Repetitions: empty values and counts below 1 add nothing; counts round half to even.
      {"@EP0 = {x3 5x0 6x-2 7x2.5 8x3.5}", "", "@EP", 0, {"7", "7", "8", "8", "8", "8"}},
      // Whatever follows the first "}" is dropped.
      {"@EP1 = {1} 2}", "", "@EP", 1, {"1"}},
      // Relative volume: a running level clamped to 0..15, "|" kept, the first value as written.
      {"@V0 = { 15 -2 -2 | -1x2 }", "", "@v", 0, {"15", "13", "11", "|", "10", "9"}},
      {"@V1 = { 14 5 }", "", "@v", 1, {"14", "15"}},
      {"@V2 = { 3 -5 +20 }", "", "@v", 2, {"3", "0", "15"}},
      {"@V3 = { 8 }", "", "@v", 3, {"8"}},
      // Kinds are searched in a fixed order: "@EP3" holds "@" as well.
      {"@EP3 = {1}", "", "@EP", 3, {"1"}},
      {"@DL0 = {1 2 3}", "", "@DL", 0, {"1", "2", "3"}},
      {"@FM2 = {1}", "", "@FM", 2, {"1"}},
      {"@N1 = {3}", "", "@N", 1, {"3"}},
      {"@5 = {1 2}", "", "@", 5, {"1", "2"}},
      // Numbers below 0 are fine where nothing renumbers them.
      {"@N-1 = {3}", "", "@N", -1, {"3"}},
      // Other lines: unchanged without both braces or with "@DPCM", normalised otherwise.
      {"#TITLE song", "#TITLE song", "", 0, {}},
      {"@FM0 = {", "@FM0 = {", "", 0, {}},
      {"1 2 3 }", "1 2 3 }", "", 0, {}},
      {"@DPCM0 = { \"kick.dmc\" }", "@DPCM0 = { \"kick.dmc\" }", "", 0, {}},
      {"#X {a,b}", "#X {a b }", "", 0, {}},
      {"#X {a|b} tail", "#X {a | b }", "", 0, {}},
      {"#Y {}", "#Y {}", "", 0, {}},
      {"#DL {1 2}", "", "", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LineFixture f;
    EXPECT_EQ(ReadDefinitionLine(f.conv, c.line), c.returned);
    DefinitionRegistry all = f.All();
    EXPECT_TRUE(f.conv.errors.empty());
    if (c.kind.empty()) {
      EXPECT_TRUE(all.empty());
      continue;
    }
    // Must be an ASSERT, since the lines below index the first element.
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->sType, c.kind);
    EXPECT_EQ(all[0]->index, c.index);
    // The source number is stored a second time as an old number, because packing may change index
    // while events still hold the number written in the source.
    EXPECT_EQ(all[0]->colOLDIndex, (std::vector<int16_t>{static_cast<int16_t>(c.index)}));
    EXPECT_EQ(all[0]->colValue, c.values);
    EXPECT_FALSE(all[0]->bNew);
  }
}

// Source order has to survive even when the numbers run backwards, since it decides which of two
// records with the same number moves during packing. The "@v" line in between goes to its own
// registry.
TEST(DefinitionLine, RecordsGoToTheEndOfTheirRegistryInSourceOrder) {
  LineFixture f;
  for (const char* line : {"@EP3 = {1}", "@v0 = {2}", "@EP1 = {3}"}) ReadDefinitionLine(f.conv, line);
  ASSERT_EQ(f.session.kept.EP.size(), 2u);
  EXPECT_EQ(f.session.kept.EP[0]->index, 3);
  EXPECT_EQ(f.session.kept.EP[1]->index, 1);
  EXPECT_EQ(f.session.kept.v.size(), 1u);
}

// A refused line returns as it was, leaves one message that ends in the whole line, and stores no
// partly read record. The limit of 100000 applies to the sum: four counts of 30000 make 120000,
// while 99999 is already out of range alone. Other lines with both braces are split into values
// too, so "max" reads as a repetition with no count.
TEST(DefinitionLine, BadLinesPassUnchangedWithAMessage) {
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"@EP0 = {15x}", "繰り返し回数が数値ではありません: "},
      {"@EP0 = {15xa}", "繰り返し回数が数値ではありません: "},
      {"@EP0 = {15x2x2}", "繰り返し回数が数値ではありません: "},
      {"#COMMENT {max power}", "繰り返し回数が数値ではありません: "},
      {"@EP0 = {15x99999}", "数値が範囲外です: "},
      {"@EP0 = {1x30000 2x30000 3x30000 4x30000}", "定義の値が100000個を超えます: "},
      {"@V0 = { }", "相対音量の定義に値がありません: "},
      {"@V0 = {15 a}", "相対音量の値が数値ではありません: "},
      {"@V0 = {| 3}", "相対音量の値が数値ではありません: "},
      {"@V0 = {15 70000}", "数値が範囲外です: "},
      {"} @EP0 = {1", "定義行の「{」の後に「}」がありません: "},
      {"@EP70000 = {1}", "数値が範囲外です: "},
      {"@EP-1 = {1}", "定義番号が負の数です: "},
      {"@v-3 = {1}", "定義番号が負の数です: "},
      {"@-1 = {1}", "定義番号が負の数です: "},
      {"@EP$10 = {1}", "定義番号を読めません: "},
      {"@MPx1f = {1}", "定義番号を読めません: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    LineFixture f;
    EXPECT_EQ(ReadDefinitionLine(f.conv, c.line), c.line);
    EXPECT_EQ(f.conv.errors.Texts(), (Texts{c.message + c.line}));
    EXPECT_TRUE(f.All().empty());
  }
}

// The total of 30000+30000=60000 is above the largest 16-bit number but below the limit of 100000,
// so only the single counts have to fit 16 bits.
TEST(DefinitionLine, LongRepetitionsWithinTheLimitAreKept) {
  LineFixture f;
  EXPECT_EQ(ReadDefinitionLine(f.conv, "@EP0 = {1x30000 2x30000}"), "");
  ASSERT_EQ(f.session.kept.EP.size(), 1u);
  const Texts& values = f.session.kept.EP[0]->colValue;
  ASSERT_EQ(values.size(), 60000u);
  EXPECT_EQ(values.front(), "1");
  EXPECT_EQ(values.back(), "2");
  EXPECT_TRUE(f.conv.errors.empty());
}

// Called directly with the text up to the brace and the values already split, it returns false
// when the text names no kind. A number that is too large is still registered, 99999 as 32767, and
// reported. ReadDefinitionLine is stricter: it refuses "@EP70000" without making a record.
TEST(DefinitionLine, RegisterDefinitionReportsAnOutOfRangeNumberAndSaturates) {
  LineFixture f;
  EXPECT_FALSE(RegisterDefinition(f.conv, "#X {", {"1"}));
  EXPECT_TRUE(RegisterDefinition(f.conv, "@FM99999 = {", {"1"}));
  ASSERT_EQ(f.conv.own.FM.size(), 1u);
  EXPECT_EQ(f.conv.own.FM[0]->index, 32767);
  EXPECT_EQ(f.conv.errors.Texts(), (Texts{"数値が範囲外です: @FM99999 = {"}));
}

}  // namespace
}  // namespace vivivav
