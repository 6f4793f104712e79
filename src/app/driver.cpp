#include "app/driver.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>

#include "defs/registry.h"
#include "platform/paths.h"
#include "platform/stdio.h"

namespace vivivav {

namespace {

bool SameFileNotStream(const std::string& a, const std::string& b) {
  return a != kStandardStream && b != kStandardStream && SameFile(a, b);
}

// The output may not be written over anything the conversion read: the song or a file it includes.
void RefuseOutputOverSource(const Conversion& conv, const std::string& OutPath) {
  for (const auto& file : conv.sourceFiles)
    if (SameFileNotStream(file, OutPath))
      throw ConversionFailure(OutPath + ": 出力ファイルが入力ファイルと同じです (output would overwrite " + file +
                              ", which the conversion read)");
}

// The output is encoded whole before anything reaches standard output, so a failure leaves
// nothing half written there either.
void WriteToStandardOutput(std::span<const std::string_view> text, Encoding encoding) {
  EncodedText bytes;
  std::string error;
  if (!EncodeText(text, encoding, bytes, error) || !WriteStandardOutput(bytes.bytes(), error))
    throw ConversionFailure("standard output: " + error);
}

std::vector<std::string> DefinitionLines(Conversion& conv) {
  std::vector<std::string> lines;
  for (auto& def : CollectDefinitions(conv)) lines.push_back(def->OutLine());
  return lines;
}

constexpr size_t kNoTrack = SIZE_MAX;

// Each line of the output file in order: header lines, definition lines (made already), then the
// tracks in the layout that iLine chooses. A track line comes as its track's index in conv.Tracks
// and its text (written after the letter and a blank); other lines come with kNoTrack.
template <class Sink>
void ForEachLine(const Conversion& conv, const std::vector<std::string>& definitions, Sink&& sink) {
  const int64_t iLine = conv.settings().iLine;
  for (const auto& h : conv.HeaderLines)
    if (iLine != 0 || !h.empty()) sink(kNoTrack, h);
  for (const auto& def : definitions) sink(kNoTrack, def);

  if (iLine == 0) {
    for (size_t t = 0; t < conv.Tracks.size(); ++t)
      for (const auto& line : conv.Tracks[t].colOut) sink(t, line);
    return;
  }
  int64_t longest = 0;
  for (const auto& track : conv.Tracks)
    longest = std::max<int64_t>(longest, static_cast<int64_t>(track->colOut.size()));
  // Integer division truncating toward zero; b runs to B inclusive, so a last block may be empty.
  const int64_t blocks = longest / iLine;
  for (int64_t b = 0; b <= blocks; ++b) {
    for (size_t t = 0; t < conv.Tracks.size(); ++t) {
      const TextList& lines = conv.Tracks[t].colOut;
      for (int64_t k = 1; k <= iLine; ++k) {
        int64_t n = b * iLine + k;
        if (n <= static_cast<int64_t>(lines.size())) sink(t, lines[n - 1]);
      }
    }
    sink(kNoTrack, std::string_view());
  }
}

}  // namespace

std::vector<std::string> BuildOutputLines(Conversion& conv) {
  std::vector<std::string> out;
  ForEachLine(conv, DefinitionLines(conv), [&](size_t track, std::string_view line) {
    std::string& text = out.emplace_back();
    if (track != kNoTrack) text.append(conv.Tracks[track].Trk).append(" ");
    text.append(line);
  });
  return out;
}

OutputPieces BuildOutputPieces(Conversion& conv) {
  OutputPieces out;
  out.definitions = DefinitionLines(conv);
  for (const auto& track : conv.Tracks) out.letters.push_back(track->Trk + " ");
  // Counted first: a long song has a hundred thousand lines, and a list that outgrows its guess
  // is copied whole into fresh memory.
  size_t count = 0;
  ForEachLine(conv, out.definitions, [&](size_t track, std::string_view) { count += track == kNoTrack ? 2 : 3; });
  out.pieces.reserve(count);
  static constexpr std::string_view kLineEnd = "\r\n";
  ForEachLine(conv, out.definitions, [&](size_t track, std::string_view line) {
    if (track != kNoTrack) out.pieces.push_back(out.letters[track]);
    out.pieces.push_back(line);
    out.pieces.push_back(kLineEnd);
  });
  return out;
}

std::string BuildOutputText(Conversion& conv) {
  const OutputPieces output = BuildOutputPieces(conv);
  size_t size = 0;
  for (auto piece : output.pieces) size += piece.size();
  std::string text;
  text.reserve(size);
  for (auto piece : output.pieces) text.append(piece);
  return text;
}

ConversionOutcome ConversionDriver(Session& session, Host& host, const std::string& InPath, const std::string& OutPath,
                                   int16_t FirstRun, const std::optional<std::string>& stdinBytes) {
  ConversionOutcome outcome;
  Conversion conv(session, host);
  conv.stdinBytes = stdinBytes;
  try {
    if (OutPath.empty()) throw ConversionFailure("出力ファイル名がありません (no output file name given)");
    if (SameFileNotStream(InPath, OutPath))
      throw ConversionFailure(OutPath + ": 出力ファイルが入力ファイルと同じです (output would overwrite the input)");
    conv.releaseTrackWork = true;
    RunConversion(conv, InPath, FirstRun);
    RefuseOutputOverSource(conv, OutPath);
    // Written as pieces from the tracks' lines: a long song's text is never joined into a copy.
    const OutputPieces output = BuildOutputPieces(conv);
    const Encoding encoding = OutputEncodingFor(conv.inputEncoding);
    if (OutPath == kStandardStream)
      WriteToStandardOutput(output.pieces, encoding);
    else if (std::string error; !WriteTextAtomic(OutPath, output.pieces, encoding, error))
      throw ConversionFailure(OutPath + ": cannot write: " + error);
    outcome.written = true;
  } catch (const ConversionStop& stop) {
    outcome.stopped = true;
    outcome.failure = stop.what();
    outcome.failureEnglish = KindOf(stop.id).en;
    outcome.failureCode = KindOf(stop.id).code;
  } catch (const ConversionFailure& failure) {
    outcome.failure = failure.what();
    outcome.failureEnglish = failure.english;
  } catch (const std::bad_alloc&) {
    outcome.failure = InPath + ": メモリが足りません (out of memory)";
    outcome.failureCode = "out-of-memory";
  } catch (const std::exception& e) {
    // Never end the program over one file: the window's batch and --watch go on with the next.
    outcome.failure = InPath + ": 内部エラー (internal error): " + e.what();
    outcome.failureCode = "internal-error";
  }
  outcome.messages = conv.errors.Items();
  outcome.sourceFiles = conv.sourceFiles;
  if (!conv.errors.empty()) host.ShowErrors(conv.errors.Items());
  return outcome;
}

}  // namespace vivivav
