// Definition lines of the header ("@EP0 = { 1 2 3 }") and their registration.
#pragma once

#include <string>
#include <vector>

namespace vivivav {

class Conversion;

// The text that goes to HeaderLines for one header line; empty when it went into a registry.
std::string ReadDefinitionLine(Conversion& conv, const std::string& line);
// Adds a record when the head holds a definition kind; false otherwise.
bool RegisterDefinition(Conversion& conv, const std::string& head, const std::vector<std::string>& values);

}  // namespace vivivav
