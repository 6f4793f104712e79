/*
 * Turns the bytes of a text file into UTF-8 and back. Reading checks the path, takes the whole
 * file into one string and passes it to DecodeText, which tries CP932 last and records the
 * encoding it settled on. Writing joins lines or takes pieces of text, encodes them through
 * EncodeText and calls WriteBytesAtomic once that has succeeded. Failures come back as a flag or
 * false with a message, and no state is kept between calls.
 */
#include "platform/text_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/codepage.h"
#include "platform/paths.h"

namespace vivivav {

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kTopBits = 0x8080808080808080;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Eight bytes at a time: songs are long and mostly ASCII.
bool IsAscii(std::string_view s) {
  size_t i = 0;
  for (uint64_t word; i + sizeof word <= s.size(); i += sizeof word) {
    // The copy allows a read at an unaligned position; up to seven bytes are left for the loop
    // below.
    std::memcpy(&word, s.data() + i, sizeof word);
    if ((word & kTopBits) != 0) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

// Strict UTF-8 check: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    // Songs are mostly ASCII: 32 bytes at a time while no top bit is set.
    if (s.size() - i >= 4 * sizeof(uint64_t)) {
      uint64_t words[4];
      std::memcpy(words, s.data() + i, sizeof words);
      // One byte of 0x80 or more sends the block to the decoder below, which takes a single
      // character before the block test is tried again.
      if (((words[0] | words[1] | words[2] | words[3]) & kTopBits) == 0) {
        i += sizeof words;
        continue;
      }
    }
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int n;
    uint32_t cp;
    // n counts the continuation bytes that must follow. A stray continuation byte (0x80 to 0xBF)
    // or a lead of 0xF8 and up matches no pattern and fails.
    if ((c & 0xE0) == 0xC0)
      n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0)
      n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0)
      n = 3, cp = c & 0x07;
    else
      return false;
    for (int k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The bytes C0 80 decode to 0 with n = 1, below 0x80, so they are refused as overlong; C3 A9
    // gives 0xE9 and passes.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

std::string ErrnoText(int e) { return std::strerror(e); }

}  // namespace

TextReadResult DecodeText(std::string bytes) {
  TextReadResult r;
  // If the bytes after the mark are not valid UTF-8, the text goes on to the CP932 attempt with
  // the mark's bytes still in it.
  if (bytes.size() >= 3 && bytes.compare(0, 3, kUtf8Bom) == 0 && IsValidUtf8(bytes)) {
    r.ok = true;
    r.encoding = Encoding::Utf8Bom;
    bytes.erase(0, 3);
    r.text = std::move(bytes);
    return r;
  }
  // Must come before the UTF-8 test, which ASCII would pass too. Empty input ends here as Ascii.
  if (IsAscii(bytes)) {
    r.ok = true;
    r.encoding = Encoding::Ascii;
    r.text = std::move(bytes);
    return r;
  }
  if (IsValidUtf8(bytes)) {
    r.ok = true;
    r.encoding = Encoding::Utf8;
    r.text = std::move(bytes);
    return r;
  }
  size_t badOffset = 0;
  if (!Cp932ToUtf8(bytes, r.text, badOffset)) {
    r.error = "neither UTF-8 nor CP932 text (bad byte at offset " + std::to_string(badOffset) + ")";
    r.text.clear();
    return r;
  }
  r.ok = true;
  r.encoding = Encoding::Cp932;
  return r;
}

TextReadResult ReadTextFile(const std::string& path) {
  TextReadResult r;
  std::error_code ec;
  fs::path p = PathFromUtf8(path);
  fs::file_status status = fs::status(p, ec);
  if (fs::is_directory(status)) {
    r.error = "is a directory";
    return r;
  }
  // A device or a pipe could be endless ("#INCLUDE /dev/zero"); "-" is the way to read standard input.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    r.error = "is not a regular file";
    return r;
  }
  if (fs::exists(status) && fs::file_size(p, ec) > kMaxTextFileBytes) {
    r.error = "is larger than " + std::to_string(kMaxTextFileBytes >> 20) + " MB";
    return r;
  }
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    r.error = ErrnoText(errno);
    return r;
  }
  // Read straight into one string of the size the file has, growing it should the file have grown
  // since: no stream buffer and no second copy of a long song.
  const uintmax_t size = fs::file_size(p, ec);
  // The spare byte makes the first read run into the end of the file: 10 bytes in a buffer of 11
  // come up short, so the loop ends without growing it.
  std::string bytes(ec ? 4096 : static_cast<size_t>(size) + 1, '\0');
  size_t have = 0;
  // The body runs when the buffer was filled completely, so more may follow; a short read ends the
  // loop, and gcount() then tells how much that last read brought.
  while (in.read(bytes.data() + have, static_cast<std::streamsize>(bytes.size() - have))) {
    have = bytes.size();
    bytes.resize(2 * bytes.size());
  }
  if (in.bad()) {
    r.error = "read error";
    return r;
  }
  bytes.resize(have + static_cast<size_t>(in.gcount()));
  return DecodeText(std::move(bytes));
}

std::vector<std::string> SplitCrLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    // "a\r\nb\r" gives "a" and "b": the pair counts as one ending, and a final CR adds no empty
    // line.
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

Encoding OutputEncodingFor(Encoding input) {
  if (input != Encoding::Ascii) return input;
#ifdef _WIN32
  return Encoding::Cp932;
#else
  return Encoding::Utf8;
#endif
}

bool EncodeText(std::string_view utf8, Encoding encoding, std::string& out, std::string& error) {
  switch (encoding) {
    case Encoding::Ascii:
    case Encoding::Utf8:
      out.assign(utf8);
      return true;
    case Encoding::Utf8Bom:
      out = kUtf8Bom;
      out.append(utf8);
      return true;
    case Encoding::Cp932: {
      size_t bad = 0;
      if (Utf8ToCp932(utf8, out, bad)) return true;
      error = "text has a character that CP932 cannot hold (byte offset " + std::to_string(bad) + ")";
      return false;
    }
  }
  return false;
}

bool WriteTextFileAtomic(const std::string& path, const std::vector<std::string>& lines, Encoding encoding,
                         std::string& error, std::string_view lineEnd) {
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + lineEnd.size();
  std::string utf8;
  utf8.reserve(size);
  for (const auto& line : lines) {
    utf8 += line;
    utf8 += lineEnd;
  }
  return WriteTextAtomic(path, utf8, encoding, error);
}

// Unless the text is re-encoded, `out` refers to the caller's span and pieces, which must outlive
// it.
bool EncodeText(std::span<const std::string_view> utf8, Encoding encoding, EncodedText& out, std::string& error) {
  // UTF-8 and ASCII are written as they are: no copy of a large output. Neither is ASCII text in
  // CP932, whose bytes are the same.
  const auto ascii = [&] {
    for (auto piece : utf8)
      if (!IsAscii(piece)) return false;
    return true;
  };
  if (encoding == Encoding::Cp932 && !ascii()) {
    // Joined first, so that a failure's offset counts from the start of the whole text and a
    // character split between two pieces is encoded whole.
    std::string joined;
    size_t size = 0;
    for (auto piece : utf8) size += piece.size();
    joined.reserve(size);
    for (auto piece : utf8) joined.append(piece);
    if (!EncodeText(joined, encoding, out.encoded_, error)) return false;
    // Set after encoding, which may move the string's storage. bytes_ points at encodedView_,
    // which points into encoded_, all within the same object.
    out.encodedView_ = out.encoded_;
    out.bytes_ = FileBytes{{}, {&out.encodedView_, 1}};
    return true;
  }
  out.bytes_ = FileBytes{encoding == Encoding::Utf8Bom ? kUtf8Bom : std::string_view(), utf8};
  return true;
}

bool WriteTextAtomic(const std::string& path, std::span<const std::string_view> utf8, Encoding encoding,
                     std::string& error) {
  EncodedText encoded;
  // When encoding fails the write is never called, so the file at `path` stays as it was.
  return EncodeText(utf8, encoding, encoded, error) && WriteBytesAtomic(path, encoded.bytes(), error);
}

}  // namespace vivivav
