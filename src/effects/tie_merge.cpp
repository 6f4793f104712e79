#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

// Placeholder until tie merge lands.
void clsTrack::Merge(Conversion&) {}

}  // namespace vivivav
