// The debug file of a track: its events as analysed, with a line at every whole note.
#include <string>

#include "core/conversion.h"
#include "core/note.h"
#include "music/length.h"
#include "output/event_text.h"
#include "output/text_writer.h"
#include "platform/text_file.h"

namespace vivivav {

void clsTrack::DebugFileOut(Conversion& conv, const std::string& FileName) {
  // Written through one writer into one text: a line per event would be a string per event.
  constexpr std::string_view kLineEnd = "\r\n";
  std::string text;
  {
    TextWriter out(text);
    int64_t total = 0;  // wider than a 16-bit total: a dotted whole note after three quarters must fit
    for (const auto& e : colNote) {
      WriteEventText(out, *e, nullptr, false);  // as e->OutStr()
      out.Append(kLineEnd);
      total += e->lLen();
      if (total >= kWholeNoteTicks) {
        out.Fill(80, total % kWholeNoteTicks == 0 ? '-' : 'X');
        out.Append(kLineEnd);
        total %= kWholeNoteTicks;
      }
    }
  }
  std::string error;
  if (!WriteTextAtomic(FileName, text, OutputEncodingFor(conv.inputEncoding), error))
    conv.ReportAt(MessageId::AnalysisFileUnwritable, {FileName, error}, MessagePlace{});
}

}  // namespace vivivav
