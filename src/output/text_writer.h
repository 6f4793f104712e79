// Appends to a string through a cursor: a writer asks once for the room a piece of text can
// take, then copies with no more than one predictable comparison per append. Event texts are
// written a few bytes at a time, and std::string's append per piece cost more than the copying.
// Room that was asked for too small only costs a growth, never a write past the end.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "core/shared_text.h"

namespace vivivav {

class TextWriter {
 public:
  // Appends to `text`; the string holds spare room while the writer works and gets its real
  // size back from Finish() or the destructor. A writer starts without room and grows the
  // string to twice its size: a long text is written through one writer, not one per piece.
  explicit TextWriter(std::string& text)
      : text_(text), at_(text.data() + text.size()), end_(text.data() + text.size()) {}
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter() { Finish(); }

  // Room for `n` more bytes of the writes below, which then need no growth.
  void Reserve(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) Grow(n);
  }

  void Put(std::string_view s) {
    Reserve(s.size());
    if (s.size() == 1)
      *at_ = s[0];
    else
      std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  // A short text is copied as the seven bytes of its word, which need no call to copy; the
  // room for them is asked here, so a caller's Reserve counts only its size.
  void Put(const SharedText& t) {
    const std::string_view s = t.text();
    if (!t.IsShort()) return Put(s);
    Reserve(SharedText::kInline);
    std::memcpy(at_, s.data(), SharedText::kInline);
    at_ += s.size();
  }
  void Put(char c) {
    Reserve(1);
    *at_++ = c;
  }
  // Reserve and Put in one, for text that is not written often enough to count.
  void Append(std::string_view s) {
    Reserve(s.size());
    Put(s);
  }
  void Fill(size_t n, char c) {
    Reserve(n);
    std::memset(at_, c, n);
    at_ += n;
  }
  // The place to write up to `n` bytes directly, then Advance by as many as written.
  char* Cursor(size_t n) {
    Reserve(n);
    return at_;
  }
  void Advance(size_t n) { at_ += std::min(n, static_cast<size_t>(end_ - at_)); }
  // The same for a writer that wrote up to `end`, inside the room its Cursor asked for.
  void AdvanceTo(char* end) { at_ = end; }

  size_t size() const { return static_cast<size_t>(at_ - text_.data()); }
  std::string_view view() const { return {text_.data(), size()}; }
  // Drops what was written since size() was `size`.
  void Truncate(size_t size) { at_ = std::min(at_, text_.data() + size); }
  // The string at its real size.
  std::string& Finish() {
    text_.resize(size());
    at_ = end_ = text_.data() + text_.size();
    return text_;
  }

 private:
  void Grow(size_t n) {
    const size_t used = size();
    text_.resize(std::max(used + n, 2 * text_.size()));
    at_ = text_.data() + used;
    end_ = text_.data() + text_.size();
  }

  std::string& text_;
  char* at_;   // where the next byte goes
  char* end_;  // the end of the room
};

}  // namespace vivivav
