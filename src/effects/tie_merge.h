// The tie merge of a track (clsTrack::Merge), telling which events it emptied.
#pragma once

#include "core/note.h"

namespace vivivav {

// Joins the ties of the track as Merge does; the events the joins take out of its list are
// added to `emptied` when one is given.
void MergeTies(clsTrack& track, NoteList* emptied);

}  // namespace vivivav
