// An immutable text of an event or a track (track letter, tempo, default length, command, note
// name, length), held by value in one machine word: the short texts every event carries (up to
// seven bytes) sit inside it, a longer one in a heap copy of its own. Nothing is pooled, so a
// text goes with the event that holds it and any thread may copy it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace vivivav {

static_assert(std::endian::native == std::endian::little && sizeof(void*) <= sizeof(uint64_t),
              "a short text's size is the first byte of its word, and an address fits in the word");

class SharedText {
 public:
  static constexpr size_t kInline = 7;  // the longest text held inside

  SharedText() = default;
  explicit SharedText(std::string_view text) { Set(text); }
  // The word is written once: a short text's is copied, a long one's replaced by its own copy.
  SharedText(const SharedText& other) : word_(other.word_) {
    if (!IsInline()) Set(other.text());
  }
  SharedText(SharedText&& other) noexcept : word_(other.word_) { other.word_ = kEmptyWord; }
  ~SharedText() { Release(); }

  SharedText& operator=(const SharedText& other) {
    if ((word_ & other.word_ & 1) != 0) {  // both short, as nearly all are
      word_ = other.word_;
    } else if (this != &other) {
      Release();
      CopyFrom(other);
    }
    return *this;
  }
  SharedText& operator=(SharedText&& other) noexcept {
    if (this != &other) {
      Release();
      word_ = other.word_;
      other.word_ = kEmptyWord;
    }
    return *this;
  }
  SharedText& operator=(std::string_view text) {
    // The text may be part of this one's heap copy: build the new one before letting that go.
    SharedText made(text);
    return *this = std::move(made);
  }
  SharedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  SharedText& operator=(const char* text) { return *this = std::string_view(text); }

  std::string_view text() const {
    if (IsInline()) return {reinterpret_cast<const char*>(&word_) + 1, InlineSize()};
    return {reinterpret_cast<const char*>(Heap() + 1), Heap()[0]};
  }
  operator std::string_view() const { return text(); }
  explicit operator std::string() const { return std::string(text()); }

  bool empty() const { return word_ == kEmptyWord; }
  size_t size() const { return text().size(); }
  char operator[](size_t i) const { return text()[i]; }
  char front() const { return text().front(); }
  char back() const { return text().back(); }
  size_t find(std::string_view part, size_t from = 0) const { return text().find(part, from); }
  size_t find(char c, size_t from = 0) const { return text().find(c, from); }
  std::string substr(size_t from, size_t n = std::string::npos) const { return std::string(text().substr(from, n)); }
  void clear() { *this = SharedText(); }

  // A number that equal texts share, for memo tables: for a short text the word itself, which no
  // other text has.
  uint64_t Key() const { return IsInline() ? word_ : std::hash<std::string_view>{}(text()); }
  bool IsShort() const { return IsInline(); }
  // Assigns a short text to one that is short too, which is the word alone: for hot paths that
  // have made sure of both, and so need not ask again for each text.
  void AssignShort(const SharedText& text) { word_ = text.word_; }

  // A short text and a long one never hold the same characters, so equal words decide at once.
  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.word_ == b.word_ || (!a.IsInline() && !b.IsInline() && a.text() == b.text());
  }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.text() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.text() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.text() == std::string_view(b); }

 private:
  // A short text: the low byte is its size times two plus one, then its bytes, then zeros (so
  // equal texts have equal words). A long one: the address of its copy, which is even, holding
  // its size and then its bytes.
  static constexpr uint64_t kEmptyWord = 1;

  bool IsInline() const { return (word_ & 1) != 0; }
  size_t InlineSize() const { return static_cast<size_t>((word_ & 0xff) >> 1); }
  const uint32_t* Heap() const { return reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(word_)); }

  void Set(std::string_view text);
  void CopyFrom(const SharedText& other) {
    if (other.IsInline())
      word_ = other.word_;
    else
      Set(other.text());
  }
  void Release() {
    if (!IsInline()) delete[] Heap();
  }

  uint64_t word_ = kEmptyWord;
};

inline std::string operator+(const SharedText& a, const SharedText& b) {
  return std::string(a.text()).append(b.text());
}
inline std::string operator+(const SharedText& a, const std::string& b) { return std::string(a.text()).append(b); }
inline std::string operator+(const std::string& a, const SharedText& b) { return std::string(a).append(b.text()); }
inline std::string operator+(std::string&& a, const SharedText& b) { return std::move(a.append(b.text())); }
inline std::string operator+(const SharedText& a, const char* b) { return std::string(a.text()).append(b); }
inline std::string operator+(const char* a, const SharedText& b) { return std::string(a).append(b.text()); }
inline std::string operator+(const SharedText& a, char b) { return std::string(a.text()) + b; }
inline std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.text(); }

}  // namespace vivivav
