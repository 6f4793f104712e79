// Appends to a string through a cursor: a writer asks once for the room a piece of text can
// take, then copies without a check per append. Event texts are written a few bytes at a
// time, and a checked append per piece cost more than the copying.
#pragma once

#include <algorithm>
#include <cassert>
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

  // Room for `n` more bytes of the unchecked writes below.
  void Reserve(size_t n) {
    if (text_.size() - used_ < n) Grow(n);
#ifndef NDEBUG
    room_ = used_ + n;
#endif
  }

  void Put(std::string_view s) {
    assert(used_ + s.size() <= room_);
    if (s.size() == 1)
      text_[used_] = s[0];
    else
      std::memcpy(text_.data() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void Put(char c) {
    assert(used_ < room_);
    text_[used_++] = c;
  }
  // Reserve and Put in one, for text that is not written often enough to count.
  void Append(std::string_view s) {
    Reserve(s.size());
    Put(s);
  }
  void Fill(size_t n, char c) {
    assert(used_ + n <= room_);
    std::memset(text_.data() + used_, c, n);
    used_ += n;
  }
  // The place to write up to `n` reserved bytes directly, then Advance by as many as written.
  char* Cursor() { return text_.data() + used_; }
  void Advance(size_t n) {
    assert(used_ + n <= room_);
    used_ += n;
  }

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
#ifndef NDEBUG
  size_t room_ = 0;
#endif
};

}  // namespace vivivav
