// docs/messages.md has a section for every message code, and each example on it gives the message
// shown there when the program converts it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/message_catalog.h"
#include "support/test_support.h"

namespace vivivav {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The folder the page's examples pretend to run in.
constexpr const char* kPageFolder = "/home/me/song";

std::string Page() { return ReadFile((fs::path(VIVIVAV_SOURCE_DIR) / "docs" / "messages.md").string()); }

struct PageExample {
  std::string code, source, settings, output = "out.mml";
  std::vector<std::string> shown;
};

// Each section "## code" with its ```mml, ```ini and ```text blocks; a section without ```mml
// shows a message that no short source gives, and is not run.
std::vector<PageExample> Examples(const std::string& page) {
  std::vector<PageExample> examples;
  std::istringstream lines(page);
  std::string line, block, body;
  bool inBlock = false;
  for (std::string line; std::getline(lines, line);) {
    if (!inBlock && line.rfind("## ", 0) == 0) {
      examples.push_back({line.substr(3), "", "", "out.mml", {}});
    } else if (!inBlock && line.rfind("converted with `vivivav song.mml ", 0) == 0 && !examples.empty()) {
      examples.back().output = line.substr(33, line.size() - 34);
    } else if (line.rfind("```", 0) == 0) {
      if (!inBlock) {
        block = line.substr(3);
        body.clear();
      } else if (!examples.empty()) {
        PageExample& e = examples.back();
        if (block == "mml") e.source = body;
        if (block == "ini") e.settings = body;
        if (block == "text") {
          std::istringstream shown(body);
          for (std::string s; std::getline(shown, s);) e.shown.push_back(s);
        }
      }
      inBlock = !inBlock;
    } else if (inBlock) {
      body += line + "\n";
    }
  }
  return examples;
}

TEST(MessagesPage, HasASectionForEveryCode) {
  const std::string page = Page();
  for (const auto& kind : AllMessageKinds())
    EXPECT_NE(page.find(std::string("\n## ") + kind.code + "\n"), std::string::npos) << kind.code;
}

TEST(MessagesPage, EveryExampleGivesTheMessageShown) {
  for (const auto& e : Examples(Page())) {
    if (e.source.empty()) continue;
    SCOPED_TRACE(e.code);
    TempDir dir;
    WriteFile(dir.file("song.mml"), e.source);
    WriteFile(dir.file("vexacppp.ini"), e.settings);
    auto r = test::RunVivivav({"song.mml", e.output}, dir.path().string(), {{"VIVIVAV_INI", "vexacppp.ini"}});
    ASSERT_FALSE(e.shown.empty());
    for (std::string shown : e.shown) {
      for (size_t at = shown.find(kPageFolder); at != std::string::npos; at = shown.find(kPageFolder))
        shown.replace(at, std::string(kPageFolder).size(), dir.path().string());
      EXPECT_NE(r.err.find(shown), std::string::npos) << shown << "\n" << r.err;
    }
  }
}

}  // namespace
}  // namespace vivivav
