#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

// Placeholder until the debug file lands.
void clsTrack::DebugFileOut(Conversion&, const std::string&) {}

}  // namespace vivivav
