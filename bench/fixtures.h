// Deterministic inputs shared by the micro-benchmarks: long track texts and lines.
#pragma once

#include <string>

#include "core/conversion.h"
#include "core/host.h"
#include "core/session.h"

namespace vivivav::bench {

// A track text of at least `chars` characters made of realistic phrases (notes, loops, tuplets,
// ties, portamento, echo groups, state changes), cut into lines of about 100 characters.
TextList LongTrackLines(size_t chars);

// One line of `chars` characters of notes and upper-case command words, for the text routines.
std::string LongLine(size_t chars);

// A session and conversion with a host that keeps messages, as a test would build them.
struct Context {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};
};

}  // namespace vivivav::bench
