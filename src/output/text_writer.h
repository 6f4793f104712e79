// Appends to a string through a cursor: a writer asks once for the room a piece of text can
// take, then copies with no more than one predictable comparison per append. Event texts are
// written a few bytes at a time, and std::string's append per piece cost more than the copying.
// Room that was asked for too small only costs a growth, never a write past the end.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vivivav {

class TextWriter {
 public:
  // Appends to `text`; the string holds spare room while the writer works and gets its real
  // size back from Finish() or the destructor.
  explicit TextWriter(std::string& text) : text_(text), used_(text.size()) {}
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter() { Finish(); }

  // Room for `n` more bytes of the writes below, which then need no growth.
  void Reserve(size_t n) {
    if (text_.size() - used_ < n) Grow(n);
  }

  void Put(std::string_view s) {
    Reserve(s.size());
    if (s.size() == 1)
      text_[used_] = s[0];
    else
      std::memcpy(text_.data() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void Put(char c) {
    Reserve(1);
    text_[used_++] = c;
  }
  // Reserve and Put in one, for text that is not written often enough to count.
  void Append(std::string_view s) {
    Reserve(s.size());
    Put(s);
  }
  void Fill(size_t n, char c) {
    Reserve(n);
    std::memset(text_.data() + used_, c, n);
    used_ += n;
  }
  // The place to write up to `n` bytes directly, then Advance by as many as written.
  char* Cursor(size_t n) {
    Reserve(n);
    return text_.data() + used_;
  }
  void Advance(size_t n) { used_ = std::min(used_ + n, text_.size()); }

  size_t size() const { return used_; }
  std::string_view view() const { return {text_.data(), used_}; }
  // Drops what was written since size() was `size`.
  void Truncate(size_t size) { used_ = std::min(used_, size); }
  // The string at its real size.
  std::string& Finish() {
    text_.resize(used_);
    return text_;
  }

 private:
  void Grow(size_t n) { text_.resize(std::max(used_ + n, 2 * text_.size())); }

  std::string& text_;
  size_t used_;
};

}  // namespace vivivav
