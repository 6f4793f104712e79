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

}  // namespace vivivav
