/*
 * Finds the notes written at a source place by searching the events of a conversion, track by
 * track. Each note's text is mapped back to the source through the conversion's textPlacer and
 * compared with the wanted place. The first match in a track is copied into a NoteFacts, which
 * holds plain values.
 */
#include "app/lsp/note_finder.h"

#include "app/lsp/uri.h"
#include "core/conversion.h"
#include "output/frame_calc.h"

namespace vivivav::lsp {

namespace {

// `path` must already be normalised, as only the event's own file is normalised here. The end is
// exclusive: columns 5 to 8 cover 5, 6 and 7. Without an end on the same line only the first
// column counts.
bool Covers(const MessagePlace& place, const std::string& path, int64_t line, int64_t column) {
  if (!place.at.known() || place.at.line != line || place.at.column == 0) return false;
  if (NormalPath(place.at.file) != path) return false;
  const int64_t end = place.end.known() && place.end.line == place.at.line ? place.end.column : place.at.column + 1;
  return column >= place.at.column && column < end;
}

NoteFacts FactsOf(const clsTrack& track, const clsNote& e, const MessagePlace& place) {
  NoteFacts f;
  f.track = track.Trk;
  f.note = e.Note.text();
  f.octave = e.Oct;
  f.length = e.OutLen();
  f.defaultLength = e.Length.text().empty();
  f.ticks = e.lLen();
  f.position = e.PosSt;
  // As the output writes them; the envelopes and the echo only when they are on (255 is off).
  for (const std::string& text : {e.OutVol(), e.OutQ(), e.OutEnv()})
    if (!text.empty()) f.inForce.push_back(text);
  if (e.EP != 255) f.inForce.push_back(e.OutEP());
  if (e.EN != 255) f.inForce.push_back(e.OutEN());
  if (e.MP != 255) f.inForce.push_back(e.OutMP());
  if (e.DL != 255) f.inForce.push_back("DL" + std::to_string(e.DL));
  f.column = place.at.column;
  f.endColumn = place.end.known() ? place.end.column : place.at.column + 1;
  return f;
}

}  // namespace

std::vector<NoteFacts> FindNotes(Conversion& conv, const std::string& path, int64_t line, int64_t column) {
  std::vector<NoteFacts> found;
  if (!conv.textPlacer) return found;
  for (size_t i = 0; i < conv.Tracks.size(); ++i) {
    clsTrack& track = conv.Tracks[i];
    auto place = conv.textPlacer(i);
    for (size_t k = 0; k < track.colNote.size(); ++k) {
      const clsNote& e = *track.colNote[k];
      if (!e.IsNote()) continue;
      // The note and its written length together: "c" with "4." is 3 bytes.
      const uint32_t size = static_cast<uint32_t>(e.Note.text().size() + e.Length.text().size());
      const MessagePlace at = place(&e, 0, size);
      if (!Covers(at, path, line, column)) continue;
      // Its position counts the loops before it as the output's measures do.
      PlaceEvents(conv, track.colNote);
      // FactsOf copies PosSt, so it has to run after PlaceEvents.
      found.push_back(FactsOf(track, *track.colNote[k], at));
      break;
    }
  }
  return found;
}

}  // namespace vivivav::lsp
