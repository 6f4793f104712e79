/*
 * Finds the registry for a definition kind, in the session or in this conversion, with null for an
 * unknown kind, and narrows numbers to 16 bits.
 */
#include "app/conversion.h"

#include <cmath>
#include <limits>

namespace vivivav {

DefinitionRegistry* Conversion::RegistryOf(std::string_view kind) {
  KeptRegistries& k = session.kept;
  if (kind == "@EP") return &k.EP;
  if (kind == "@MP") return &k.MP;
  if (kind == "@EN") return &k.EN;
  if (kind == "@v") return &k.v;
  if (kind == "@") return &k.at;
  if (kind == "@DL") return &own.DL;
  if (kind == "@N") return &own.N;
  if (kind == "@FM") return &own.FM;
  return nullptr;
}

int16_t Conversion::ToInt16(double x, const std::string& what) {
  if (auto r = TryRoundToInt16(x)) return *r;
  AddError("数値が範囲外です: " + what);
  // NaN compares false with 0, so without this line it would become 32767.
  if (std::isnan(x)) return 0;
  return x < 0 ? std::numeric_limits<int16_t>::min() : std::numeric_limits<int16_t>::max();
}

}  // namespace vivivav
