// A message of a conversion: what it says, how grave it is, and every place it was said of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/message_catalog.h"

namespace vivivav {

// A place in a file: FILE:LINE:COLUMN, the column in characters as the text stands in the file.
// Line 0 means no place in any file; column 0 means the whole line.
struct SourcePlace {
  std::string file;
  uint32_t line = 0;
  uint32_t column = 0;
  bool known() const { return line != 0; }
  friend bool operator==(const SourcePlace&, const SourcePlace&) = default;
};

// One macro use that a text came through: the use's place and the macro's name ("$Q").
struct ExpansionNote {
  SourcePlace at;
  std::string macro;
  friend bool operator==(const ExpansionNote&, const ExpansionNote&) = default;
};

// Where one occurrence of a message stands: the start and the end of the text it is about, and
// the macro uses it came through, innermost first.
struct MessagePlace {
  SourcePlace at;
  SourcePlace end;
  std::vector<ExpansionNote> notes;
  friend bool operator==(const MessagePlace&, const MessagePlace&) = default;
};

struct Message {
  MessageId id = MessageId::Plain;
  std::vector<std::string> args;
  std::string text;  // the Japanese text, which also tells messages apart
  // One per time the message was said, in order; the first is the one shown.
  std::vector<MessagePlace> places;

  Severity severity() const { return KindOf(id).severity; }
  const char* code() const { return KindOf(id).code; }
  std::string TextIn(Language lang) const;
  const MessagePlace* First() const { return places.empty() ? nullptr : &places.front(); }
  friend bool operator==(const Message&, const Message&) = default;
};

// A message of `id` with its arguments, its text filled in, at `place` (if any).
Message MakeMessage(MessageId id, std::vector<std::string> args, MessagePlace place = {});

// The texts of the messages, in order (for callers that only look at what they say).
std::vector<std::string> TextsOf(const std::vector<Message>& messages);

}  // namespace vivivav
