#include "defs/registry.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#include "core/conversion.h"

namespace vivivav {

namespace {

size_t HashValues(const std::vector<std::string>& values) {
  size_t h = values.size();
  for (const auto& v : values) h = h * 1000003u ^ std::hash<std::string>{}(v);
  return h;
}

// Every record after `kept` whose values equal an earlier record's merges into the first such
// record, the last ones first; hashing keeps this linear in the number of records.
void MergeDuplicates(DefinitionRegistry& r, size_t kept) {
  std::vector<size_t> hashes(r.size());
  std::unordered_map<size_t, std::vector<size_t>> positions;  // ascending 0-based positions
  for (size_t i = 0; i < r.size(); ++i) {
    hashes[i] = HashValues(r[i]->colValue);
    positions[hashes[i]].push_back(i);
  }
  std::vector<bool> merged(r.size(), false);
  for (size_t k = r.size(); k-- > kept;) {
    // Records before k are never merged away before k is handled.
    for (size_t j : positions[hashes[k]]) {
      if (j >= k) break;
      if (clsEnvelope::SameCheck(*r[j], *r[k])) {
        r[j]->colOLDIndex.push_back(r[k]->index);
        merged[k] = true;
        break;
      }
    }
  }
  size_t out = 0;
  for (size_t i = 0; i < r.size(); ++i)
    if (!merged[i]) r[out++] = std::move(r[i]);
  r.resize(out);
}

// New records keep a free number below the registry's size; the others take the lowest free
// numbers in turn, each turn moving the first new record that still carries the queued number.
void Renumber(Conversion& conv, DefinitionRegistry& r, size_t kept) {
  const size_t n = r.size();
  std::vector<bool> taken(n, false);
  for (size_t s = 0; s < kept; ++s) taken[s] = true;
  std::vector<size_t> queue;
  std::map<int16_t, std::vector<size_t>> holders;  // number -> new positions that carry it, in order
  for (size_t k = kept; k < n; ++k) {
    const int16_t number = r[k]->index;
    holders[number].push_back(k);
    // A negative number has no slot and is renumbered like one that is too large.
    if (number >= 0 && static_cast<size_t>(number) < n && !taken[static_cast<size_t>(number)]) {
      taken[static_cast<size_t>(number)] = true;
    } else {
      queue.push_back(k);
    }
  }
  std::map<int16_t, size_t> moved;  // how many holders of a number have been moved already
  size_t slot = 0;
  for (size_t q : queue) {
    while (slot < n && taken[slot]) ++slot;
    if (slot > 32767) {
      conv.ReportAt(MessageId::TooManyDefinitions, {r[q]->sType}, MessagePlace{});
      return;
    }
    // A queued record still carries its own number when its turn comes; the holder moved is
    // the first one that has not been moved yet (an earlier keeper of the same number first).
    const int16_t number = r[q]->index;
    clsEnvelope& holder = *r[holders[number][moved[number]++]];
    holder.colOLDIndex.push_back(holder.index);
    holder.index = static_cast<int16_t>(slot);
    taken[slot] = true;
  }
}

}  // namespace

void ClearOldIndexes(DefinitionRegistry& registry) {
  for (auto& e : registry) e->colOLDIndex.clear();
}

void PackRegistry(Conversion& conv, DefinitionRegistry& registry, int16_t KeptCount) {
  if (registry.empty()) return;
  const size_t kept = std::min(static_cast<size_t>(std::max<int16_t>(KeptCount, 0)), registry.size());
  SortCollection(registry, static_cast<int>(kept) + 1, static_cast<int>(registry.size()));
  MergeDuplicates(registry, kept);
  Renumber(conv, registry, kept);
}

DefinitionRegistry CollectDefinitions(Conversion& conv) {
  DefinitionRegistry all;
  for (auto* r : {&conv.session.kept.EP, &conv.session.kept.MP, &conv.session.kept.EN, &conv.session.kept.v,
                  &conv.session.kept.at, &conv.own.N, &conv.own.FM})
    all.insert(all.end(), r->begin(), r->end());
  return all;
}

void SortCollection(DefinitionRegistry& collection, int first, int last) {
  if (collection.empty()) return;
  // Ranges beyond the collection are cut to it rather than read past its end.
  first = std::max(first, 1);
  last = std::min(last, static_cast<int>(collection.size()));
  // Runs of equal numbers recurse once per record, so the ranges wait on a stack of their own.
  std::vector<std::pair<int, int>> ranges{{first, last}};
  while (!ranges.empty()) {
    auto [f, l] = ranges.back();
    ranges.pop_back();
    if (f >= l) continue;
    SwapItems(collection, f, (f + l) / 2);
    int b = f;
    for (int i = f + 1; i <= l; ++i) {
      if (clsEnvelope::Compare(*collection[i - 1], *collection[f - 1]) == -1) SwapItems(collection, ++b, i);
    }
    SwapItems(collection, f, b);
    ranges.emplace_back(b + 1, l);
    ranges.emplace_back(f, b - 1);
  }
}

void SwapItems(DefinitionRegistry& collection, int p, int q) {
  if (std::min(p, q) < 1 || std::max(p, q) > static_cast<int>(collection.size())) return;
  std::swap(collection[p - 1], collection[q - 1]);
}

}  // namespace vivivav
