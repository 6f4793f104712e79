// The place in the files of any stretch of a track's collected text, through macros, key
// markers, jumps and the lines that name several tracks.
#pragma once

#include <cstdint>
#include <functional>

#include "core/message.h"

namespace vivivav {

class Conversion;
struct clsNote;
struct clsTrack;

// Gives the place of `size` bytes of the track's preStr at the text of `event` (an event of the
// track's store), or at `offset` without one. It reads the track's lines and
// the conversion's macros as they stand when it is asked, so it serves until the track's work is
// done; it keeps the last line it worked out, since messages come line by line.
std::function<MessagePlace(const clsNote* event, uint32_t offset, uint32_t size)> TrackTextPlacer(
    const Conversion& conv, const clsTrack& track);

// Which byte of `original` each byte of `rewritten` stands for, where `rewritten` is what the
// key markers made of it: markers gone, signs written after notes, doubled signs collapsed.
std::vector<uint32_t> AlignRewritten(std::string_view original, std::string_view rewritten);

}  // namespace vivivav
