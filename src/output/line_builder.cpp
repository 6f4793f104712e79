#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

// Placeholders until the line builder lands.
void clsTrack::frameCalc(Conversion&) {}
void clsTrack::MakecolOut(Conversion&) {}

}  // namespace vivivav
