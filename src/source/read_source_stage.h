// Stage 1: source lines sorted into macros, tracks and header lines; track lines walked.
#pragma once

#include <string>

namespace vivivav {

class Conversion;

// Fills conv.HeaderLines, conv.Tracks (with their colOut) and the registries.
// Throws ConversionFailure when the input file itself cannot be read.
void ReadSourceStage(Conversion& conv, const std::string& InPath);

}  // namespace vivivav
