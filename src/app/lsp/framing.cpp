#include "app/lsp/framing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vivivav::lsp {

namespace {

// A header line longer than this is not a header: it is skipped in pieces.
constexpr size_t kMaxHeaderLine = 8192;

bool NameIs(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

// The number of a "Content-Length: N" line; false when the value is no plain decimal number.
bool ParseLength(std::string_view value, size_t& length) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty()) return false;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  return ec == std::errc() && end == value.data() + value.size();
}

}  // namespace

bool FrameReader::ReadLine(std::string& line) {
  line.clear();
  int c = 0;
  while ((c = std::fgetc(in_)) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (line.size() < kMaxHeaderLine) line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

Frame FrameReader::Next() {
  Frame frame;
  std::string line;
  bool any = false, haveLength = false, badLength = false;
  size_t length = 0;
  // Header lines up to the blank line; blank lines before any header are skipped.
  while (true) {
    if (!ReadLine(line)) return frame;  // End
    if (line.empty()) {
      if (any) break;
      continue;
    }
    any = true;
    constexpr std::string_view kLength = "Content-Length:";
    if (NameIs(line, kLength)) {
      haveLength = ParseLength(std::string_view(line).substr(kLength.size()), length);
      badLength = !haveLength;
    }
  }
  if (!haveLength) {
    frame.status = FrameStatus::BadFrame;
    frame.error = badLength ? "Content-Length is not a number" : "header without Content-Length";
    return frame;
  }
  if (length > kMaxBodyBytes) {
    // Read past it, so that the next message is found where it begins.
    char sink[65536];
    for (size_t left = length; left > 0;) {
      size_t n = std::fread(sink, 1, std::min(left, sizeof sink), in_);
      if (n == 0) return frame;  // End
      left -= n;
    }
    frame.status = FrameStatus::BadFrame;
    frame.error = "message larger than " + std::to_string(kMaxBodyBytes >> 20) + " MB";
    return frame;
  }
  frame.body.resize(length);
  if (length > 0 && std::fread(frame.body.data(), 1, length, in_) != length) {
    frame.body.clear();
    return frame;  // End, inside the body
  }
  frame.status = FrameStatus::Ok;
  return frame;
}

bool WriteFrame(std::FILE* out, std::string_view body) {
  const std::string header = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  return std::fwrite(header.data(), 1, header.size(), out) == header.size() &&
         std::fwrite(body.data(), 1, body.size(), out) == body.size() && std::fflush(out) == 0;
}

}  // namespace vivivav::lsp
