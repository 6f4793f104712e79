#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vivivav {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(SplitCrLines, HonoursCrLfAndLoneCr) {
  EXPECT_EQ(SplitCrLines("a\r\nb\rc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitCrLines("a\nb\r\n"), (std::vector<std::string>{"a\nb"}));
  EXPECT_EQ(SplitCrLines("\r\n\r\nx"), (std::vector<std::string>{"", "", "x"}));
  EXPECT_TRUE(SplitCrLines("").empty());
}

TEST(DecodeText, ChoosesUtf8OrCp932) {
  EXPECT_EQ(DecodeText("abc").encoding, Encoding::Ascii);
  auto utf8 = DecodeText("\xE3\x81\x82");  // あ
  EXPECT_EQ(utf8.encoding, Encoding::Utf8);
  auto bom = DecodeText(
      "\xEF\xBB\xBF"
      "a");
  EXPECT_EQ(bom.encoding, Encoding::Utf8Bom);
  EXPECT_EQ(bom.text, "a");
  auto sjis = DecodeText("\x82\xA0");  // あ in CP932
  ASSERT_TRUE(sjis.ok);
  EXPECT_EQ(sjis.encoding, Encoding::Cp932);
  EXPECT_EQ(sjis.text, "\xE3\x81\x82");
}

TEST(DecodeText, ChecksUtf8AfterLongAsciiRuns) {
  const std::string ascii(17, 'a');
  EXPECT_EQ(DecodeText(ascii + "\xE3\x81\x82" + ascii).encoding, Encoding::Utf8);
  // A sequence cut short between two runs is no UTF-8; the pair reads as one CP932 character.
  EXPECT_EQ(DecodeText(ascii + "\xE3\x81" + ascii).encoding, Encoding::Cp932);
}

TEST(DecodeText, RefusesBytesThatAreNeitherEncoding) {
  auto bad = DecodeText("ab\x82\xFF");
  EXPECT_FALSE(bad.ok);
  EXPECT_NE(bad.error.find("offset 2"), std::string::npos) << bad.error;
}

TEST(WriteTextFileAtomic, WritesCrLfInTheInputEncoding) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteTextFileAtomic(dir.file("o.mml"), {"A c", "/*ずれてる*/"}, Encoding::Cp932, error)) << error;
  EXPECT_EQ(ReadFile(dir.file("o.mml")), "A c\r\n/*\x82\xB8\x82\xEA\x82\xC4\x82\xE9*/\r\n");
  ASSERT_TRUE(WriteTextFileAtomic(dir.file("u.mml"), {"x"}, Encoding::Utf8Bom, error));
  EXPECT_EQ(ReadFile(dir.file("u.mml")), "\xEF\xBB\xBFx\r\n");
  EXPECT_EQ(OutputEncodingFor(Encoding::Ascii), Encoding::Utf8);
}

// ASCII runs are copied and the runs between them converted, a repeated one only once: the
// bytes and the offset of a character CP932 lacks must be those of converting the whole text.
TEST(EncodeText, Cp932ConvertsTheRunsBetweenAscii) {
  const std::string zure = "\x82\xB8\x82\xEA\x82\xC4\x82\xE9";  // ずれてる
  const std::string note = "\xF0\x9F\x8E\xB5";                  // no CP932 form
  const std::string longAscii(20, 'c');
  struct Case {
    std::string utf8, cp932;
    size_t badOffset;  // npos: converts
  } cases[] = {
      {"", "", std::string::npos},
      {longAscii, longAscii, std::string::npos},
      {"ずれてる", zure, std::string::npos},
      {"ずれてる" + longAscii + "ずれてる", zure + longAscii + zure, std::string::npos},
      {"a/*ずれてる*/b/*ずれてる*/c/*あ*/d", "a/*" + zure + "*/b/*" + zure + "*/c/*\x82\xA0*/d", std::string::npos},
      {"ab" + note, "", 2},
      {"ずれてる a ずれてる b " + note + " c", "", 30},
      {"ずれてる" + note, "", 12},
  };
  for (const auto& c : cases) {
    std::string out, error;
    const bool ok = EncodeText(c.utf8, Encoding::Cp932, out, error);
    if (c.badOffset == std::string::npos) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(out, c.cp932) << c.utf8;
    } else {
      EXPECT_FALSE(ok) << c.utf8;
#ifndef _WIN32  // the Windows converter names no place
      EXPECT_NE(error.find("byte offset " + std::to_string(c.badOffset) + ")"), std::string::npos) << error;
#endif
    }
  }
}

// The mark and the text are written one after the other, also into a file rewritten where it
// lies (a second hard link), which must end where the text ends.
TEST(WriteTextAtomic, ByteOrderMarkGoesBeforeTheText) {
  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteTextAtomic(dir.file("new.mml"), "A c\r\n", Encoding::Utf8Bom, error)) << error;
  EXPECT_EQ(ReadFile(dir.file("new.mml")),
            "\xEF\xBB\xBF"
            "A c\r\n");
#ifndef _WIN32
  WriteFile(dir.file("linked.mml"), std::string(100, 'x'));
  std::filesystem::create_hard_link(dir.file("linked.mml"), dir.file("other.mml"));
  ASSERT_TRUE(WriteTextAtomic(dir.file("linked.mml"), "A c", Encoding::Utf8Bom, error)) << error;
  EXPECT_EQ(ReadFile(dir.file("other.mml")),
            "\xEF\xBB\xBF"
            "A c");
#endif
}

// A text given as many pieces, some empty, some longer than a pipe holds and megabytes of them in
// all (the writer joins short pieces into a buffer of its own, and writes long ones as they lie),
// comes out joined in order: into a new file, a file rewritten where it lies, CP932 (encoded from
// the joined text) and a non-blocking pipe that takes only part of each write.
TEST(WriteTextAtomic, PiecesComeOutJoinedInOrder) {
  std::vector<std::string> texts;
  for (int i = 0; i < 3000; ++i)
    texts.push_back(i % 7 == 0 ? "" : std::string(i % 500 == 1 ? 70000 : i % 11 == 5 ? 9000 : i % 13, 'a' + i % 26));
  texts.push_back("\xE3\x81\x82");  // あ
  const std::vector<std::string_view> pieces(texts.begin(), texts.end());
  std::string joined;
  for (const auto& t : texts) joined += t;

  TempDir dir;
  std::string error;
  ASSERT_TRUE(WriteTextAtomic(dir.file("new.mml"), pieces, Encoding::Utf8, error)) << error;
  EXPECT_EQ(ReadFile(dir.file("new.mml")), joined);
  std::string cp932;
  ASSERT_TRUE(EncodeText(joined, Encoding::Cp932, cp932, error)) << error;
  ASSERT_TRUE(WriteTextAtomic(dir.file("sjis.mml"), pieces, Encoding::Cp932, error)) << error;
  EXPECT_EQ(ReadFile(dir.file("sjis.mml")), cp932);
#ifndef _WIN32
  WriteFile(dir.file("linked.mml"), std::string(joined.size() + 100, 'x'));
  std::filesystem::create_hard_link(dir.file("linked.mml"), dir.file("other.mml"));
  ASSERT_TRUE(WriteTextAtomic(dir.file("linked.mml"), pieces, Encoding::Utf8Bom, error)) << error;
  EXPECT_EQ(ReadFile(dir.file("other.mml")), "\xEF\xBB\xBF" + joined);

  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) received.append(buffer, static_cast<size_t>(n));
  });
  const bool ok = WriteTextAtomic("/dev/fd/" + std::to_string(ends[1]), pieces, Encoding::Utf8, error);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(ok) << error;
  EXPECT_EQ(received, joined);
#endif
}

// A character CP932 cannot hold is named by its offset in the whole text, not in its piece.
TEST(EncodeText, Cp932FailureInAPieceNamesTheOffsetInTheText) {
  const std::vector<std::string_view> pieces = {"abc", "", "d\xF0\x9F\x8E\xB5"};
  EncodedText out;
  std::string error;
  EXPECT_FALSE(EncodeText(pieces, Encoding::Cp932, out, error));
#ifndef _WIN32
  EXPECT_NE(error.find("byte offset 4)"), std::string::npos) << error;
#endif
}

TEST(WriteTextFileAtomic, FailureLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(WriteTextFileAtomic(dir.file("missing/o.mml"), {"x"}, Encoding::Utf8, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(WriteTextFileAtomic(dir.path().string(), {"x"}, Encoding::Utf8, error));
  WriteFile(dir.file("keep.mml"), "old");
  EXPECT_FALSE(WriteTextFileAtomic(dir.file("keep.mml"), {"\xF0\x9F\x8E\xB5"}, Encoding::Cp932, error));
  EXPECT_EQ(ReadFile(dir.file("keep.mml")), "old");
  size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
}

TEST(ReadTextFile, ReportsMissingFilesAndDirectories) {
  TempDir dir;
  EXPECT_FALSE(ReadTextFile(dir.file("none.mml")).ok);
  auto d = ReadTextFile(dir.path().string());
  EXPECT_FALSE(d.ok);
  EXPECT_EQ(d.error, "is a directory");
}

}  // namespace
}  // namespace vivivav
