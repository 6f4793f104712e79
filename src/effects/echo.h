// One echo group (clsDelay): a run of events under one "DL" number, rewritten by its mode.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/message_catalog.h"
#include "core/note.h"

namespace vivivav {

class Conversion;

// What one "@DL" definition asks of its groups, read once per track.
struct EchoSetting {
  enum class Mode { Off, Plain, Quantize };
  int16_t DL = 0;
  bool defined = false;     // no definition: the groups stay as written
  bool wellFormed = false;  // three values
  Mode mode = Mode::Off;
  int32_t wait = 0;
  int32_t cut = 0;
  std::string vol;  // as renumbered by packing
  std::optional<double> volNumber;
  std::optional<int16_t> echoVolume;
  bool volumeOutOfRange = false;  // beyond 16 bits, where SetVol saturates it
};

// What the groups of one track share (effects/echo_steps.h).
struct EchoMemo;

// Events that a track's echo may fill with its joined notes instead of making new ones.
struct EchoRoom {
  // The notes of a group may become its joined notes themselves, and those that do not are spare
  // once the group is rewritten: for a caller that reads the events afterwards only through the
  // track's new list.
  bool notes = false;
  // Events that no list holds any more (those the glides and the tie merge emptied). A joined note
  // in such an event keeps that event's place in the store: no later message speaks of a note.
  NoteList spare;
};

struct clsDelay {
  // 1-based positions in the track's event list; 32-bit so that long tracks cannot wrap them.
  int32_t iStart = 0;
  int32_t iEnd = 0;
  int16_t DL = 0;
  NoteList colNote;
  // Where the joined notes that take the place of the group's notes are made: the track's store,
  // so that a group takes no block of its own; the group's own when none is given.
  EventStore* store = nullptr;
  EventStore noteStore;
  // The track's memo; one of the group's own when none is given.
  EchoMemo* memo = nullptr;
  // Where joined notes may go instead of new events; none: every one is a new event.
  EchoRoom* room = nullptr;

  clsDelay();
  ~clsDelay();
  EventStore& Store() { return store ? *store : noteStore; }
  EchoMemo& Memo();

  void DelayMake(Conversion& conv, const EchoSetting& setting);
  // The echo takes the volume EchoVolume gives for the definition's volume text.
  void DelayMake_Normal(Conversion& conv, int32_t DelayWait, int32_t DelayCut, std::optional<int16_t> echoVolume);
  void DelayMake_Quantize(Conversion& conv, int32_t DelayWait, std::optional<int16_t> echoVolume);
  // A message about the group, at its first event.
  void ReportAtGroup(Conversion& conv, MessageId id, std::vector<std::string> args) const;

 private:
  std::unique_ptr<EchoMemo> ownMemo_;
};
// clsTrack::Delay, filling `room` before it makes new events (Delay gives it none).
void DelayTrack(Conversion& conv, clsTrack& track, EchoRoom room);

// The volume SetVol gives for a volume text, or nothing when the text leaves the volume alone.
std::optional<int16_t> EchoVolume(const std::string& strVol);

}  // namespace vivivav
