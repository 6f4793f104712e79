#include "app/driver.h"

#include <algorithm>
#include <new>

#include "core/track_work.h"
#include "defs/registry.h"
#include "effects/portamento.h"
#include "music/command_table.h"
#include "platform/paths.h"
#include "platform/stdio.h"
#include "source/read_source_stage.h"

namespace vivivav {

namespace {

void SetUpRegistries(Conversion& conv, int16_t FirstRun) {
  KeptRegistries& kept = conv.session.kept;
  if (FirstRun == 1) {
    kept = KeptRegistries{};
  } else {
    for (auto* r : {&kept.EP, &kept.MP, &kept.EN, &kept.v, &kept.at}) ClearOldIndexes(*r);
  }
  conv.own = OwnRegistries{};
  auto count = [](const DefinitionRegistry& r) { return static_cast<int16_t>(std::min<size_t>(r.size(), 32767)); };
  conv.KeptCount = {count(kept.EP), count(kept.MP), count(kept.EN), count(kept.v), count(kept.at)};
}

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

// What the output needs of a track is its lines; its events, source lines and texts can go once
// those are made, so that the song is not held in every form at once.
void ReleaseTrackWork(clsTrack& track) {
  NoteList().swap(track.colNote);
  track.noteStore.clear();
  std::vector<clsLine>().swap(track.colLine);
  track.places = {};
  std::string().swap(track.preStr);
  std::string().swap(track.postStr);
}

// Every character of track text can become an event of over a hundred bytes, so a source that
// expands (macros, jumps, includes) into a giant text would take gigabytes; refuse it instead.
// Long songs are fine: the allowance grows with the source, up to a ceiling.
constexpr size_t kMinTrackCharacters = 1000000;
constexpr size_t kMaxTrackCharacters = 8000000;
constexpr size_t kTrackCharactersPerSourceByte = 2;

size_t TrackCharacterLimit(const Conversion& conv) {
  return std::clamp(conv.SourceBytes() * kTrackCharactersPerSourceByte, kMinTrackCharacters, kMaxTrackCharacters);
}

size_t TrackCharacters(const clsTrack& track) {
  size_t n = 0;
  for (const auto& line : track.colOut)
    n += static_cast<size_t>(std::count_if(line.begin(), line.end(), [](char c) { return c != ' ' && c != '\t'; }));
  return n;
}

// The prefix, the letter and ".txt"; a track whose letter an earlier track has in the other case
// gets "_lower" or "_upper" after its letter, so that the two files stay apart where the file
// system ignores case.
std::string DebugFileName(const Conversion& conv, const std::string& prefix, size_t i) {
  const std::string letter(conv.Tracks[i].Trk);
  const std::string folded = ToLowerAscii(letter);
  for (size_t j = 0; j < i; ++j)
    if (ToLowerAscii(conv.Tracks[j].Trk.text()) == folded)
      return prefix + letter + (letter == folded ? "_lower" : "_upper") + ".txt";
  return prefix + letter + ".txt";
}

// The first event of `before` that `now` no longer holds in its place (a glide's "*", the first
// note of an echo), or the first new one when `now` is longer; none when the lists are the same.
const clsNote* FirstChanged(const NoteList& now, const NoteList& before) {
  size_t k = 0;
  while (k < now.size() && k < before.size() && now[k] == before[k]) ++k;
  if (k < before.size()) return before[k];
  return k < now.size() ? now[k] : nullptr;
}

}  // namespace

void AnalysisStage(Conversion& conv) {
  const std::string& prefix = conv.settings().AnalysisFile;
  const size_t limit = TrackCharacterLimit(conv);
  // Tracks are analysed up to the one that makes the song too long, as one after another would.
  std::vector<size_t> perTrack(conv.Tracks.size());
  ForEachTrack(conv, perTrack.size(), [&](Conversion&, size_t i) { perTrack[i] = TrackCharacters(conv.Tracks[i]); });
  size_t characters = 0, analysed = 0;
  for (; analysed < perTrack.size(); ++analysed) {
    characters += perTrack[analysed];
    if (characters > limit) break;
  }
  ForEachTrack(conv, analysed, [&](Conversion& trackConv, size_t i) {
    clsTrack& track = conv.Tracks[i];
    track.Analysis(trackConv);
    if (!prefix.empty()) track.DebugFileOut(trackConv, DebugFileName(conv, prefix, i));
    // The track's lines stay, for the places of the messages of the later stages.
    if (conv.releaseTrackWork) {  // read by nothing after this
      std::string().swap(track.preStr);
      // A rebuilt track's lines are made anew from its events; its lines as read go now, which
      // leaves room for the source lines that the places of later messages are found through.
      if (Contains(conv.settings().CompileTrack, track.Trk)) TextList().swap(track.colOut);
    }
  });
  if (analysed < conv.Tracks.size())
    throw ConversionFailure("トラックが長すぎます: " + conv.Tracks[analysed].Trk + " (全トラックで" +
                                Dec(static_cast<int64_t>(limit)) + "文字まで)",
                            "track too long: " + conv.Tracks[analysed].Trk + " (at most " +
                                Dec(static_cast<int64_t>(limit)) + " characters in all tracks)");
  KeptRegistries& kept = conv.session.kept;
  PackRegistry(conv, kept.EP, conv.KeptCount.EP);
  PackRegistry(conv, kept.MP, conv.KeptCount.MP);
  PackRegistry(conv, kept.EN, conv.KeptCount.EN);
  PackRegistry(conv, kept.v, conv.KeptCount.v);
  PackRegistry(conv, kept.at, conv.KeptCount.at);
  DefinitionRegistry definitions = CollectDefinitions(conv);
  RemapNotes(conv, definitions, conv.Tracks);
}

void EffectsStage(Conversion& conv) {
  const Settings& s = conv.settings();
  const size_t count = conv.Tracks.size();
  // Events of a track kept as written, to see whether the effects changed any.
  std::vector<NoteList> before(count);
  auto rebuilt = [&](size_t i) { return Contains(s.CompileTrack, conv.Tracks[i].Trk); };
  // The glides of every track are joined at once; only their envelope numbers, which all tracks
  // take from one registry in track order, wait for the tracks before.
  std::vector<TrackGlides> glides(count);
  ForEachTrack(conv, count, [&](Conversion&, size_t i) {
    if (!rebuilt(i)) before[i] = conv.Tracks[i].colNote;
    glides[i].Join(conv.Tracks[i]);
  });
  auto number = [&](Conversion& trackConv, size_t i) { glides[i].Number(trackConv); };
  auto rest = [&](Conversion& trackConv, size_t i) {
    clsTrack& track = conv.Tracks[i];
    glides[i].CloseUp();
    const bool asWritten = !rebuilt(i);
    // Joined ties do not count: the downstream compiler joins "&" ties itself.
    const clsNote* lost = asWritten ? FirstChanged(track.colNote, before[i]) : nullptr;
    if (s.Delay == 1) {
      track.Merge(trackConv);
      if (asWritten && !lost) before[i] = track.colNote;
      track.Delay(trackConv);
      if (asWritten && !lost) lost = FirstChanged(track.colNote, before[i]);
    }
    if (!asWritten) {
      track.MakecolOut(trackConv);
    } else if (lost) {
      // Glides and echo rewrote events that this track's output, kept as written, never shows.
      trackConv.ReportAt(MessageId::EffectsNotShown, {std::string(track.Trk)}, *lost);
    }
    NoteList().swap(before[i]);
    if (conv.releaseTrackWork) ReleaseTrackWork(track);
  };
  ForEachTrack(conv, count, rest, number);
}

namespace {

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

void RunAnalysis(Conversion& conv, const std::string& InPath, int16_t FirstRun) {
  BuildCommandTables();
  SetUpRegistries(conv, FirstRun);
  ReadSourceStage(conv, InPath);
  AnalysisStage(conv);
}

void RunConversion(Conversion& conv, const std::string& InPath, int16_t FirstRun) {
  RunAnalysis(conv, InPath, FirstRun);
  EffectsStage(conv);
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
