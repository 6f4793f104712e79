// Events as the track parser makes them, and a conversion to run the effects in.
#pragma once

#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/host.h"
#include "core/note.h"
#include "core/session.h"

namespace vivivav::test {

// A track in its start state; change its fields before making events, as commands would.
struct TrackState : clsTrack {
  explicit TrackState(const std::string& letter = "A") {
    Trk = letter;
    ResetState();
  }
  // A note, rest or wait event ("c", "r", "c+", "n40,") with its length as written.
  NotePtr Note(const std::string& word, const std::string& length = "") const {
    NotePtr n = made.Make();
    n->Init(*this);
    n->Note = word;
    n->Length = length;
    return n;
  }
  // A command or plain-text event ("*", "&", "t150", "[").
  NotePtr Text(const std::string& text) const {
    NotePtr n = made.Make();
    n->Init(*this);
    n->str = text;
    return n;
  }
  // The events made here, which live as long as this state.
  mutable EventStore made;
};

struct ConversionFixture {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};

  clsTrack& AddTrack(const NoteList& events, const std::string& letter = "A") {
    clsTrack& t = conv.Tracks.Add(letter);
    t.ResetState();
    t.colNote = events;
    return t;
  }
  std::vector<std::string> errors() const { return conv.errors.Texts(); }
};

}  // namespace vivivav::test
