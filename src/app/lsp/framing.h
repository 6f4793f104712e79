// Messages of the language server protocol on a byte stream: a "Content-Length" header, a blank
// line, then exactly that many bytes of JSON.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vivivav::lsp {

// A body larger than this is read and thrown away rather than held: no editor sends one.
inline constexpr size_t kMaxBodyBytes = size_t{64} << 20;

enum class FrameStatus {
  Ok,        // `body` holds one message
  BadFrame,  // a header block without a usable length, or a body too large: `error` says which
  End,       // the stream ended (between messages or inside one)
};

struct Frame {
  FrameStatus status = FrameStatus::End;
  std::string body;
  std::string error;
};

// Reads messages one after another from a stream.
class FrameReader {
 public:
  explicit FrameReader(std::FILE* in) : in_(in) {}
  // The next message. After a BadFrame the reader goes on at the next header block, so one bad
  // message never ends the session.
  Frame Next();

 private:
  // One header line without its line end; false at the end of the stream.
  bool ReadLine(std::string& line);
  std::FILE* in_;
};

// Writes one message with its header and flushes; false when the stream refused it.
bool WriteFrame(std::FILE* out, std::string_view body);

}  // namespace vivivav::lsp
