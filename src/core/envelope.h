// One envelope or tone definition (clsEnvelope) and the ordered registry of one definition kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vivivav {

struct clsEnvelope {
  std::string sType;
  int16_t index = 0;
  std::vector<int16_t> colOLDIndex;
  bool bNew = false;
  std::vector<std::string> colValue;
  std::string strValue;

  bool CheckIndex(int16_t i) const;
  static int16_t Compare(const clsEnvelope& e1, const clsEnvelope& e2);
  static bool SameCheck(const clsEnvelope& e1, const clsEnvelope& e2);
  // The output line ("@EP0 = { 1 2 3 }"); also rebuilds strValue.
  std::string OutLine();
};

using EnvelopePtr = std::shared_ptr<clsEnvelope>;
using DefinitionRegistry = std::vector<EnvelopePtr>;

// The five registries that a batch of conversions keeps.
struct KeptRegistries {
  DefinitionRegistry EP;  // "@EP"
  DefinitionRegistry MP;  // "@MP"
  DefinitionRegistry EN;  // "@EN"
  DefinitionRegistry v;   // "@v"
  DefinitionRegistry at;  // "@"
};

// The three registries that every conversion makes anew.
struct OwnRegistries {
  DefinitionRegistry DL;  // "@DL"
  DefinitionRegistry N;   // "@N"
  DefinitionRegistry FM;  // "@FM"
};

}  // namespace vivivav
