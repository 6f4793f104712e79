#include "music/analysis.h"

#include "app/conversion.h"

namespace vivivav {

// Placeholder until the parser lands.
void clsTrack::Analysis(Conversion&) { ResetState(); }

NoteList AnalyseText(Conversion&, clsTrack&, std::string_view) { return {}; }
std::string ReadArgument(std::string_view, std::string_view, int) { return {}; }
TwoArguments ReadTwoArguments(std::string_view, std::string_view) { return {}; }
void KeepEvent(NoteList& list, const clsNote& event) { AppendCopy(list, event); }

}  // namespace vivivav
