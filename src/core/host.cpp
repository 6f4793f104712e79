#include "core/host.h"

#include <ostream>

namespace vivivav {

void StreamHost::ShowImmediate(const std::string& message) { out_ << message << '\n' << std::flush; }

void StreamHost::ShowErrors(const std::vector<std::string>& messages) {
  for (const auto& m : messages) out_ << m << '\n';
  out_ << std::flush;
}

}  // namespace vivivav
