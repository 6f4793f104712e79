// The track parser: a track's text cut into events by the command table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/message_catalog.h"
#include "core/note.h"

namespace vivivav {

class Conversion;

// The events of a track's text and what the parser learnt of them as it made them, so that the
// passes after it need not look at every event again.
struct ParsedText {
  NoteList events;
  std::vector<size_t> brackets;                  // the "{" and "}" events, ascending
  std::vector<size_t> undefinedLengths;          // the notes whose length rounds to nothing, ascending
  size_t startMarker = static_cast<size_t>(-1);  // the last "?" event, if any
};

// Events of one piece of a track's text, changing the track's state as it goes.
ParsedText ParseText(Conversion& conv, clsTrack& track, std::string_view text);
NoteList AnalyseText(Conversion& conv, clsTrack& track, std::string_view text);
// The argument after the first occurrence of `command`; lengthMode 1 also takes "%", "^", ".".
std::string ReadArgument(std::string_view text, std::string_view command, int lengthMode);

struct TwoArguments {
  std::string first, second, whole;
};
TwoArguments ReadTwoArguments(std::string_view text, std::string_view command);

// Appends a copy of the event, made in `store`, unless its stand-alone text is empty.
void KeepEvent(EventStore& store, NoteList& list, const clsNote& event);
// The same for a fresh event (only Init and the parsed texts set), which is moved, not copied.
void KeepEvent(EventStore& store, NoteList& list, clsNote&& event);

// The state change of a command of kind "0", "1" or "1_2" with its argument. An argument that is
// no number or does not fit 16 bits is reported and leaves the state as it was.
void ChangeTrackState(Conversion& conv, clsTrack& track, std::string_view command, std::string_view argument);
// Whether ChangeTrackState does anything for `command`; the parser skips it for the others.
bool ChangesTrackState(std::string_view command);
// The change a command makes, looked up once, so that the parser need not search per event.
struct TrackStateChange {
  enum : uint8_t { kNone, kNumber, kOff, kOther };
  uint8_t table = kNone;
  uint8_t entry = 0;
};
TrackStateChange FindTrackStateChange(std::string_view command);
void ChangeTrackState(Conversion& conv, clsTrack& track, TrackStateChange change, std::string_view command,
                      std::string_view argument);
// The same change, which puts its message into `message` instead of reporting it and tells
// whether there is one.
bool ChangeTrackStateQuietly(clsTrack& track, TrackStateChange change, std::string_view command,
                             std::string_view argument, MessageText& message);

// Tuplets resolved into member lengths; a tuplet that cannot be shared out exactly, a nested one
// and an unclosed "{" stay as written, with a message. `brackets` are the positions of the "{"
// and "}" events; the result holds those of the tuplets shared out, whose brackets are to go.
struct TupletSpan {
  size_t open, close;
  // Whether the notes with their share have a defined length: 1 or 0 for all alike, -1 where it
  // depends on each (a share that is added to the note's default length).
  int8_t membersDefined = -1;
};
std::vector<TupletSpan> ResolveTuplets(Conversion& conv, NoteList& events, const std::vector<size_t>& brackets);

}  // namespace vivivav
