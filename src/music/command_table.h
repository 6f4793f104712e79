// The MML command table in search order, and its companion tables (constant data).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vivivav {

// One row of the command table: the argument kind ("0", "1", "1_2" or "2") and the command
// exactly as written in a track.
struct clsConst {
  std::string_view sType;
  std::string_view sString;
};

// The first row whose command occurs in a piece of text wins, so the order is behaviour.
extern const std::array<clsConst, 72> CommandTable;
// Upper-case command words that one-letter macro expansion keeps whole, in search order.
extern const std::array<std::string_view, 16> MacroGuardTokens;
// Command words whose effect lives only in the state fields of later events.
extern const std::array<std::string_view, 21> StateCommands;
// Timer periods of the lowest twelve note numbers ("a" of octave 1 first).
extern const std::array<int16_t, 12> PeriodTable;

// The tables are constant data; this exists so the conversion set-up keeps its named step.
void BuildCommandTables();

}  // namespace vivivav
