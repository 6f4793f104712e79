// One conversion of an input file into an output file, stage after stage.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/conversion.h"
#include "core/host.h"
#include "core/session.h"

namespace vivivav {

struct ConversionOutcome {
  bool written = false;        // the output file was written
  std::string failure;         // why not, one plain line, when !written
  std::string failureEnglish;  // the same in English
  std::string failureCode = "conversion-failed";
  bool stopped = false;                  // an internal check ended it ("あるのか･･･", "なんで？")
  std::vector<Message> messages;         // the conversion's ErrorList
  std::vector<std::string> sourceFiles;  // the files the loader read (input and includes)
};

// The path that stands for standard input as InPath and standard output as OutPath.
inline constexpr const char* kStandardStream = "-";

// Converts InPath into OutPath. FirstRun 1 starts the kept registries afresh; any other value
// keeps them (a later file of a batch). Messages are shown through the host at the end.
// `stdinBytes` is the source when InPath is "-"; an OutPath of "-" writes to standard output,
// likewise whole or not at all.
ConversionOutcome ConversionDriver(Session& session, Host& host, const std::string& InPath, const std::string& OutPath,
                                   int16_t FirstRun, const std::optional<std::string>& stdinBytes = std::nullopt);

// The three stages of one conversion, for callers that need the conversion itself (tests, the
// fuzzer); nothing is written but debug files. Throws ConversionStop / ConversionFailure.
void RunConversion(Conversion& conv, const std::string& InPath, int16_t FirstRun);
// The same up to the analysis: the events of every track as written, renumbered, before effects.
void RunAnalysis(Conversion& conv, const std::string& InPath, int16_t FirstRun);

void AnalysisStage(Conversion& conv);
void EffectsStage(Conversion& conv);

// The lines of the output file: header lines, definition lines, then the tracks in the layout
// that iLine chooses; and the same as the text of the file (every line ending in CR LF).
std::vector<std::string> BuildOutputLines(Conversion& conv);
std::string BuildOutputText(Conversion& conv);

// The text of the output file as pieces in order, pointing into the tracks' lines (which must
// outlive it) and into the definition lines and track letters held here.
struct OutputPieces {
  std::vector<std::string> definitions;
  std::vector<std::string> letters;  // each track's letter and the blank after it
  std::vector<std::string_view> pieces;
};
OutputPieces BuildOutputPieces(Conversion& conv);

}  // namespace vivivav
