#include "defs/registry.h"

#include "app/conversion.h"

namespace vivivav {

// Placeholders until the registries land.
void ClearOldIndexes(DefinitionRegistry& registry) {
  for (auto& e : registry) e->colOLDIndex.clear();
}
void PackRegistry(Conversion&, DefinitionRegistry&, int16_t) {}
DefinitionRegistry CollectDefinitions(Conversion& conv) {
  DefinitionRegistry all;
  for (auto* r : {&conv.session.kept.EP, &conv.session.kept.MP, &conv.session.kept.EN, &conv.session.kept.v,
                  &conv.session.kept.at, &conv.own.N, &conv.own.FM})
    all.insert(all.end(), r->begin(), r->end());
  return all;
}
void RemapNotes(Conversion&, const DefinitionRegistry&, TrackCollection&) {}
void SortCollection(DefinitionRegistry&, int, int) {}
void SwapItems(DefinitionRegistry&, int, int) {}

}  // namespace vivivav
