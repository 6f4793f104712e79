// Names of the temporary files written beside an output before they are renamed over it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vivivav {

// ".NAME.vivivav-PID-N.tmp" beside `target`, with NAME cut (at a character boundary) so that the
// whole name keeps within `nameMax` bytes, the longest name the folder's file system takes.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target, size_t nameMax);

// Removes the temporaries beside `target` that a run which has ended (killed, or out of power)
// left behind; those of a run still going are kept.
void RemoveStaleTemporaries(const std::filesystem::path& target, size_t nameMax);

}  // namespace vivivav
