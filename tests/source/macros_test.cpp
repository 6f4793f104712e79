// Macro lines, named macros and one-letter macros with their guard tokens.
#include "source/macros.h"

#include <gtest/gtest.h>

#include <random>

#include "music/command_table.h"
#include "source/source_fixture.h"

namespace vivivav {
namespace {

using test::SourceFixture;
using Lines = TextList;

const char kLdkMessage[] = "L,D,Kはvexaで使うから1文字マクロはやめて！！";

std::string Letters(SourceFixture& f, std::initializer_list<const char*> macroLines, const std::string& text) {
  for (const char* line : macroLines) ReadMacroLine(f.conv, line);
  return ExpandLetterMacros(f.conv, text);
}

TEST(MacroLine, KindsOfLines) {
  SourceFixture f;
  for (const char* line : {"$X cde  ", "$1 ignored", "$a a-b", "$riff  c d", "$empty", "$Q"})
    ReadMacroLine(f.conv, line);
  EXPECT_EQ(f.session.LetterMacros['X' - 'A'], "cde");
  ASSERT_EQ(f.conv.NamedMacros.size(), 4u);
  EXPECT_EQ(f.conv.NamedMacros[0].str, "$a");
  EXPECT_EQ(f.conv.NamedMacros[0].MacroText, "a-b ");
  EXPECT_EQ(f.conv.NamedMacros[1].str, "$riff");
  EXPECT_EQ(f.conv.NamedMacros[1].MacroText, " c d ");  // two blanks give a leading blank
  EXPECT_EQ(f.conv.NamedMacros[2].MacroText, "");
  EXPECT_EQ(f.conv.NamedMacros[3].str, "$Q");  // too short for a letter macro
  EXPECT_TRUE(f.Errors().empty());
}

TEST(MacroLine, LDAndKAreRefusedOnce) {
  SourceFixture f;
  for (const char* line : {"$L c", "$D d", "$K e"}) ReadMacroLine(f.conv, line);
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{kLdkMessage}));
  EXPECT_EQ(ExpandLetterMacros(f.conv, "L D K"), "L D K");
}

TEST(MacroLine, BlankTextClearsALetter) {
  SourceFixture f;
  EXPECT_EQ(Letters(f, {"$X c", "$X "}, "X"), "X");
}

TEST(LetterMacros, ExpandOnlyUpperCaseLetters) {
  SourceFixture f;
  EXPECT_EQ(Letters(f, {"$X c8d8"}, "X X x"), "c8d8 c8d8 x");
}

TEST(LetterMacros, GuardTokensStayWhole) {
  struct Case {
    const char* macro;
    const char* text;
    const char* result;
  } cases[] = {
      {"$P q", "POR8 P", "POR8 q"},
      {"$O q", "POR8 O MPOF", "POR8 q MPOF"},
      {"$N q", "@N3 NB N", "@N3 NB q"},
      {"$F q", "DLOF F EPOF", "DLOF q EPOF"},
      // "EPOF" comes before "EP" in the list, so the F after EP is not a guard of its own...
      {"$F q", "EPF", "EPq"},
      // ...and "EN" before "NB": in "ENB" the N is taken by "EN", the B is free.
      {"$B q", "ENB", "ENq"},
      // Letters next to a token are free.
      {"$M q", "MEP", "qEP"},
  };
  for (const auto& c : cases) {
    SourceFixture f;
    EXPECT_EQ(Letters(f, {c.macro}, c.text), c.result) << c.text;
  }
}

TEST(LetterMacros, ListOrderNotPositionDecidesTheSplit) {
  // "TRL" comes before "L": in "TRLPOR" "POR" splits first, then "TRL" stays whole; with "$T"
  // nothing in either token changes.
  SourceFixture f;
  EXPECT_EQ(Letters(f, {"$T q", "$R s"}, "TRLPOR T R"), "TRLPOR q s");
  // "EP" comes before "EH": in "EHEP" the "EP" is whole and the "EH" too.
  SourceFixture g;
  EXPECT_EQ(Letters(g, {"$H q"}, "EHEP H"), "EHEP q");
  // "DL" before "L" and "D": "DLD" keeps DL whole, then "D" guards the last letter.
  SourceFixture h;
  EXPECT_EQ(Letters(h, {"$E q"}, "EDLD E"), "qDLD q");
}

TEST(LetterMacros, LaterLettersExpandEarlierTexts) {
  SourceFixture f;
  EXPECT_EQ(Letters(f, {"$A xBx", "$B c"}, "A"), "xcx");
  SourceFixture g;
  EXPECT_EQ(Letters(g, {"$B xAx", "$A c"}, "B"), "xAx");
  // Inserted texts are not guarded: a "P" from A's text inside "EP" is replaced.
  SourceFixture h;
  EXPECT_EQ(Letters(h, {"$A EP1", "$P q"}, "A EP1"), "Eq1 EP1");
}

TEST(LetterMacros, LiveForTheWholeProgramRun) {
  Session session;
  RecordingHost host;
  {
    Conversion first(session, host);
    ReadMacroLine(first, "$X c");
  }
  Conversion second(session, host);
  EXPECT_EQ(ExpandLetterMacros(second, "X"), "c");
}

TEST(LetterMacros, LongLinesWithManyGuardsFinish) {
  SourceFixture f;
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "LDPOR X";
  std::string expected;
  for (int i = 0; i < 50000; ++i) expected += "LDPOR c";
  EXPECT_EQ(Letters(f, {"$X c"}, text), expected);
}

TEST(LetterMacros, ExponentialGrowthIsCappedAndReported) {
  // Each letter doubles into the next one (D, K and L cannot be macros): 2^22 bytes from "A".
  SourceFixture f;
  const std::string chain = "ABCEFGHIJMNOPQRSTUVWXYZ";
  for (size_t i = 0; i + 1 < chain.size(); ++i)
    ReadMacroLine(f.conv, std::string("$") + chain[i] + " " + std::string(2, chain[i + 1]));
  EXPECT_EQ(ExpandLetterMacros(f.conv, "A c"), "A c");
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"マクロを展開すると長すぎます(1000000バイト超): A c"}));
  // A shorter chain still expands in full.
  EXPECT_EQ(ExpandLetterMacros(f.conv, "X").size(), 4u);
}

// One-letter expansion as its rule reads: split a piece at the first guard token in list order
// that lies wholly inside it, keep the token, and expand a piece without one letter by letter;
// false when the line would pass the limit.
bool ExpandByRule(const Session& session, std::string_view text, size_t begin, size_t end, std::string& out) {
  if (begin == end) return true;
  for (std::string_view token : MacroGuardTokens) {
    const size_t at = text.find(token, begin);
    if (at == std::string_view::npos || at + token.size() > end) continue;
    if (!ExpandByRule(session, text, begin, at, out)) return false;
    out += token;
    return ExpandByRule(session, text, at + token.size(), end, out);
  }
  std::string piece(text.substr(begin, end - begin));
  for (char c = 'A'; c <= 'Z'; ++c) {
    const std::string& macro = session.LetterMacros[c - 'A'];
    if (macro.empty()) continue;
    std::string expanded = ReplaceAll(piece, std::string(1, c), macro);
    if (out.size() + expanded.size() + (text.size() - end) > kMaxExpandedLine) return false;
    piece = expanded;
  }
  out += piece;
  return true;
}

TEST(LetterMacros, AgreeWithTheRuleOnMixedTokens) {
  // Texts of token letters, so that tokens overlap and nest; few letters with a macro, and many
  // (which are looked for another way).
  const std::string alphabet = "PORTLMFEHDNBK@XXQYc ";
  // The last set has no letter that a token holds, so the guards keep nothing.
  const std::vector<std::vector<const char*>> macroSets = {
      {"$X cQ", "$P q"}, {"$X cQ", "$P q", "$B b", "$E Xe", "$F f", "$O o"}, {"$Q qX", "$X cQY", "$Y yy"}};
  std::mt19937 random(11);
  for (const auto& macroLines : macroSets) {
    SourceFixture f;
    for (const char* line : macroLines) ReadMacroLine(f.conv, line);
    for (int i = 0; i < 2000; ++i) {
      std::string text;
      const size_t size = random() % 30;
      for (size_t k = 0; k < size; ++k) text += alphabet[random() % alphabet.size()];
      std::string expected;
      ASSERT_TRUE(ExpandByRule(f.session, text, 0, text.size(), expected));
      ASSERT_EQ(ExpandLetterMacros(f.conv, text), expected) << text;
    }
    EXPECT_TRUE(f.Errors().empty());
  }
}

TEST(LetterMacros, OverlongLinesAreReportedWhereALetterPieceIsChecked) {
  SourceFixture f;
  ReadMacroLine(f.conv, "$X c");
  // Guard tokens alone are never checked and come out whole...
  const std::string tokens(kMaxExpandedLine + 1, 'L');
  EXPECT_EQ(ExpandLetterMacros(f.conv, tokens), tokens);
  EXPECT_TRUE(f.Errors().empty());
  // ...a piece of text among them is, even without a macro letter.
  const std::string mixed = tokens + "c";
  EXPECT_EQ(ExpandLetterMacros(f.conv, mixed), mixed);
  EXPECT_EQ(f.Errors().size(), 1u);
  // A line with a macro letter is, however its tokens lie.
  const std::string lettered = std::string(kMaxExpandedLine, 'c') + "X";
  EXPECT_EQ(ExpandLetterMacros(f.conv, lettered), lettered);
  EXPECT_EQ(f.Errors().size(), 2u);
}

TEST(NamedMacros, AppliedInOrderOfDefinition) {
  SourceFixture f;
  f.Read("$a $b x\n$b cd\nA $a $b\n$c $a\nB $c\n$a zz\n");
  EXPECT_EQ(f.Out("A"), (Lines{"cd  x  cd "}));
  // The first "$a" was applied before "$c" put one there; the second "$a" then takes it.
  EXPECT_EQ(f.Out("B"), (Lines{"zz  "}));
}

TEST(NamedMacros, EmptyMacroRemovesItsUses) {
  SourceFixture f;
  f.Read("$gone\nA c$gone d$gone\n");
  EXPECT_EQ(f.Out("A"), (Lines{"c d"}));
}

TEST(NamedMacros, GrowthIsCappedAndTheLineKept) {
  SourceFixture f;
  std::string source;
  for (int i = 0; i < 30; ++i)
    source += "$m" + std::to_string(i) + " $m" + std::to_string(i + 1) + "$m" + std::to_string(i + 1) + "\n";
  source += "A $m0\n";
  f.Read(source);
  EXPECT_EQ(f.Out("A"), (Lines{"$m0"}));
  EXPECT_EQ(f.Errors(), (std::vector<std::string>{"マクロを展開すると長すぎます(1000000バイト超): $m0"}));
}

TEST(Macros, StageExpandsTrackLinesOnlyAndMacrosMayComeLater) {
  SourceFixture f;
  f.Read("A X $n\n#X $n\n$X c\n$n d\n");
  EXPECT_EQ(f.Out("A"), (Lines{"c d "}));
  EXPECT_EQ(f.conv.HeaderLines, (Lines{"#X $n"}));
}

}  // namespace
}  // namespace vivivav
