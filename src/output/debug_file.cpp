// The debug file of a track: its events as analysed, with a line at every whole note.
#include <vector>

#include "core/conversion.h"
#include "core/note.h"
#include "music/length.h"
#include "platform/text_file.h"

namespace vivivav {

void clsTrack::DebugFileOut(Conversion& conv, const std::string& FileName) {
  std::vector<std::string> lines;
  int64_t total = 0;  // wider than a 16-bit total: a dotted whole note after three quarters must fit
  for (const auto& e : colNote) {
    lines.push_back(e->OutStr());
    total += e->lLen();
    if (total >= kWholeNoteTicks) {
      lines.emplace_back(80, total % kWholeNoteTicks == 0 ? '-' : 'X');
      total %= kWholeNoteTicks;
    }
  }
  std::string error;
  if (!WriteTextFileAtomic(FileName, lines, OutputEncodingFor(conv.inputEncoding), error))
    conv.ReportAt(MessageId::AnalysisFileUnwritable, {FileName, error}, MessagePlace{});
}

}  // namespace vivivav
