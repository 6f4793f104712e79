/*
 * Formats messages onto the stream, flushing after each immediate one but only once for a
 * collected batch.
 */
#include "core/host.h"

#include <ostream>

namespace vivivav {

void StreamHost::ShowImmediate(const Message& message) { out_ << FormatMessage(message, style_) << std::flush; }

void StreamHost::ShowErrors(const std::vector<Message>& messages) {
  for (const auto& m : messages) out_ << FormatMessage(m, style_);
  out_ << std::flush;
}

}  // namespace vivivav
