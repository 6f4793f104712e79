#include "core/error_list.h"

namespace vivivav {

void ErrorList::AddError(Message message) {
  auto [it, added] = index_.try_emplace(message.text, items_.size());
  if (added) {
    items_.push_back(std::move(message));
    return;
  }
  auto& places = items_[it->second].places;
  // A song that says one thing a million times keeps the first places only; they are enough to
  // find every kind of fault, and the memory stays small.
  if (places.size() >= kMaxPlacesPerMessage) return;
  places.insert(places.end(), std::make_move_iterator(message.places.begin()),
                std::make_move_iterator(message.places.end()));
}

}  // namespace vivivav
