#include "defs/definition_line.h"

#include "app/conversion.h"

namespace vivivav {

// Placeholder until definition lines land: every line passes unchanged.
std::string ReadDefinitionLine(Conversion&, const std::string& line) { return line; }

bool RegisterDefinition(Conversion&, const std::string&, const std::vector<std::string>&) { return false; }

}  // namespace vivivav
