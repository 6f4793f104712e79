// A conversion with one track whose collected text is given, for parser and output tests.
#pragma once

#include <string>
#include <vector>

#include "core/conversion.h"

namespace vivivav::test {

struct TrackFixture {
  Session session;
  RecordingHost host;
  Conversion conv{session, host};

  // The track `letter` with `text` as its only collected line, analysed.
  clsTrack& Parse(const std::string& letter, const std::string& text) {
    clsTrack& t = conv.Tracks.Add(letter);
    t.colOut = {text};
    t.Analysis(conv);
    return t;
  }
  // The rebuilt lines of the track, as MakecolOut leaves them.
  std::vector<std::string> Rebuild(const std::string& letter, const std::string& text) {
    clsTrack& t = Parse(letter, text);
    t.MakecolOut(conv);
    return t.colOut;
  }
  std::vector<std::string> Messages() const { return conv.errors.Texts(); }
};

// One event in brief: "N:" note and length, or "S:" command text, ":" argument, "/" length.
inline std::string Describe(const clsNote& e) {
  if (!e.Note.empty()) return "N:" + e.Note + ":" + e.Length;
  std::string s = "S:" + e.str;
  if (!e.Val1.empty()) s += ":" + e.Val1;
  if (!e.Length.empty()) s += "/" + e.Length;
  return s;
}

inline std::string Describe(const NoteList& events) {
  std::string s;
  for (const auto& e : events) s += (s.empty() ? "" : " ") + Describe(*e);
  return s;
}

}  // namespace vivivav::test
