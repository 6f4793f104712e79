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

// The first row whose command occurs in a piece of text wins, so the order is behaviour. Here,
// so that the parser's tables can be worked out from it while compiling.
// clang-format off
inline constexpr std::array<clsConst, 72> CommandTable = {{
    {"0", "DLOF"}, {"1", "DL"},   {"0", "MPOF"}, {"0", "EPOF"}, {"0", "ENOF"}, {"0", "NB"},
    {"0", "/*"},   {"0", "*/"},   {"0", "!"},    {"0", "?"},    {"0", "<"},    {"0", ">"},
    {"0", "L"},    {"0", "&"},    {"0", "{"},    {"0", "["},    {"0", "("},    {"0", "|:"},
    {"1", "MP"},   {"1", "EP"},   {"1", "EN"},   {"1", "@@"},   {"1", "@vr"},  {"1", "@v"},
    {"1", "v+"},   {"1", "v-"},   {"1", "v"},    {"1", "o"},    {"2", "@t"},   {"1", "t"},
    {"1", "@q"},   {"1", "q"},    {"1", "D"},    {"1", "]"},    {"1", ":|"},   {"2", "@n"},
    {"1", "@"},    {"1_2", "c+"}, {"1_2", "c-"}, {"1_2", "d+"}, {"1_2", "d-"}, {"1_2", "e+"},
    {"1_2", "e-"}, {"1_2", "f+"}, {"1_2", "f-"}, {"1_2", "g+"}, {"1_2", "g-"}, {"1_2", "a+"},
    {"1_2", "a-"}, {"1_2", "b+"}, {"1_2", "b-"}, {"1_2", "c"},  {"1_2", "d"},  {"1_2", "e"},
    {"1_2", "f"},  {"1_2", "g"},  {"1_2", "a"},  {"1_2", "b"},  {"1_2", "r"},  {"1_2", "w"},
    {"1_2", "l"},  {"1_2", "}"},  {"1_2", ")"},  {"1_2", "POR"}, {"1_2", "TRL"}, {"0", "\\"},
    {"0", "|"},    {"2", "EH"},   {"2", "s"},    {"2", "n"},    {"2", "y"},    {"2", "x"},
}};
// clang-format on
// Upper-case command words that one-letter macro expansion keeps whole, in search order.
extern const std::array<std::string_view, 16> MacroGuardTokens;
// Command words whose effect lives only in the state fields of later events.
extern const std::array<std::string_view, 21> StateCommands;
// Timer periods of the lowest twelve note numbers ("a" of octave 1 first).
extern const std::array<int16_t, 12> PeriodTable;

// The tables are constant data; this exists so the conversion set-up keeps its named step.
void BuildCommandTables();

}  // namespace vivivav
