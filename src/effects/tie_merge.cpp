#include "app/conversion.h"
#include "music/note.h"

namespace vivivav {

namespace {

bool IsTieMarker(const clsNote& ev) { return ev.str.size() == 1 && ev.str[0] == '&'; }

}  // namespace

// A tie marker with no neighbour on one side, or between notes that differ, stays as it is:
// it then reaches the output unchanged, as any other tie the merge cannot join.
void clsTrack::Merge(Conversion&) {
  // Ties are joined from the end, in place: colNote[w..] holds the events kept after position
  // k, nearest first, and the places between k and w are left over.
  size_t w = colNote.size();
  for (size_t k = colNote.size(); k > 0; --k) {
    if (IsTieMarker(*colNote[k - 1]) && k > 1 && w < colNote.size() && colNote[w]->CheckNote(*colNote[k - 2])) {
      clsNote& P = *colNote[k - 2];
      P.Length = P.Length + "^" + colNote[w]->OutLen();
      ++w;  // the tied note is joined into P
      continue;
    }
    if (--w != k - 1) colNote[w] = std::move(colNote[k - 1]);
  }
  colNote.erase(colNote.begin(), colNote.begin() + static_cast<std::ptrdiff_t>(w));
}

}  // namespace vivivav
