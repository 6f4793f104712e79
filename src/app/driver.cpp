#include "app/driver.h"

#include <algorithm>
#include <new>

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

// The output bytes are made whole before anything reaches standard output, so a failure
// leaves nothing half written there either.
void WriteToStandardOutput(const std::string& text, Encoding encoding) {
  std::string bytes, error;
  if (!EncodeText(text, encoding, bytes, error) || !WriteStandardOutput(bytes, error))
    throw ConversionFailure("standard output: " + error);
}

std::vector<std::string> DefinitionLines(Conversion& conv) {
  std::vector<std::string> lines;
  for (auto& def : CollectDefinitions(conv)) lines.push_back(def->OutLine());
  return lines;
}

// Each line of the output file in order: header lines, definition lines (made already), then the
// tracks in the layout that iLine chooses. A track line comes as its letter and its text (written
// with a blank between them); other lines have no letter.
template <class Sink>
void ForEachLine(const Conversion& conv, const std::vector<std::string>& definitions, Sink&& sink) {
  const int64_t iLine = conv.settings().iLine;
  for (const auto& h : conv.HeaderLines)
    if (iLine != 0 || !h.empty()) sink(std::string_view(), h);
  for (const auto& def : definitions) sink(std::string_view(), def);

  if (iLine == 0) {
    for (const auto& track : conv.Tracks)
      for (const auto& line : track->colOut) sink(track->Trk, line);
    return;
  }
  int64_t longest = 0;
  for (const auto& track : conv.Tracks)
    longest = std::max<int64_t>(longest, static_cast<int64_t>(track->colOut.size()));
  // Integer division truncating toward zero; b runs to B inclusive, so a last block may be empty.
  const int64_t blocks = longest / iLine;
  for (int64_t b = 0; b <= blocks; ++b) {
    for (const auto& track : conv.Tracks) {
      for (int64_t k = 1; k <= iLine; ++k) {
        int64_t n = b * iLine + k;
        if (n <= static_cast<int64_t>(track->colOut.size())) sink(track->Trk, track->colOut[n - 1]);
      }
    }
    sink(std::string_view(), std::string_view());
  }
}

}  // namespace

std::vector<std::string> BuildOutputLines(Conversion& conv) {
  std::vector<std::string> out;
  ForEachLine(conv, DefinitionLines(conv), [&](std::string_view track, std::string_view line) {
    std::string& text = out.emplace_back();
    if (!track.empty()) text.append(track).append(" ");
    text.append(line);
  });
  return out;
}

std::string BuildOutputText(Conversion& conv) {
  const std::vector<std::string> definitions = DefinitionLines(conv);
  // Measured first: a long song's text is megabytes, and a buffer that outgrows its guess is
  // copied whole into fresh memory twice its size.
  size_t size = 0;
  ForEachLine(conv, definitions, [&](std::string_view track, std::string_view line) {
    size += (track.empty() ? 0 : track.size() + 1) + line.size() + 2;
  });
  std::string text;
  text.reserve(size);
  ForEachLine(conv, definitions, [&](std::string_view track, std::string_view line) {
    if (!track.empty()) text.append(track).append(" ");
    text.append(line).append("\r\n");
  });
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
    const std::string text = BuildOutputText(conv);
    for (auto& track : conv.Tracks) TextList().swap(track->colOut);  // now in `text`
    const Encoding encoding = OutputEncodingFor(conv.inputEncoding);
    if (OutPath == kStandardStream)
      WriteToStandardOutput(text, encoding);
    else if (std::string error; !WriteTextAtomic(OutPath, text, encoding, error))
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
