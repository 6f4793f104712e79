/*
 * Constant word lists in which a longer word stands before its own prefix ("MPOF" before "MP"), so
 * a first-match search takes the longer one.
 */
#include "music/command_table.h"

namespace vivivav {

const std::array<std::string_view, 16> MacroGuardTokens = {
    "POR", "TRL", "MPOF", "EPOF", "ENOF", "DLOF", "MP", "EP", "EN", "EH", "DL", "NB", "@N", "L", "D", "K",
};

const std::array<std::string_view, 21> StateCommands = {
    "EPOF", "ENOF", "MPOF", "DLOF", "<",  ">",   "@vr", "@v", "v+", "v-", "v",
    "o",    "q",    "EP",   "EN",   "MP", "POR", "TRL", "DL", "@@", "@",
};

// Neighbours differ by a semitone, a factor of about 1.0595: 2034 / 1920 = 1.059.
const std::array<int16_t, 12> PeriodTable = {2034, 1920, 1812, 1710, 1614, 1524, 1438, 1358, 1281, 1209, 1142, 1078};

void BuildCommandTables() {}

}  // namespace vivivav
