/*
 * Answers an editor's go-to-definition request with one location, an array of locations or null.
 * The position becomes a cursor into the root file, the kind of its line picks the lookup, and the
 * walk's lines supply the target together with the file it stands in. References and jumps work
 * without conversion facts; macro uses need them.
 */
#include <algorithm>

#include "app/lsp/feature_lookup.h"
#include "app/lsp/features.h"
#include "app/lsp/protocol.h"

namespace vivivav::lsp {

using nlohmann::json;

json DefinitionAt(const FeatureContext& context, Position position) {
  SourceWalk walk(context);
  const Cursor cursor = CursorOf(context, walk.Root().text, position);
  const IndexedLine* entry = EntryAt(walk, cursor);
  if (!entry) return nullptr;
  const IndexedFile& root = walk.Root();
  if (entry->kind == LineKind::Include) {
    std::optional<std::string> target = walk.IncludeTarget(entry->name, root);
    if (!target) return nullptr;
    return {{"uri", context.store.UriFor(*target)}, {"range", RangeJson({}, {})}};
  }
  if (entry->kind != LineKind::Track && entry->kind != LineKind::Macro) return nullptr;
  // A reference is tried before a macro use, since the letters of "EP2" could also be read as
  // letter macros. Once one is recognised, a missing definition ends the search with null.
  if (auto ref = ReferenceAt(cursor.text, cursor.offset)) {
    if (auto def = DefinitionLine(walk, ref->kind, ref->number))
      return LocationOf(*def->file, def->line->line, context.encoding);
    return nullptr;
  }
  if (context.facts)
    if (auto use = MacroUseAt(*context.facts, *entry, cursor.text, cursor.offset)) {
      if (auto def = MacroDefinition(walk, use->name)) return LocationOf(*def->file, def->line->line, context.encoding);
      return nullptr;
    }
  // "@JUMPn" goes, in each of its tracks, to the first line of that track with "@LABELn", as the
  // walk of the track's lines looks for it.
  if (entry->kind == LineKind::Track && entry->jump >= 0) {
    json targets = json::array();
    for (char letter : entry->letters) {
      for (const auto& w : walk.Lines()) {
        if (w.line->kind != LineKind::Track || w.line->letters.find(letter) == std::string::npos) continue;
        if (w.line->label != entry->jump) continue;
        json location = LocationOf(*w.file, w.line->line, context.encoding);
        // Tracks that share a label line add it once, and a single target is returned bare, not in
        // an array.
        if (std::find(targets.begin(), targets.end(), location) == targets.end()) targets.push_back(location);
        break;
      }
    }
    if (!targets.empty()) return targets.size() == 1 ? targets[0] : targets;
  }
  return nullptr;
}

}  // namespace vivivav::lsp
