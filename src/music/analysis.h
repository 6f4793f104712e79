// The track parser: a track's text cut into events by the command table.
#pragma once

#include <string>
#include <string_view>

#include "music/note.h"

namespace vivivav {

class Conversion;

// Events of one piece of a track's text, changing the track's state as it goes.
NoteList AnalyseText(Conversion& conv, clsTrack& track, std::string_view text);
// The argument after the first occurrence of `command`; lengthMode 1 also takes "%", "^", ".".
std::string ReadArgument(std::string_view text, std::string_view command, int lengthMode);

struct TwoArguments {
  std::string first, second, whole;
};
TwoArguments ReadTwoArguments(std::string_view text, std::string_view command);

// Appends a copy of the event unless its stand-alone text is empty.
void KeepEvent(NoteList& list, const clsNote& event);
// The same for a fresh event (only Init and the parsed texts set), which is moved, not copied.
void KeepEvent(NoteList& list, clsNote&& event);

// The state change of a command of kind "0", "1" or "1_2" with its argument. An argument that is
// no number or does not fit 16 bits is reported and leaves the state as it was.
void ChangeTrackState(Conversion& conv, clsTrack& track, std::string_view command, std::string_view argument);
// Whether ChangeTrackState does anything for `command`; the parser skips it for the others.
bool ChangesTrackState(std::string_view command);

// Tuplets resolved into member lengths, both brackets removed; a tuplet that cannot be shared out
// exactly, a nested one and an unclosed "{" stay as written, with a message.
void ResolveTuplets(Conversion& conv, NoteList& events);

}  // namespace vivivav
