// The note of a track that stands at a place of a source file, from the events of an analysis.
#pragma once

#include <string>
#include <vector>

#include "app/lsp/buffer_conversion.h"

namespace vivivav {
class Conversion;
}

namespace vivivav::lsp {

// In each track, the first note whose text covers column `column` of line `line` (both from 1) of
// the file of normal path `path`: a line of several tracks plays its notes in each. Empty when no
// note stands there.
std::vector<NoteFacts> FindNotes(Conversion& conv, const std::string& path, int64_t line, int64_t column);

}  // namespace vivivav::lsp
