// Text files as the core sees them: decoded to UTF-8 when read, encoded and written whole.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_write.h"

namespace vivivav {

enum class Encoding {
  Ascii,    // only bytes below 0x80: written back in the platform's default encoding
  Utf8,     // valid UTF-8 without a byte-order mark
  Utf8Bom,  // valid UTF-8 that began with a byte-order mark
  Cp932,    // anything else: the Japanese ANSI code page
};

struct TextReadResult {
  bool ok = false;
  std::string text;  // UTF-8, without a byte-order mark
  Encoding encoding = Encoding::Ascii;
  std::string error;  // why the file could not be read, when !ok
};

// Sources are small; a larger file is refused rather than read into memory.
constexpr unsigned long long kMaxTextFileBytes = 256ull << 20;

// Reads a whole regular file and decodes it (UTF-8 when valid, otherwise CP932).
TextReadResult ReadTextFile(const std::string& path);
// Decodes bytes already read (a file, standard input).
TextReadResult DecodeText(std::string bytes);

// Lines ending at CR LF or at a CR alone; a line feed stays inside its line.
std::vector<std::string> SplitCrLines(std::string_view text);

// The encoding an output gets for an input of `input` encoding: ASCII gives the platform's default.
Encoding OutputEncodingFor(Encoding input);

// Encodes UTF-8 text; false (with `error`) when a character has no form in the encoding.
bool EncodeText(std::string_view utf8, Encoding encoding, std::string& out, std::string& error);

// Text ready to be written: the UTF-8 pieces themselves where the encoding keeps their bytes (a
// byte-order mark goes before them as the head), otherwise one encoded copy.
class EncodedText {
 public:
  EncodedText() = default;
  EncodedText(const EncodedText&) = delete;
  EncodedText& operator=(const EncodedText&) = delete;
  FileBytes bytes() const { return bytes_; }

 private:
  friend bool EncodeText(std::span<const std::string_view>, Encoding, EncodedText&, std::string&);
  std::string encoded_;
  std::string_view encodedView_;
  FileBytes bytes_;
};

// Encodes UTF-8 text given as pieces in order; false (with `error`) as above. A failure names
// the offset in the whole text.
bool EncodeText(std::span<const std::string_view> utf8, Encoding encoding, EncodedText& out, std::string& error);

// Writes every line followed by `lineEnd`, encoded, whole or not at all (WriteBytesAtomic).
bool WriteTextFileAtomic(const std::string& path, const std::vector<std::string>& lines, Encoding encoding,
                         std::string& error, std::string_view lineEnd = "\r\n");

// Writes UTF-8 text, encoded, whole or not at all, as above; the text may come as pieces in order.
bool WriteTextAtomic(const std::string& path, std::span<const std::string_view> utf8, Encoding encoding,
                     std::string& error);
inline bool WriteTextAtomic(const std::string& path, std::string_view utf8, Encoding encoding, std::string& error) {
  return WriteTextAtomic(path, {&utf8, 1}, encoding, error);
}

}  // namespace vivivav
