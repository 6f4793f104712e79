// An immutable text kept once for the whole program: the short texts that every event carries
// (track letter, tempo, default length, commands, note names, lengths) take one pointer each.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace vivivav {

class SharedText {
 public:
  SharedText() : text_(&kEmpty) {}
  explicit SharedText(std::string_view text) : text_(Intern(text)) {}

  SharedText& operator=(std::string_view text) {
    text_ = Intern(text);
    return *this;
  }
  SharedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  SharedText& operator=(const char* text) { return *this = std::string_view(text); }

  const std::string& text() const { return *text_; }
  operator const std::string&() const { return *text_; }
  operator std::string_view() const { return *text_; }

  bool empty() const { return text_->empty(); }
  size_t size() const { return text_->size(); }
  char operator[](size_t i) const { return (*text_)[i]; }
  char front() const { return text_->front(); }
  char back() const { return text_->back(); }
  const char* c_str() const { return text_->c_str(); }
  size_t find(std::string_view part, size_t from = 0) const { return text_->find(part, from); }
  size_t find(char c, size_t from = 0) const { return text_->find(c, from); }
  std::string substr(size_t from, size_t n = std::string::npos) const { return text_->substr(from, n); }
  void clear() { *this = std::string_view(); }

  // Equal texts are one object, so they compare by address.
  friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_; }
  friend bool operator==(const SharedText& a, std::string_view b) { return *a.text_ == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return *a.text_ == b; }
  // Through string_view, so that the length of a literal is known at once and decides most cases.
  friend bool operator==(const SharedText& a, const char* b) {
    return std::string_view(*a.text_) == std::string_view(b);
  }

 private:
  // Only its address is taken before main(); no text is read during static initialisation.
  static inline const std::string kEmpty{};

  // The one copy of `text`; copies live until the program ends and are shared by all threads.
  static const std::string* Intern(std::string_view text);

  const std::string* text_;
};

inline std::string operator+(const SharedText& a, const SharedText& b) { return a.text() + b.text(); }
inline std::string operator+(const SharedText& a, const std::string& b) { return a.text() + b; }
inline std::string operator+(const std::string& a, const SharedText& b) { return a + b.text(); }
inline std::string operator+(std::string&& a, const SharedText& b) { return std::move(a.append(b.text())); }
inline std::string operator+(const SharedText& a, const char* b) { return a.text() + b; }
inline std::string operator+(const char* a, const SharedText& b) { return a + b.text(); }
inline std::string operator+(const SharedText& a, char b) { return a.text() + b; }
inline std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.text(); }

}  // namespace vivivav
