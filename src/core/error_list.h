// The ordered messages of one conversion, each text once, with every place it was said of.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "core/message.h"

namespace vivivav {

// Places kept per entry at most.
inline constexpr size_t kMaxPlacesPerMessage = 10000;

class ErrorList {
 public:
  // Appends the message unless an equal text (letter case counts) is already there; then only
  // its place joins that entry's places.
  void AddError(Message message);
  // A text of its own, with no place.
  void AddError(const std::string& text) { AddError(MakeMessage(MessageId::Plain, {text})); }
  const std::vector<Message>& Items() const { return items_; }
  std::vector<std::string> Texts() const { return TextsOf(items_); }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }

 private:
  std::vector<Message> items_;
  std::unordered_map<std::string, size_t> index_;  // text -> entry
};

}  // namespace vivivav
