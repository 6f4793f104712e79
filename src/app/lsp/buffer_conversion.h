// One conversion of an editor's buffer, as the command line would convert the file it stands for,
// with the texts of every open buffer in place of their files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace vivivav::lsp {

// A buffer larger than this is not converted (the conversion refuses far smaller expansions).
inline constexpr size_t kMaxConvertedBytes = size_t{16} << 20;

// Where a message stands: 1-based line and column (code points) in a file; line 0 is nowhere.
struct MessagePlace {
  std::string file;  // a normal path (see NormalPath)
  int64_t line = 0, column = 0, endLine = 0, endColumn = 0;
};

struct MessageNote {
  MessagePlace place;
  std::string text;
};

struct ConversionMessage {
  std::string code;
  std::string text;
  bool error = false;                // the conversion stopped or gave no output
  std::vector<MessagePlace> places;  // every occurrence; none when the text has no place
  std::vector<MessageNote> notes;    // macro expansions it came through
};

// One definition as the output has it.
struct DefinitionFact {
  std::string kind;                 // "@EP", "@MP", "@EN", "@v", "@", "@DL", "@N", "@FM"
  std::vector<int16_t> oldNumbers;  // the numbers of the source that became this one
  int16_t number = 0;               // its number in the output
  std::string outLine;              // its output line ("@EP0 = { 1 2 3 }"); empty for "@DL"
};

// What a finished conversion knows that an editor asks about.
struct ConversionFacts {
  std::array<std::string, 26> letterMacros;                // A to Z, empty when none
  std::vector<std::pair<std::string, std::string>> named;  // "$name" and its text, in order
  std::map<std::string, std::string> expansions;           // macro name ("A" or "$name") → expanded text
  std::vector<DefinitionFact> definitions;
  std::vector<std::string> files;  // every file read, the input first (normal paths)
};

struct BufferConversionResult {
  bool cancelled = false;  // a newer edit came first; nothing of this is to be shown
  std::vector<ConversionMessage> messages;
  std::shared_ptr<const ConversionFacts> facts;
  std::optional<std::string> output;  // the converted text, when it was asked for and made
};

struct BufferConversionRequest {
  std::string path;  // the document's file (normal path)
  bool wantOutput = false;
  bool english = false;
  // The settings file and overrides the server was started with (--ini, --set).
  SettingsRequest settings;
  // The text of an open buffer for a normal path, if there is one.
  std::function<std::optional<std::string>(const std::string& path)> openBuffer;
  // Asked once per line read: true ends the conversion at once as cancelled.
  std::function<bool()> cancelled;
};

BufferConversionResult ConvertBuffer(const BufferConversionRequest& request);

}  // namespace vivivav::lsp
