#include "source/read_source_stage.h"

#include "app/conversion.h"
#include "defs/definition_line.h"
#include "platform/text_file.h"

namespace vivivav {

// Placeholder until the loader, track lines and macros land: lines go to the header as they are.
void ReadSourceStage(Conversion& conv, const std::string& InPath) {
  TextReadResult r = ReadTextFile(InPath);
  if (!r.ok) throw ConversionFailure(InPath + ": " + r.error);
  conv.inputEncoding = r.encoding;
  for (const auto& raw : SplitCrLines(r.text))
    for (const auto& line : SplitToList(raw, "\n")) conv.HeaderLines.push_back(ReadDefinitionLine(conv, line));
}

}  // namespace vivivav
