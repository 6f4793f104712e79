// Definition lines of the header ("@EP0 = { 1 2 3 }") and their registration.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vivivav {

class Conversion;

// Most values one definition line may expand to through its repetitions ("15x30000").
inline constexpr size_t kMaxValuesPerLine = 100000;

// The text that goes to HeaderLines for one header line; empty when it went into a registry.
std::string ReadDefinitionLine(Conversion& conv, const std::string& line);
// Adds a record when the head holds a definition kind; false otherwise.
bool RegisterDefinition(Conversion& conv, const std::string& head, const std::vector<std::string>& values);

// The definition a header line holds as ReadDefinitionLine registers it: its kind and the number
// as written; an empty kind when the line holds none.
struct DefinitionHead {
  std::string_view kind;
  double number = 0;
};
DefinitionHead DefinitionHeadOf(const std::string& line);

// The first definition kind ("@EP", "@EN", "@MP", "@DL", "@v", "@FM", "@N", "@") that occurs in
// the head, in that search order; empty when none does.
std::string_view DefinitionKindOf(std::string_view head);

}  // namespace vivivav
