// Definition registries: packing (merge, sort, renumber), collection and remapping of events.
#pragma once

#include <cstdint>

#include "core/envelope.h"

namespace vivivav {

class Conversion;
class TrackCollection;

void ClearOldIndexes(DefinitionRegistry& registry);
void PackRegistry(Conversion& conv, DefinitionRegistry& registry, int16_t KeptCount);
// "@EP", "@MP", "@EN", "@v", "@", "@N", "@FM", registry after registry.
DefinitionRegistry CollectDefinitions(Conversion& conv);
void RemapNotes(Conversion& conv, const DefinitionRegistry& definitions, TrackCollection& Tracks);
// Quicksort of the 1-based positions first..last by Compare, with its fixed tie order.
void SortCollection(DefinitionRegistry& collection, int first, int last);
void SwapItems(DefinitionRegistry& collection, int p, int q);

}  // namespace vivivav
