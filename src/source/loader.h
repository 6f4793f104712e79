// The source loader: a file's meaningful lines with comments removed and includes expanded.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/common.h"

namespace vivivav {

class Conversion;

// Nested include files deeper than this are refused, so no chain of files can exhaust the stack.
inline constexpr size_t kMaxIncludeDepth = 64;
// Files that include the next one twice grow without a cycle; a conversion reads at most this
// many included files, and at most this many bytes of them in all.
inline constexpr size_t kMaxIncludes = 10000;
inline constexpr size_t kMaxIncludedBytes = size_t{64} << 20;

// The kept lines of a source as views: into a file's text where a line stays as written, into a
// text of its own where comments were cut out of it. A deque never moves what it holds, so the
// views stay valid as long as the `texts` do.
struct SourceLines {
  std::deque<std::string> texts;
  std::vector<std::string_view> lines;
};

// The kept lines of `path` ("-" with conv.stdinBytes set reads those bytes), untrimmed, with
// "#INCLUDE" lines replaced by their files' lines when the setting Include is 1. Sets
// conv.inputEncoding. Throws ConversionFailure when the main input cannot be read; an include
// that cannot be read or that would repeat a file on the include stack is reported and skipped.
SourceLines LoadSource(Conversion& conv, const std::string& path);
// The same lines as strings of their own.
TextList LoadSourceLines(Conversion& conv, const std::string& path);

// "#INCLUDE" in any letter case as the first eight characters of a comment-stripped line.
bool IsIncludeLine(std::string_view line);
// The file name of such a line: the rest after "#INCLUDE " without its quotes, trimmed.
std::string IncludeName(std::string_view line);

// The places an include name may be found: the current directory first, then beside the
// including file in `dir` (a song opened from another folder still finds its includes).
std::vector<std::filesystem::path> IncludePlaces(const std::string& name, const std::filesystem::path& dir);

// One raw line with its ";" comment cut, tabs turned to blanks and block comments removed;
// `blockComment` is the open-comment flag of the line's file, carried from line to line.
std::string StripComments(std::string line, bool& blockComment);

}  // namespace vivivav
