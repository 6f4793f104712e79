#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

// Placeholders until the echo lands.
void clsTrack::Delay(Conversion&) {}
void clsNote::SetVol(const std::string&) {}

}  // namespace vivivav
