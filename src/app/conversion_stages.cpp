// The stages of a conversion after the source: analysis, renumbering and effects, run track by
// track so that a track's events live only from its analysis to its lines.
#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

#include "app/driver.h"
#include "core/track_work.h"
#include "defs/registry.h"
#include "effects/echo.h"
#include "effects/portamento.h"
#include "effects/tie_merge.h"
#include "music/command_table.h"
#include "source/read_source_stage.h"

namespace vivivav {

namespace {

std::array<DefinitionRegistry*, 5> KeptList(KeptRegistries& kept) {
  return {&kept.EP, &kept.MP, &kept.EN, &kept.v, &kept.at};
}

void SetUpRegistries(Conversion& conv, int16_t FirstRun) {
  KeptRegistries& kept = conv.session.kept;
  if (FirstRun == 1) {
    kept = KeptRegistries{};
  } else {
    for (auto* r : KeptList(kept)) ClearOldIndexes(*r);
  }
  conv.own = OwnRegistries{};
  auto count = [](const DefinitionRegistry& r) { return static_cast<int16_t>(std::min<size_t>(r.size(), 32767)); };
  conv.KeptCount = {count(kept.EP), count(kept.MP), count(kept.EN), count(kept.v), count(kept.at)};
}

// The kept registries as they were before packing, to put back when the conversion fails in its
// analysis: packing comes before the analysis here, but after it in the order the stages keep,
// and a later file of a batch starts from the registries as the failed one left them.
class KeptBeforePacking {
 public:
  explicit KeptBeforePacking(KeptRegistries& kept) {
    auto from = KeptList(kept);
    for (size_t r = 0; r < from.size(); ++r)
      for (const auto& e : *from[r]) records_[r].push_back({e, e->index, e->colOLDIndex});
  }
  void Restore(KeptRegistries& kept) const {
    auto to = KeptList(kept);
    for (size_t r = 0; r < to.size(); ++r) {
      to[r]->clear();
      for (const auto& record : records_[r]) {
        record.e->index = record.index;
        record.e->colOLDIndex = record.old;
        to[r]->push_back(record.e);
      }
    }
  }

 private:
  struct Record {
    EnvelopePtr e;
    int16_t index;
    std::vector<int16_t> old;
  };
  std::array<std::vector<Record>, 5> records_;
};

// The order of a registry that since gained entries and was sorted, to go back to.
using RegistryOrder = std::vector<const clsEnvelope*>;

RegistryOrder OrderOf(const DefinitionRegistry& registry) {
  RegistryOrder order;
  order.reserve(registry.size());
  for (const auto& e : registry) order.push_back(e.get());
  return order;
}

void RestoreOrder(DefinitionRegistry& registry, const RegistryOrder& order) {
  std::unordered_map<const clsEnvelope*, EnvelopePtr> held;
  for (auto& e : registry) held.emplace(e.get(), std::move(e));
  registry.clear();
  for (const clsEnvelope* e : order) registry.push_back(std::move(held.at(e)));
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

void AnalyseTrack(Conversion& conv, Conversion& trackConv, size_t i) {
  const std::string& prefix = conv.settings().AnalysisFile;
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
}

// The tracks that are analysed: all of them, or those before the one that makes the song too long.
size_t TracksWithinLimit(Conversion& conv, size_t limit) {
  // Blanks do not count, so track texts of no more bytes than the limit are within it.
  size_t bytes = 0;
  for (const auto& track : conv.Tracks)
    for (const auto& line : track->colOut) bytes += line.size();
  if (bytes <= limit) return conv.Tracks.size();
  std::vector<size_t> perTrack(conv.Tracks.size());
  ForEachTrack(conv, perTrack.size(), [&](Conversion&, size_t i) { perTrack[i] = TrackCharacters(conv.Tracks[i]); });
  size_t characters = 0, analysed = 0;
  for (; analysed < perTrack.size(); ++analysed) {
    characters += perTrack[analysed];
    if (characters > limit) break;
  }
  return analysed;
}

// Analysis (with packing and renumbering) and effects, each for every track, as one stage after
// another would give them; a track goes through all of them before later tracks are begun, as far
// as the threads allow.
class TrackStages {
 public:
  TrackStages(Conversion& conv, bool analysis, bool effects)
      : conv_(conv), analysis_(analysis), effects_(effects), count_(conv.Tracks.size()) {}

  void Run() {
    if (analysis_) {
      const size_t limit = TrackCharacterLimit(conv_);
      if (const size_t analysed = TracksWithinLimit(conv_, limit); analysed < count_) {
        // Tracks are analysed up to the one that makes the song too long, as one after another would.
        ForEachTrack(conv_, analysed, [&](Conversion& trackConv, size_t i) { AnalyseTrack(conv_, trackConv, i); });
        throw ConversionFailure("トラックが長すぎます: " + conv_.Tracks[analysed].Trk + " (全トラックで" +
                                    Dec(static_cast<int64_t>(limit)) + "文字まで)",
                                "track too long: " + conv_.Tracks[analysed].Trk + " (at most " +
                                    Dec(static_cast<int64_t>(limit)) + " characters in all tracks)");
      }
      Pack();
    }
    std::vector<TrackStage> stages;
    if (analysis_) {
      stages.push_back({{[&](Conversion& trackConv, size_t i) { AnalyseTrack(conv_, trackConv, i); }}});
      stages.push_back({{[&](Conversion& trackConv, size_t i) { renumbering_->Apply(trackConv, conv_.Tracks[i]); }}});
    }
    if (effects_) {
      before_.resize(count_);
      glides_.resize(count_);
      numberedFrom_.resize(count_);
      stages.push_back({{[&](Conversion&, size_t i) { JoinGlides(i); }}});
      numberingStage_ = stages.size();
      stages.push_back({{[&](Conversion& trackConv, size_t i) { NumberGlides(trackConv, i); }, true},
                        {[&](Conversion& trackConv, size_t i) { Finish(trackConv, i); }}});
    }
    const size_t stageCount = stages.size();
    TrackPipeline pipeline(conv_, count_, std::move(stages));
    try {
      pipeline.Run();
      for (size_t s = 0; s < stageCount; ++s) {
        pipeline.Collect(s);
        if (analysis_ && s == 0) SayPacking();
      }
    } catch (...) {
      // A failure before any track's work (no memory for the tracks' conversions) is the first stage's.
      const size_t failed = pipeline.FailedStage();
      Undo(failed < stageCount ? failed : 0, pipeline.FailedTrack());
      throw;
    }
  }

 private:
  // Packing needs only the registries the source filled, so it comes before any track is
  // analysed; its messages wait for those of the analysis.
  void Pack() {
    KeptRegistries& kept = conv_.session.kept;
    keptBeforePacking_.emplace(kept);
    packing_ = conv_.ForTrack(packingHost_);
    PackRegistry(*packing_, kept.EP, conv_.KeptCount.EP);
    PackRegistry(*packing_, kept.MP, conv_.KeptCount.MP);
    PackRegistry(*packing_, kept.EN, conv_.KeptCount.EN);
    PackRegistry(*packing_, kept.v, conv_.KeptCount.v);
    PackRegistry(*packing_, kept.at, conv_.KeptCount.at);
    renumbering_.emplace(CollectDefinitions(conv_));
  }
  void SayPacking() {
    for (const auto& message : packingHost_.immediate) conv_.host.ShowImmediate(message);
    for (const auto& message : packing_->errors.Items()) conv_.errors.AddError(message);
  }

  bool Rebuilt(size_t i) const { return Contains(conv_.settings().CompileTrack, conv_.Tracks[i].Trk); }

  // The glides of a track are joined on their own; only their envelope numbers, which all tracks
  // take from one registry in track order, wait for the tracks before.
  void JoinGlides(size_t i) {
    // Events of a track kept as written, to see whether the effects changed any.
    if (!Rebuilt(i)) before_[i] = conv_.Tracks[i].colNote;
    glides_[i].Join(conv_.Tracks[i]);
  }
  void NumberGlides(Conversion& trackConv, size_t i) {
    numberedFrom_[i] = OrderOf(conv_.session.kept.EP);
    glides_[i].Number(trackConv);
  }
  void Finish(Conversion& trackConv, size_t i) {
    clsTrack& track = conv_.Tracks[i];
    const Settings& s = conv_.settings();
    const bool asWritten = !Rebuilt(i);
    // The events that the effects take out of a rebuilt track hold the echo's joined notes. A
    // track kept as written tells its changes by the events' addresses: none is taken there.
    EchoRoom room;
    room.notes = !asWritten;
    NoteList* emptied = asWritten ? nullptr : &room.spare;
    glides_[i].CloseUp(emptied);
    NoteList& before = before_[i];
    // Joined ties do not count: the downstream compiler joins "&" ties itself.
    const clsNote* lost = asWritten ? FirstChanged(track.colNote, before) : nullptr;
    if (s.Delay == 1) {
      MergeTies(track, emptied);
      if (asWritten && !lost) before = track.colNote;
      DelayTrack(trackConv, track, std::move(room));
      if (asWritten && !lost) lost = FirstChanged(track.colNote, before);
    }
    if (!asWritten) {
      track.MakecolOut(trackConv);
    } else if (lost) {
      // Glides and echo rewrote events that this track's output, kept as written, never shows.
      trackConv.ReportAt(MessageId::EffectsNotShown, {std::string(track.Trk)}, *lost);
    }
    NoteList().swap(before);
    glides_[i] = TrackGlides{};
    if (conv_.releaseTrackWork) ReleaseTrackWork(track);
  }

  // What a failure of a track-by-track run would have left of the registries a batch keeps:
  // nothing packed when the analysis failed, and no glide numbered past the stage and track that
  // failed.
  void Undo(size_t stage, size_t track) {
    KeptRegistries& kept = conv_.session.kept;
    if (analysis_ && stage == 0) {
      keptBeforePacking_->Restore(kept);
      return;
    }
    if (!effects_) return;
    const size_t firstNotNumbered = stage < numberingStage_ ? 0 : track + 1;
    if (firstNotNumbered < count_ && numberedFrom_[firstNotNumbered])
      RestoreOrder(kept.EP, *numberedFrom_[firstNotNumbered]);
  }

  Conversion& conv_;
  const bool analysis_, effects_;
  const size_t count_;
  std::optional<KeptBeforePacking> keptBeforePacking_;
  RecordingHost packingHost_;
  std::unique_ptr<Conversion> packing_;
  std::optional<NoteRenumbering> renumbering_;
  std::vector<NoteList> before_;
  std::vector<TrackGlides> glides_;
  std::vector<std::optional<RegistryOrder>> numberedFrom_;  // kept.EP before the track's glides were numbered
  size_t numberingStage_ = 0;                               // the stage that numbers the glides
};

}  // namespace

void AnalysisStage(Conversion& conv) { TrackStages(conv, true, false).Run(); }

void EffectsStage(Conversion& conv) { TrackStages(conv, false, true).Run(); }

void RunAnalysis(Conversion& conv, const std::string& InPath, int16_t FirstRun) {
  BuildCommandTables();
  SetUpRegistries(conv, FirstRun);
  ReadSourceStage(conv, InPath);
  AnalysisStage(conv);
}

void RunConversion(Conversion& conv, const std::string& InPath, int16_t FirstRun) {
  BuildCommandTables();
  SetUpRegistries(conv, FirstRun);
  ReadSourceStage(conv, InPath);
  TrackStages(conv, true, true).Run();
}

}  // namespace vivivav
