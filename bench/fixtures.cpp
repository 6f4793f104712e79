/*
 * Builds repeatable benchmark text by walking a fixed phrase table, so that equal sizes give equal
 * input on each run.
 */
#include "fixtures.h"

#include <array>
#include <string_view>

namespace vivivav::bench {

namespace {

// Each phrase leaves the octave where it found it, so any sequence stays in range.
constexpr std::array<std::string_view, 16> kPhrases = {
    "o4 v12 l8 cdef gab>c<",
    "[cde]4 r8",
    "[c8d8|e8f8]3",
    "[[g8a8]2 b4]2",
    "{cde}4 {gab}8",
    "c4&c8 e8&e16",
    "c4*e4 g8*e8",
    "DL1 c4d8e16r8f8. DLOF",
    "DL2 q6 e4g8a8r16b8 DLOF q8",
    "t150 @v1 EP0 a8b8 EPOF v10",
    "@1 @@0 EN0 MP1 c16d16e16 ENOF MPOF",
    "v+2 d8e8 v-2 f8 r4",
    "o5 c8.d16e8 o4",
    "c%24 d%12 e%48",
    "l16 cdefgfed l8",
    "< a8b8>c8 r8",
};

}  // namespace

TextList LongTrackLines(size_t chars) {
  TextList lines;
  std::string line;
  size_t total = 0;
  for (size_t i = 0; total < chars; ++i) {
    // Since 7 and 16 share no factor, each block of 16 steps uses every phrase once (0, 7, 14, 5,
    // ...), and i / 16 starts the next block one phrase later.
    std::string_view p = kPhrases[(i * 7 + i / 16) % kPhrases.size()];
    line.append(p).push_back(' ');
    total += p.size() + 1;
    if (line.size() >= 100) {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::string LongLine(size_t chars) {
  std::string line;
  for (const auto& l : LongTrackLines(chars)) line += l;
  // The joined lines hold at least `chars` characters, so this only cuts.
  line.resize(chars);
  return line;
}

}  // namespace vivivav::bench
