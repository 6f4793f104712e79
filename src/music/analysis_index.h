// Where each command of the table occurs in a track's text, so that every split of the parser is
// answered without rescanning its piece.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "music/command_table.h"

namespace vivivav {

// Which command of the table starts at a place of a text, found from the bytes there: the
// commands sorted by their first byte, in table order within a byte.
class CommandPatterns {
 public:
  static constexpr uint8_t kNoCommand = 0xff;

  // Worked out while compiling: the parser reads it at a fixed address, with no set-up at run time.
  static const CommandPatterns& Get();

  // Whether any command starts with the byte.
  bool MayStart(unsigned char byte) const { return count_[byte] != 0; }
  // The first row of the table whose command starts at `p` and ends inside the text, or
  // kNoCommand.
  uint8_t FirstRowAt(std::string_view text, size_t p) const;
  // Calls found(row) for every row whose command starts at `p` and ends inside the text, in
  // table order.
  template <class Found>
  void ForEachRowAt(std::string_view text, size_t p, Found found) const;

 private:
  // A command as the four bytes from its place on (padded with 0, which no command holds) and a
  // mask of its own bytes, so that one comparison tells whether it stands at a place of the text.
  struct Pattern {
    uint32_t bytes = 0, mask = 0;
    uint8_t row = 0, size = 0;
  };

  constexpr CommandPatterns();
  // The four bytes of the text from p on, 0 past its end.
  static uint32_t WordAt(std::string_view text, size_t p) {
    uint32_t w = 0;
    if (text.size() - p >= sizeof w) {
      std::memcpy(&w, text.data() + p, sizeof w);
    } else {
      char four[4] = {0, 0, 0, 0};
      std::memcpy(four, text.data() + p, text.size() - p);
      std::memcpy(&w, four, sizeof w);
    }
    return w;
  }
  bool LongerStarts(unsigned pair) const { return (longerStarts_[pair / 64] >> (pair % 64) & 1) != 0; }

  std::array<uint8_t, 256> first_{}, count_{};
  std::array<Pattern, CommandTable.size()> patterns_{};
  // Most places hold a note letter followed by a length, where only the one-byte command can
  // stand: per pair of first two bytes, whether a longer command starts with them, and per byte
  // its one-byte command (kNoCommand: none).
  std::array<uint64_t, 65536 / 64> longerStarts_{};
  std::array<uint8_t, 256> single_{};
  // Per pair of first two bytes (0 past the end of the text), the first row found from them
  // alone, or kLonger where a longer command that starts with them may come first.
  static constexpr uint8_t kLonger = 0xfe;
  std::array<uint8_t, 65536> pairRow_{};
};

constexpr CommandPatterns::CommandPatterns() {
  // Four bytes as one word, first byte lowest, as WordAt reads them.
  const auto word = [](const std::array<unsigned char, 4>& four) {
    return uint32_t{four[0]} | uint32_t{four[1]} << 8 | uint32_t{four[2]} << 16 | uint32_t{four[3]} << 24;
  };
  single_.fill(kNoCommand);
  size_t n = 0;
  for (size_t byte = 0; byte < 256; ++byte) {
    first_[byte] = static_cast<uint8_t>(n);
    for (size_t row = 0; row < CommandTable.size(); ++row) {
      const std::string_view c = CommandTable[row].sString;
      if (c.empty() || c.size() > 4) throw std::logic_error("command index: a command of 1 to 4 bytes expected");
      if (static_cast<unsigned char>(c[0]) != byte) continue;
      std::array<unsigned char, 4> bytes{}, mask{};
      for (size_t k = 0; k < c.size(); ++k) {
        bytes[k] = static_cast<unsigned char>(c[k]);
        mask[k] = 0xff;
      }
      patterns_[n++] = Pattern{word(bytes), word(mask), static_cast<uint8_t>(row), static_cast<uint8_t>(c.size())};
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
      for (size_t k = first_[byte], last = k + count_[byte]; k != last; ++k) {
        const Pattern& pattern = patterns_[k];
        if (pattern.size > 1 && (pattern.bytes >> 8 & 0xff) != second) continue;
        row = pattern.size > 2 ? kLonger : pattern.row;  // the first that may stand there decides
        break;
      }
    }
  }
}

inline const CommandPatterns& CommandPatterns::Get() {
  static constexpr CommandPatterns patterns;
  return patterns;
}

inline uint8_t CommandPatterns::FirstRowAt(std::string_view text, size_t p) const {
  const unsigned char byte = static_cast<unsigned char>(text[p]);
  const unsigned second = p + 1 < text.size() ? static_cast<unsigned char>(text[p + 1]) : 0;
  const uint8_t row = pairRow_[byte | second << 8];
  if (row != kLonger) return row;
  const uint32_t word = WordAt(text, p);
  for (const Pattern *pattern = &patterns_[first_[byte]], *last = pattern + count_[byte]; pattern != last; ++pattern)
    if ((word & pattern->mask) == pattern->bytes) return pattern->row;
  return kNoCommand;
}

template <class Found>
void CommandPatterns::ForEachRowAt(std::string_view text, size_t p, Found found) const {
  const unsigned char byte = static_cast<unsigned char>(text[p]);
  if (count_[byte] == 0) return;
  const unsigned second = p + 1 < text.size() ? static_cast<unsigned char>(text[p + 1]) : 0;
  if (!LongerStarts(byte | second << 8)) {
    if (single_[byte] != kNoCommand) found(single_[byte]);
    return;
  }
  const uint32_t word = WordAt(text, p);
  for (const Pattern *pattern = &patterns_[first_[byte]], *last = pattern + count_[byte]; pattern != last; ++pattern)
    if ((word & pattern->mask) == pattern->bytes) found(pattern->row);
}

class CommandIndex {
 public:
  // Indexes every (also overlapping) occurrence of every row in `text`.
  explicit CommandIndex(std::string_view text);

  struct Hit {
    size_t row;  // position of the row in CommandTable
    size_t pos;  // first position of the command wholly inside the piece
  };
  // The first row, from `fromRow` on, that occurs wholly inside the piece [lo, hi) of the text.
  // The parser asks with `lo` never going back, so each occurrence is passed once; a call with a
  // smaller `lo` than the one before is answered too, after starting over.
  std::optional<Hit> FirstRow(size_t fromRow, size_t lo, size_t hi);
  // How many occurrences there are of all rows together.
  size_t Occurrences() const { return occurrenceCount_; }

 private:
  static constexpr size_t kRows = CommandTable.size();
  static constexpr size_t kNowhere = static_cast<size_t>(-1);

  // Every row at its first occurrence at or after lo.
  void StartAt(size_t lo);
  // Moves the row on to its first occurrence at or after lo.
  void Advance(size_t row, size_t lo);

  // Per row its occurrences, ascending and ended by kNowhere32 (a text is shorter than 4 GiB).
  static constexpr uint32_t kNowhere32 = static_cast<uint32_t>(-1);
  std::array<std::vector<uint32_t>, kRows> occurrences_;
  // Per row its current occurrence and where that starts and ends (kNowhere: none left). A row
  // moves on only when a split finds its occurrence ending inside the piece, so a split mostly
  // just reads the ends of the rows in one short run.
  std::array<const uint32_t*, kRows> cursor_{};
  std::array<size_t, kRows> nextStart_{};
  std::array<size_t, kRows + 1> nextEnd_{};  // and a 0 after the last row, inside every piece
  size_t lo_ = 0;
  size_t occurrenceCount_ = 0;
};

// Inline: the parser asks once per event.
inline void CommandIndex::Advance(size_t row, size_t lo) {
  const uint32_t* c = cursor_[row];
  while (*c < lo) ++c;  // the list ends in kNowhere32, past every place of the text
  cursor_[row] = c;
  nextStart_[row] = *c == kNowhere32 ? kNowhere : *c;
  nextEnd_[row] = *c == kNowhere32 ? kNowhere : *c + CommandTable[row].sString.size();
}

inline std::optional<CommandIndex::Hit> CommandIndex::FirstRow(size_t fromRow, size_t lo, size_t hi) {
  if (lo < lo_) StartAt(lo);
  lo_ = lo;
  // The earliest start at or after lo is the only candidate of a row: if it runs past hi, so do
  // all later ones. A row is moved on only when its remembered occurrence ends inside the piece:
  // one that starts before lo and still ends past hi has no later occurrence inside either.
  size_t row = fromRow;
  while (true) {
    while (nextEnd_[row] > hi) ++row;  // stops at the sentinel after the last row
    if (row == kRows) return std::nullopt;
    if (nextStart_[row] >= lo) return Hit{row, nextStart_[row]};
    Advance(row, lo);
  }
}

}  // namespace vivivav
