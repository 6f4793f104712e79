#include "music/analysis_index.h"

#include <stdexcept>

namespace vivivav {

namespace {

uint32_t Word(const char (&four)[4]) {
  uint32_t w;
  std::memcpy(&w, four, sizeof w);
  return w;
}

}  // namespace

CommandPatterns::CommandPatterns() {
  single_.fill(kNoCommand);
  size_t n = 0;
  for (size_t byte = 0; byte < 256; ++byte) {
    first_[byte] = static_cast<uint8_t>(n);
    for (size_t row = 0; row < CommandTable.size(); ++row) {
      const std::string_view c = CommandTable[row].sString;
      if (c.empty() || c.size() > 4) throw std::logic_error("command index: a command of 1 to 4 bytes expected");
      if (static_cast<unsigned char>(c[0]) != byte) continue;
      char bytes[4] = {0, 0, 0, 0}, mask[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < c.size(); ++k) {
        bytes[k] = c[k];
        mask[k] = static_cast<char>(0xff);
      }
      patterns_[n++] = Pattern{Word(bytes), Word(mask), static_cast<uint8_t>(row), static_cast<uint8_t>(c.size())};
      ++count_[byte];
      if (c.size() == 1) {
        single_[byte] = static_cast<uint8_t>(row);
      } else {
        const unsigned pair = static_cast<unsigned>(byte) | static_cast<unsigned>(static_cast<unsigned char>(c[1]))
                                                                << 8;
        longerStarts_[pair / 64] |= uint64_t{1} << (pair % 64);
      }
    }
  }
  pairRow_.fill(kNoCommand);
  for (unsigned byte = 0; byte < 256; ++byte) {
    if (count_[byte] == 0) continue;  // most bytes start no command
    for (unsigned second = 0; second < 256; ++second) {
      uint8_t& row = pairRow_[byte | second << 8];
      for (const Pattern *pattern = &patterns_[first_[byte]], *last = pattern + count_[byte]; pattern != last;
           ++pattern) {
        if (pattern->size > 1 && (pattern->bytes >> 8 & 0xff) != second) continue;
        row = pattern->size > 2 ? kLonger : pattern->row;  // the first that may stand there decides
        break;
      }
    }
  }
}

const CommandPatterns& CommandPatterns::Get() {
  static const CommandPatterns patterns;
  return patterns;
}

CommandIndex::CommandIndex(std::string_view text) {
  if (text.size() >= kNowhere32) throw std::length_error("command index: a text of 4 GiB or more");
  const CommandPatterns& patterns = CommandPatterns::Get();
  for (size_t p = 0; p < text.size(); ++p) {
    if (!patterns.MayStart(static_cast<unsigned char>(text[p]))) continue;  // most bytes: digits, "^", "."
    patterns.ForEachRowAt(text, p, [&](uint8_t row) { occurrences_[row].push_back(static_cast<uint32_t>(p)); });
  }
  for (auto& list : occurrences_) {
    occurrenceCount_ += list.size();
    list.push_back(kNowhere32);
  }
  StartAt(0);
}

void CommandIndex::StartAt(size_t lo) {
  for (size_t r = 0; r < kRows; ++r) {
    cursor_[r] = occurrences_[r].data();
    Advance(r, lo);
  }
}

}  // namespace vivivav
