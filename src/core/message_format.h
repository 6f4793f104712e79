// The forms a message takes on standard error and in the window: the GNU form
// "FILE:LINE:COLUMN: warning: TEXT" with its note lines, or one JSON object per line.
#pragma once

#include <string>

#include "core/message.h"

namespace vivivav {

struct MessageStyle {
  bool json = false;
  Language lang = Language::Japanese;
};

// The lines of a message, each ending in "\n". A message with no place in any file stands after
// `noPlace` ("vivivav: warning: TEXT"). With `oneLine`, line breaks inside a text become blanks,
// so that a message is one line for editors and tools; the window keeps them.
std::string FormatMessage(const Message& m, const MessageStyle& style, const std::string& noPlace = "vivivav",
                          bool oneLine = true);

// The same for a failure that stopped the conversion ("vivivav: error: TEXT").
std::string FormatFailure(const std::string& text, const std::string& textEn, const MessageStyle& style,
                          const std::string& code = "conversion-failed");

// "FILE:LINE:COLUMN: warning: TEXT" alone, without its notes (one message of a --watch line).
std::string FormatMessageShort(const Message& m, Language lang, const std::string& noPlace = "vivivav");

// The style that --messages and --lang leave unset: VIVIVAV_LANG=en gives English; Japanese
// otherwise, whatever the locale.
MessageStyle MessageStyleFromEnvironment();

}  // namespace vivivav
