// Definition registries: packing (merge, sort, renumber), collection and remapping of events.
#pragma once

#include <cstdint>
#include <memory>

#include "core/envelope.h"

namespace vivivav {

class Conversion;
class TrackCollection;
struct clsTrack;

void ClearOldIndexes(DefinitionRegistry& registry);
void PackRegistry(Conversion& conv, DefinitionRegistry& registry, int16_t KeptCount);
// "@EP", "@MP", "@EN", "@v", "@", "@N", "@FM", registry after registry.
DefinitionRegistry CollectDefinitions(Conversion& conv);
void RemapNotes(Conversion& conv, const DefinitionRegistry& definitions, TrackCollection& Tracks);
// The numbers that packing moved, for the events of one track at a time: they depend on the
// definitions alone, so the tracks can follow them as each is analysed.
class NoteRenumbering {
 public:
  explicit NoteRenumbering(const DefinitionRegistry& definitions);
  ~NoteRenumbering();
  // No number moves: no event changes.
  bool empty() const;
  // Moves the numbers of the track's events; a track that keeps its text is told it cannot follow.
  // A list as the analysis left it holds each event once; one that may hold an event twice
  // (`mayListTwice`) still moves it once, at some cost.
  void Apply(Conversion& trackConv, clsTrack& track, bool mayListTwice = false) const;

 private:
  struct Maps;
  std::unique_ptr<const Maps> maps_;
};
// Quicksort of the 1-based positions first..last by Compare, with its fixed tie order.
void SortCollection(DefinitionRegistry& collection, int first, int last);
void SwapItems(DefinitionRegistry& collection, int p, int q);

}  // namespace vivivav
