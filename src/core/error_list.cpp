#include "core/error_list.h"

#include <algorithm>

namespace vivivav {

void ErrorList::AddError(const std::string& message) {
  if (std::find(items_.begin(), items_.end(), message) == items_.end()) items_.push_back(message);
}

}  // namespace vivivav
