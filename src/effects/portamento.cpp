#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

// Placeholders until portamento lands.
void clsTrack::Portament(Conversion&) {}
int16_t clsNote::lPORLen() const { return 0; }

}  // namespace vivivav
