/*
 * Compares definitions by number or by values and writes one as an output line. SameCheck looks at
 * the values alone, so equal values under different numbers or types count as the same.
 */
#include "core/envelope.h"

#include <algorithm>

#include "core/common.h"

namespace vivivav {

bool clsEnvelope::CheckIndex(int16_t i) const {
  return std::find(colOLDIndex.begin(), colOLDIndex.end(), i) != colOLDIndex.end();
}

int16_t clsEnvelope::Compare(const clsEnvelope& e1, const clsEnvelope& e2) {
  if (e1.index > e2.index) return 1;
  if (e1.index < e2.index) return -1;
  return 0;
}

bool clsEnvelope::SameCheck(const clsEnvelope& e1, const clsEnvelope& e2) { return e1.colValue == e2.colValue; }

std::string clsEnvelope::OutLine() {
  strValue.clear();
  for (const auto& value : colValue) {
    strValue += ' ';
    strValue += value;
  }
  // Each value brought its own leading space, so a definition without values gives "@EP0 = { }".
  return sType + Dec(index) + " = {" + strValue + " }";
}

}  // namespace vivivav
