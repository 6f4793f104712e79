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

// Where a message stands: 1-based line and column (code points) in a file, the end excluded;
// line 0 is nowhere, column 0 the whole line.
struct DiagnosticPlace {
  std::string file;  // a normal path (see NormalPath)
  int64_t line = 0, column = 0, endLine = 0, endColumn = 0;
};

struct MessageNote {
  DiagnosticPlace place;
  std::string text;
};

// One time a message was said: where, and the macro uses it came through (innermost first).
struct MessageOccurrence {
  DiagnosticPlace place;
  std::vector<MessageNote> notes;
};

struct ConversionMessage {
  std::string code;
  std::string text;                            // in the language asked for
  bool error = false;                          // the conversion stopped or gave no output
  std::vector<MessageOccurrence> occurrences;  // every one; none when the text has no place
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

// A note of a track as the analysis left it, for a hover.
struct NoteFacts {
  std::string track;  // the track's letter
  std::string note;   // "c+", "r", "w", "@n3,8", ...
  int16_t octave = 0;
  std::string length;                // as written, the default length filled in ("8" for "c" after "l8", "8." for "c.")
  bool defaultLength = false;        // no length was written
  int32_t ticks = 0;                 // its length in ticks (a quarter note is 3840)
  int32_t position = 0;              // where it starts in its track, in 1/192 of a whole note, loops counted
  std::vector<std::string> inForce;  // volume, quantize, tone and envelopes as the output writes them
  int64_t column = 0, endColumn = 0;  // where it stands on its line, code points from 1, end excluded
};

struct BufferConversionResult {
  bool cancelled = false;  // a newer edit came first; nothing of this is to be shown
  std::vector<ConversionMessage> messages;
  std::shared_ptr<const ConversionFacts> facts;
  std::optional<std::string> output;  // the converted text, when it was asked for and made
  std::vector<NoteFacts> notes;       // the notes asked for, one per track that plays one there
};

struct BufferConversionRequest {
  std::string path;  // the document's file (normal path)
  bool wantOutput = false;
  // The note to find: a line of the document (from 1) and a column on it (code points from 1).
  // The conversion then stops after the analysis, where the events are as written.
  std::optional<std::pair<int64_t, int64_t>> noteAt;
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
