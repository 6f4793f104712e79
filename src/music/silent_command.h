// Which command events write no text: the state words, whose effect lives in the fields of later
// events, and "K" on D and E. The parser keeps only events that write something.
#pragma once

#include "core/note.h"

namespace vivivav {

// Whether the command event `n` (no note, not "?") writes nothing. Stops the conversion
// ("あるのか･･･") on a text that holds a state word but starts with no command of the table,
// which no parse can make.
bool WritesNothing(const clsNote& n);

}  // namespace vivivav
