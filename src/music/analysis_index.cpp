#include "music/analysis_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vivivav {

namespace {

// A command as the four bytes from its place on (padded with 0, which no command holds) and a
// mask of its own bytes, so that one comparison tells whether it stands at a place of the text.
struct Pattern {
  uint32_t bytes = 0, mask = 0;
  uint8_t row = 0;
};

uint32_t Word(const char (&four)[4]) {
  uint32_t w;
  std::memcpy(&w, four, sizeof w);
  return w;
}

// The four bytes of the text from p on, 0 past its end.
uint32_t WordAt(std::string_view text, size_t p) {
  char four[4] = {0, 0, 0, 0};
  std::memcpy(four, text.data() + p, std::min<size_t>(4, text.size() - p));
  return Word(four);
}

// The patterns sorted by the first byte of their command, in table order within a byte: one pass
// over the text finds them all, and a byte that starts no command costs one look.
struct PatternTable {
  std::array<uint8_t, 256> first{}, count{};
  std::array<Pattern, CommandTable.size()> patterns{};
  // Most places hold a note letter followed by a length, where only the one-byte command can
  // stand: per pair of first two bytes, whether a longer command starts with them, and per byte
  // its one-byte command (kNoCommand: none).
  std::array<uint64_t, 65536 / 64> longerStarts{};
  std::array<uint8_t, 256> single{};
  bool LongerStarts(unsigned pair) const { return (longerStarts[pair / 64] >> (pair % 64) & 1) != 0; }
};
constexpr uint8_t kNoCommand = 0xff;

const PatternTable& Patterns() {
  static const PatternTable table = [] {
    PatternTable t;
    t.single.fill(kNoCommand);
    size_t n = 0;
    for (size_t byte = 0; byte < 256; ++byte) {
      t.first[byte] = static_cast<uint8_t>(n);
      for (size_t row = 0; row < CommandTable.size(); ++row) {
        const std::string_view c = CommandTable[row].sString;
        if (c.empty() || c.size() > 4) throw std::logic_error("command index: a command of 1 to 4 bytes expected");
        if (static_cast<unsigned char>(c[0]) != byte) continue;
        char bytes[4] = {0, 0, 0, 0}, mask[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < c.size(); ++k) {
          bytes[k] = c[k];
          mask[k] = static_cast<char>(0xff);
        }
        t.patterns[n++] = Pattern{Word(bytes), Word(mask), static_cast<uint8_t>(row)};
        ++t.count[byte];
        if (c.size() == 1) {
          t.single[byte] = static_cast<uint8_t>(row);
        } else {
          const unsigned pair = static_cast<unsigned>(byte) | static_cast<unsigned>(static_cast<unsigned char>(c[1]))
                                                                  << 8;
          t.longerStarts[pair / 64] |= uint64_t{1} << (pair % 64);
        }
      }
    }
    return t;
  }();
  return table;
}

}  // namespace

CommandIndex::CommandIndex(std::string_view text) {
  if (text.size() >= kNowhere32) throw std::length_error("command index: a text of 4 GiB or more");
  const PatternTable& table = Patterns();
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* const end = begin + text.size();
  const unsigned char* const wholeWordsEnd = text.size() < 4 ? begin : end - 3;  // four bytes left
  for (const unsigned char* at = begin; at != end; ++at) {
    const size_t count = table.count[*at];
    if (count == 0) continue;  // most bytes: digits, "^", "."
    const unsigned second = at + 1 != end ? at[1] : 0;
    if (!table.LongerStarts(*at | second << 8)) {
      if (table.single[*at] != kNoCommand) occurrences_[table.single[*at]].push_back(static_cast<uint32_t>(at - begin));
      continue;
    }
    uint32_t word;
    if (at < wholeWordsEnd)
      std::memcpy(&word, at, sizeof word);
    else
      word = WordAt(text, static_cast<size_t>(at - begin));
    const Pattern* pattern = &table.patterns[table.first[*at]];
    for (const Pattern* last = pattern + count; pattern != last; ++pattern)
      if ((word & pattern->mask) == pattern->bytes)
        occurrences_[pattern->row].push_back(static_cast<uint32_t>(at - begin));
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
