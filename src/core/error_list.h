// The ordered messages of one conversion, each text once.
#pragma once

#include <string>
#include <vector>

namespace vivivav {

class ErrorList {
 public:
  // Appends the message unless an equal text (letter case counts) is already there.
  void AddError(const std::string& message);
  const std::vector<std::string>& Items() const { return items_; }
  bool empty() const { return items_.empty(); }
  size_t size() const { return items_.size(); }

 private:
  std::vector<std::string> items_;
};

}  // namespace vivivav
