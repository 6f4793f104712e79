// A conversion over a small source written to a temporary file, for the stage-1 tests.
#pragma once

#include <string>

#include "core/conversion.h"
#include "source/loader.h"
#include "source/read_source_stage.h"
#include "support/test_support.h"

namespace vivivav::test {

struct SourceFixture {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};
  TempDir dir;

  SourceFixture() { session.settings.Include = 1; }

  // Writes `text` as `name` in the temporary directory and returns its full path.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir.file(name);
    WriteFile(path, text);
    return path;
  }
  TextList Load(const std::string& text) { return LoadSourceLines(conv, Write("main.mml", text)); }
  void Read(const std::string& text) { ReadSourceStage(conv, Write("main.mml", text)); }
  const TextList& Out(const std::string& letter) { return conv.Tracks.Get(letter).colOut; }
  std::vector<std::string> Errors() const { return conv.errors.Texts(); }
};

}  // namespace vivivav::test
