// The dialect page and the demo song, checked against the real binary so they cannot drift.
//
// An example on docs/dialect.md is a run of fenced blocks:
//   ```mml NAME      (optional, repeatable) another file written beside the source, e.g. an include
//   ```mml           the source
//   ```ini           (optional) the settings; omitted means the defaults
//   ```text          the output file, exactly
//   ```text messages (optional) the messages on stderr, exactly; omitted means there are none
// Run the tests with VIVIVAV_UPDATE_DOCS=1 to write the binary's outputs into the page (and the
// demo's first lines into the README) instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "support/test_support.h"

namespace vivivav {
namespace {

namespace fs = std::filesystem;
using test::Lf;
using test::ReadFile;
using test::RunVivivav;
using test::TempDir;
using test::WriteFile;

using Lines = std::vector<std::string>;

// The macro comes from the build, so the page, the README and the demo are found whatever
// directory the tests run in.
fs::path SourceRoot() { return fs::path(VIVIVAV_SOURCE_DIR); }
// Only the exact value "1" switches to writing; an unset variable or another value leaves the
// tests comparing.
bool Updating() {
  const char* v = std::getenv("VIVIVAV_UPDATE_DOCS");
  return v && std::string(v) == "1";
}

// A final newline adds no empty line at the end, and empty text gives no lines, so an empty block
// and empty output compare as equal.
Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Ends the last line with a newline too, so program output that lacks its final newline does not
// match the page.
std::string JoinLines(const Lines& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// One fenced block: the fence lines are lines[open] and lines[close].
struct Block {
  std::string info;
  size_t open = 0, close = 0;
  Lines body;
};

// A line that begins with three backticks opens a block, but only a line of exactly three closes
// it. The text after the opening backticks becomes info, for example "text messages".
std::vector<Block> FencedBlocks(const Lines& lines) {
  std::vector<Block> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("```", 0) != 0) continue;
    Block b{lines[i].substr(3), i, i, {}};
    size_t j = i + 1;
    while (j < lines.size() && lines[j] != "```") b.body.push_back(lines[j++]);
    if (j == lines.size()) throw std::runtime_error("unclosed fence at line " + std::to_string(i + 1));
    b.close = j;
    blocks.push_back(b);
    // Continues after the closing fence, which would otherwise be taken as the opening of another
    // block.
    i = j;
  }
  return blocks;
}

struct Example {
  size_t line = 0;  // 1-based line of its first block, for failure messages
  std::vector<std::pair<std::string, std::string>> files;
  std::optional<std::string> source, ini;
  // Points into the vector given to Examples, as does messages, so that vector must outlive the
  // examples and stay unchanged. A null messages pointer means that no messages are expected.
  const Block* output = nullptr;
  const Block* messages = nullptr;
};

std::vector<Example> Examples(const std::vector<Block>& blocks) {
  std::vector<Example> examples;
  Example cur;
  // Closes the example collected so far. With nothing collected it returns quietly, so it can be
  // called at the end of the page; a half-built example throws, so that it is not silently dropped
  // from the checks.
  auto finish = [&] {
    if (!cur.source && cur.files.empty() && !cur.ini) return;
    if (!cur.source || !cur.output)
      throw std::runtime_error("example at line " + std::to_string(cur.line) + " needs an mml and a text block");
    examples.push_back(cur);
    cur = Example{};
  };
  for (const Block& b : blocks) {
    bool opensExample = b.info.rfind("mml", 0) == 0 || b.info == "ini";
    // A source or settings block starts the next example only once the current one has its output.
    // Before that it adds to the current one, which lets the mml and ini blocks come in either
    // order.
    if (opensExample && cur.output) finish();
    if (opensExample && cur.line == 0) cur.line = b.open + 1;
    if (b.info == "mml") {
      cur.source = JoinLines(b.body);
    } else if (b.info.rfind("mml ", 0) == 0) {
      cur.files.emplace_back(b.info.substr(4), JoinLines(b.body));
    } else if (b.info == "ini") {
      cur.ini = JoinLines(b.body);
    } else if (b.info == "text" && cur.source && !cur.output) {
      // A text block without a source before it, or a second one after the output, belongs to the
      // prose and is passed over.
      cur.output = &b;
    } else if (b.info == "text messages") {
      if (!cur.output) throw std::runtime_error("messages without output at line " + std::to_string(b.open + 1));
      cur.messages = &b;
    }
  }
  // The last example has no following block to close it.
  finish();
  return examples;
}

struct Outcome {
  int status = -1;
  std::string output, messages;
};

Outcome Convert(const Example& ex) {
  TempDir dir;
  for (const auto& [name, text] : ex.files) WriteFile(dir.file(name), text);
  WriteFile(dir.file("in.mml"), *ex.source);
  // Names a file that is not created, so an example without settings runs on the defaults and not
  // on settings found elsewhere on the machine.
  std::map<std::string, std::string> env{{"VIVIVAV_INI", dir.file("no-settings.ini")}};
  if (ex.ini) {
    WriteFile(dir.file("settings.ini"), *ex.ini);
    env["VIVIVAV_INI"] = dir.file("settings.ini");
  }
  // Runs inside the temporary directory with relative names, which keeps its changing path out of
  // the arguments.
  auto r = RunVivivav({"in.mml", "out.mml"}, dir.path().string(), env);
  return {r.status, Lf(ReadFile(dir.file("out.mml"))), Lf(r.err)};
}

// Rewrites the page with every example's output and messages as the binary gives them.
Lines UpdatedPage(const Lines& page, const std::vector<Example>& examples, const std::vector<Outcome>& runs) {
  Lines out;
  // The first line of the old page not yet copied. It and the fence positions refer to the old
  // page, so they stay right however much the new text grows or shrinks.
  size_t next = 0;
  for (size_t k = 0; k < examples.size(); ++k) {
    const Example& ex = examples[k];
    out.insert(out.end(), page.begin() + next, page.begin() + ex.output->open + 1);
    auto body = SplitLines(runs[k].output);
    out.insert(out.end(), body.begin(), body.end());
    out.push_back("```");
    // Skips the old output with its fence and, if there is one, the old messages block. With
    // output at 10 to 14 and messages at 16 to 18, copying resumes at 19. Messages are then
    // written afresh only if the run gave some, so an outdated block disappears.
    next = (ex.messages ? ex.messages->close : ex.output->close) + 1;
    if (!runs[k].messages.empty()) {
      out.push_back("");
      out.push_back("```text messages");
      auto msg = SplitLines(runs[k].messages);
      out.insert(out.end(), msg.begin(), msg.end());
      out.push_back("```");
    }
  }
  out.insert(out.end(), page.begin() + next, page.end());
  return out;
}

TEST(DialectPage, EveryExampleShowsWhatTheProgramWrites) {
  const std::string path = (SourceRoot() / "docs" / "dialect.md").string();
  const Lines page = SplitLines(ReadFile(path));
  const auto blocks = FencedBlocks(page);
  // The examples point into blocks, which is why it is a named variable and not a temporary.
  const auto examples = Examples(blocks);
  // Without a minimum, a page whose fences are no longer recognised would pass with nothing
  // compared.
  ASSERT_GT(examples.size(), 20u) << "the page lost its examples";
  std::vector<Outcome> runs;
  for (const Example& ex : examples) runs.push_back(Convert(ex));
  if (Updating()) {
    WriteFile(path, JoinLines(UpdatedPage(page, examples, runs)));
    // Skipping also leaves the test here, so the old page is not compared after it was rewritten.
    GTEST_SKIP() << "updated " << path;
  }
  for (size_t k = 0; k < examples.size(); ++k) {
    SCOPED_TRACE("docs/dialect.md:" + std::to_string(examples[k].line));
    EXPECT_EQ(runs[k].status, 0) << runs[k].messages;
    EXPECT_EQ(runs[k].output, JoinLines(examples[k].output->body));
    EXPECT_EQ(runs[k].messages, examples[k].messages ? JoinLines(examples[k].messages->body) : "");
  }
}

// The demo as the README runs it: from the root of a clone, with examples/demo.ini.
Outcome ConvertDemo() {
  TempDir root;
  // Works on a copy, so the output file lands in the temporary directory and not in the source
  // tree.
  fs::copy(SourceRoot() / "examples", root.path() / "examples");
  std::map<std::string, std::string> env{{"VIVIVAV_INI", root.file("examples/demo.ini")}};
  auto r = RunVivivav({"examples/demo.mml", "demo.out.mml"}, root.path().string(), env);
  return {r.status, Lf(ReadFile(root.file("demo.out.mml"))), Lf(r.err)};
}

// Matches the key with its equals sign at the start of a line, so "Delay" does not match a longer
// key. A missing key and an empty value both give an empty text.
std::string IniValue(const std::string& ini, const std::string& key) {
  for (const auto& line : SplitLines(ini))
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "";
}

TEST(DemoSong, ConvertsCleanlyWithEveryFeatureSwitchedOn) {
  Outcome demo = ConvertDemo();
  ASSERT_EQ(demo.status, 0) << demo.messages;
  EXPECT_EQ(demo.messages, "");
  const std::string ini = ReadFile((SourceRoot() / "examples" / "demo.ini").string());
  EXPECT_EQ(IniValue(ini, "Delay"), "1");
  EXPECT_EQ(IniValue(ini, "Separate"), "1");
  EXPECT_EQ(IniValue(ini, "Include"), "1");
  const std::string compiled = IniValue(ini, "CompileTrack");
  // Gathers each track letter once from lines of the form letter, blank, text. A letter missing
  // from CompileTrack would mean a track that keeps its source text, and the demo would not show
  // its features converted.
  std::string tracks;
  for (const auto& line : SplitLines(demo.output))
    if (line.size() > 1 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ' ' &&
        tracks.find(line[0]) == std::string::npos)
      tracks += line[0];
  EXPECT_GE(tracks.size(), 4u) << demo.output;
  for (char t : tracks) EXPECT_NE(compiled.find(t), std::string::npos) << "track " << t << " is not rebuilt";
}

TEST(DemoSong, UsesEveryExtensionAndLeavesNoneInTheOutput) {
  const fs::path dir = SourceRoot() / "examples";
  const std::string source = ReadFile((dir / "demo.mml").string()) + ReadFile((dir / "demo_defs.mml").string());
  for (const char* used : {";",  "/*",  "#INCLUDE", "$", "@LABEL", "@JUMP", "@_",  "%", "@EP", "@EN", "@v",
                           "@V", "@DL", "DLOF",     "{", "*",      "&",     "POR", "?", "[",   "|"})
    EXPECT_NE(source.find(used), std::string::npos) << "the demo does not use " << used;
  // Only track lines are searched, because definition lines in the output properly contain "{".
  std::string tracks;
  for (const auto& line : SplitLines(ConvertDemo().output))
    if (line.size() > 1 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ' ') tracks += line + "\n";
  EXPECT_NE(tracks.find("/*ずれてる("), std::string::npos) << "no note over a bar line";
  std::string music = tracks;
  // The bar line notes are comments and contain "*", which the search below would report as left
  // over. The length runs through the closing mark: a comment from 10 with its end mark at 30
  // removes 30+2-10=22 bytes.
  for (size_t at; (at = music.find("/*ずれてる(")) != std::string::npos;)
    music.erase(at, music.find("*/", at) + 2 - at);
  for (const char* resolved : {"*", "&", "DL", "$", "@_", "?", "{", "@LABEL", "@JUMP"})
    EXPECT_EQ(music.find(resolved), std::string::npos) << resolved << " left in\n" << tracks;
}

// The README shows the first lines of the demo's output right after its run command.
TEST(DemoSong, ReadmeShowsTheFirstLinesOfItsOutput) {
  const std::string path = (SourceRoot() / "README.md").string();
  Lines readme = SplitLines(ReadFile(path));
  size_t cmd = 0;
  while (cmd < readme.size() && readme[cmd].find("scripts/run examples/demo.mml demo.out.mml") == std::string::npos)
    ++cmd;
  ASSERT_LT(cmd, readme.size()) << "README lost the demo's run command";
  const Block* shown = nullptr;
  auto blocks = FencedBlocks(readme);
  for (const Block& b : blocks)
    if (b.open > cmd && b.info == "text") {
      shown = &b;
      break;
    }
  ASSERT_NE(shown, nullptr) << "README shows no output of the demo";
  Lines actual = SplitLines(ConvertDemo().output);
  if (Updating()) {
    // Keeps the number of lines the README already shows, or takes 12 if the block is empty, but
    // no more than the output has.
    size_t n = std::min<size_t>(shown->body.empty() ? 12 : shown->body.size(), actual.size());
    Lines out(readme.begin(), readme.begin() + shown->open + 1);
    out.insert(out.end(), actual.begin(), actual.begin() + n);
    // Starts at the closing fence, so both fence lines stay and only the body between them is
    // replaced.
    out.insert(out.end(), readme.begin() + shown->close, readme.end());
    WriteFile(path, JoinLines(out));
    GTEST_SKIP() << "updated " << path;
  }
  // The comparison below takes that many lines from the output, so a longer block would run past
  // its end. An empty block is refused as well, since it would match any output.
  ASSERT_LE(shown->body.size(), actual.size());
  ASSERT_FALSE(shown->body.empty());
  EXPECT_EQ(JoinLines(shown->body), JoinLines(Lines(actual.begin(), actual.begin() + shown->body.size())));
}

}  // namespace
}  // namespace vivivav
