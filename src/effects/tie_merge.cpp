#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

// A tie marker with no neighbour on one side, or between notes that differ, stays as it is:
// it then reaches the output unchanged, as any other tie the merge cannot join.
void clsTrack::Merge(Conversion&) {
  // Ties are joined from the end; `later` holds the events after position k, nearest last.
  // Events move into it; a moved place is never read again.
  NoteList later;
  later.reserve(colNote.size());
  for (size_t k = colNote.size(); k > 0; --k) {
    NotePtr& ev = colNote[k - 1];
    if (ev->str == "&" && k > 1 && !later.empty() && later.back()->CheckNote(*colNote[k - 2])) {
      clsNote& P = *colNote[k - 2];
      P.Length = P.Length + "^" + later.back()->OutLen();
      later.pop_back();
      continue;
    }
    later.push_back(std::move(ev));
  }
  colNote.assign(std::make_move_iterator(later.rbegin()), std::make_move_iterator(later.rend()));
}

}  // namespace vivivav
