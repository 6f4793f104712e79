#include "music/silent_command.h"

#include <array>
#include <stdexcept>

#include "core/common.h"
#include "core/host.h"
#include "music/command_table.h"

namespace vivivav {

namespace {

// Command events carry the command they were cut at in front; plain text never holds one.
bool StartsWithTableCommand(std::string_view text) {
  for (const auto& row : CommandTable)
    if (StartsWith(text, row.sString)) return true;
  return false;
}

// Bit n of the entry of a character: a state word of n characters starts with it. Most texts
// a command event holds are no state word, and this tells at once.
const std::array<uint8_t, 256>& StateWordLengths() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> lengths{};
    for (const auto& word : StateCommands) {
      if (word.empty() || word.size() >= 8) throw std::logic_error("state words have 1 to 7 characters");
      lengths[static_cast<unsigned char>(word[0])] |= static_cast<uint8_t>(1u << word.size());
    }
    return lengths;
  }();
  return table;
}

bool IsStateCommand(std::string_view text) {
  if (text.empty() || text.size() >= 8) return false;
  if (((StateWordLengths()[static_cast<unsigned char>(text[0])] >> text.size()) & 1) == 0) return false;
  for (const auto& word : StateCommands)
    if (word.size() == text.size() && word[0] == text[0] && word.substr(1) == text.substr(1)) return true;
  return false;
}

// Every state word holds one of these letters; most commands hold none.
constexpr std::string_view kStateLetters = "EMD<>@voqPT";

bool HoldsStateLetter(std::string_view text) {
  static constexpr auto kIsStateLetter = [] {
    std::array<bool, 256> table{};
    for (const char c : kStateLetters) table[static_cast<unsigned char>(c)] = true;
    return table;
  }();
  for (const char c : text)
    if (kIsStateLetter[static_cast<unsigned char>(c)]) return true;
  return false;
}

bool HoldsStateCommand(std::string_view text) {
  for (const auto& word : StateCommands)
    if (Contains(text, word)) return true;
  return false;
}

}  // namespace

// The first state word a text contains decides, and no state word contains one listed before
// it, so a text that is a state word writes nothing whichever word is met first.
bool WritesNothing(const clsNote& n) {
  const std::string_view text = n.str;
  if (IsStateCommand(text)) return true;
  if (HoldsStateLetter(text) && HoldsStateCommand(text)) {
    // "@t1,150" or "@q2" merely contain a state word and are written as themselves.
    if (!StartsWithTableCommand(text)) throw ConversionStop(MessageId::StopStateCommand);
    return false;
  }
  return (n.Trk == "D" || n.Trk == "E") && n.str == "K";
}

// A note's text starts with its name and a state dump with the tempo and "o"; only a command
// can write nothing.
bool clsNote::HasText() const {
  if (!Note.empty() || str == "?") return true;
  // Nothing to write needs no reading of the command (which cannot stop on an empty text).
  if (str.empty() && Val1.empty() && Length.empty()) return false;
  return !WritesNothing(*this);
}

}  // namespace vivivav
