/*
 * Converts between "file:" URIs and UTF-8 paths, and brings a path to one spelling. PathOfUri
 * settles scheme and host first, cuts off query and fragment, and only then decodes escapes;
 * UriOfPath escapes byte by byte in the other direction. No state is kept between calls.
 */
#include "app/lsp/uri.h"

#include <cctype>
#include <filesystem>

#include "platform/paths.h"

namespace vivivav::lsp {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

// `prefix` must be lower case already: only the characters of `text` are folded.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

std::optional<std::string> PathOfUri(const std::string& uri) {
  if (!StartsWithNoCase(uri, "file://")) return std::nullopt;
  std::string rest = uri.substr(7);
  if (rest.empty() || rest[0] != '/') {
    // "file://localhost/..." names this machine; any other host is not ours to open.
    if (!StartsWithNoCase(rest, "localhost/")) return std::nullopt;
    rest = rest.substr(9);
  }
  // Cut before decoding, so that an escaped "%3F" or "%23" stays part of the file name.
  if (size_t cut = rest.find_first_of("?#"); cut != std::string::npos) rest.resize(cut);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // Both digits must be there: in a trailing "%4", i + 2 equals the size and the URI is refused.
    if (i + 2 >= rest.size()) return std::nullopt;
    int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    path += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  if (path.find('\0') != std::string::npos) return std::nullopt;
#ifdef _WIN32
  // "/C:/dir/song.mml" is the drive path "C:/dir/song.mml".
  if (path.size() >= 3 && path[0] == '/' && path[2] == ':') path.erase(0, 1);
#endif
  return path;
}

std::string UriOfPath(const std::string& path) {
  std::string p = path;
#ifdef _WIN32
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() >= 2 && p[1] == ':') p.insert(0, "/");
#endif
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, so that c >> 4 stays within 0...15. A UTF-8 character is escaped per byte: C3 A9
  // becomes "%C3%A9".
  for (unsigned char c : p) {
    if (Unreserved(c) || c == ':') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::string NormalPath(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(PathFromUtf8(path), ec);
  // Without an absolute form the path is still normalized as given, so the result may be relative.
  if (ec) p = PathFromUtf8(path);
  return PathToUtf8(p.lexically_normal());
}

}  // namespace vivivav::lsp
