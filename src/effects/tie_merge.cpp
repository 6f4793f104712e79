#include "effects/tie_merge.h"

#include "core/conversion.h"
#include "core/event_prefetch.h"
#include "core/note.h"
#include "effects/emptied_events.h"

namespace vivivav {

// A tie marker with no neighbour on one side, or between notes that differ, stays as it is:
// it then reaches the output unchanged, as any other tie the merge cannot join.
void clsTrack::Merge(Conversion&) { MergeTies(*this, nullptr); }

void MergeTies(clsTrack& track, NoteList* emptied) {
  NoteList& colNote = track.colNote;
  // A marker's text is one word to compare.
  const SharedText marker("&");
  std::vector<uint32_t> markers;
  const size_t count = colNote.size();
  for (size_t k = 0; k < count; ++k) {
    PrefetchEvent(colNote.data(), count, k + kPrefetchDistance);
    if (colNote[k]->str == marker) markers.push_back(static_cast<uint32_t>(k));
  }
  // Ties are joined from the end. A joined note and its marker are emptied, so the event kept
  // after a marker is the first one after it not emptied; the list is closed up once.
  bool joined = false;
  for (auto m = markers.rbegin(); m != markers.rend(); ++m) {
    const size_t k = *m;
    size_t next = k + 1;
    while (next < colNote.size() && !colNote[next]) ++next;
    if (k == 0 || next == colNote.size() || !colNote[next]->CheckNote(*colNote[k - 1])) continue;
    clsNote& P = *colNote[k - 1];
    P.Length = P.Length + "^" + colNote[next]->OutLen();
    if (emptied) {
      emptied->push_back(colNote[next]);
      emptied->push_back(colNote[k]);
    }
    colNote[next] = nullptr;
    colNote[k] = nullptr;
    joined = true;
  }
  if (joined) CloseUpEmptied(colNote);
}

}  // namespace vivivav
