// A track's portamento in two steps, so that tracks can glide on threads of their own: all but
// the envelope numbers first, then the numbers, which every track takes from one registry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "core/note.h"
#include "effects/glide.h"

namespace vivivav {

class Conversion;

// clsTrack::Portament is Join, Number and CloseUp one after the other; the effects stage runs
// Join of every track at once, Number in track order and CloseUp with the track's later effects.
class TrackGlides {
 public:
  // Joins the track's glides as Portament does, touching nothing but the track: no envelope
  // numbers yet, and the messages are held back.
  void Join(clsTrack& track);
  // Gives the joined glides their envelope numbers in the registry and says the held messages,
  // as Portament would have in between. Where the registry has no room for a glide, that glide
  // and every one joined after it are taken back, and the messages after it are never said.
  void Number(Conversion& conv);
  // Closes up the places the kept glides emptied and lets go of what was held for Number. The
  // emptied events are added to `emptied` when one is given.
  void CloseUp(NoteList* emptied = nullptr);

 private:
  // One joined glide and what it changed, to give it its number or take it back.
  struct Joined {
    clsNote* source;
    SharedText length, note;  // the source's before the glide
    int16_t oct;
    uint32_t marker, target;           // places in the track
    NotePtr markerEvent, targetEvent;  // emptied from those places
    std::optional<GlideShape> shape;   // none for equal notes, which only tie
    size_t messagesBefore;
  };

  void JoinAll();
  void TakeBackFrom(size_t first);
  static void RestoreSource(const Joined& g);

  clsTrack* track_ = nullptr;
  std::vector<Joined> joined_;
  // A message to say once the glides before it have their numbers, at the "*" it is about.
  struct Said {
    MessageText text;
    const clsNote* at;
  };
  std::vector<Said> messages_;
  bool kept_ = false;           // some glide stayed joined
  std::exception_ptr failure_;  // what stopped Join, raised again once Number is through
};

}  // namespace vivivav
