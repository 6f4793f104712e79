/*
 * Builds output lines from a message's first place, its severity word and its text in the asked
 * language. FormatMessage branches on the style: the GNU form is joined here from strings, while
 * JSON goes through JsonLine, which FormatFailure shares by passing no place. No state is kept
 * between calls, and only MessageStyleFromEnvironment reads anything beyond its arguments.
 */
#include "core/message_format.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

namespace vivivav {

namespace {

// Column 0 means no column is known and is left out: "a:12" instead of "a:12:5".
std::string PlaceText(const SourcePlace& p) {
  std::string text = p.file + ":" + std::to_string(p.line);
  if (p.column != 0) text += ":" + std::to_string(p.column);
  return text;
}

// A run of line breaks, or a break after a blank, gives one blank: "a\r\n\nb" becomes "a b".
// Breaks at the start vanish, but one at the end leaves a trailing blank.
std::string OneLine(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

const char* SeverityWord(Severity s) { return s == Severity::Error ? "error" : "warning"; }

// Unknown parts are written as null instead of being dropped, so a reader finds the same keys in
// every object.
nlohmann::json PlaceJson(const SourcePlace& p) {
  nlohmann::json j;
  j["file"] = p.known() ? nlohmann::json(p.file) : nlohmann::json();
  j["line"] = p.known() ? nlohmann::json(p.line) : nlohmann::json();
  j["column"] = p.known() && p.column != 0 ? nlohmann::json(p.column) : nlohmann::json();
  return j;
}

std::string JsonLine(const MessagePlace* place, const std::string& severity, const std::string& code,
                     const std::string& text, Language lang) {
  nlohmann::json j = PlaceJson(place ? place->at : SourcePlace{});
  // A place without a known end is reported as ending where it starts.
  const SourcePlace end = place && place->end.known() ? place->end : (place ? place->at : SourcePlace{});
  j["endLine"] = end.known() ? nlohmann::json(end.line) : nlohmann::json();
  j["endColumn"] = end.known() && end.column != 0 ? nlohmann::json(end.column) : nlohmann::json();
  j["severity"] = severity;
  j["code"] = code;
  j["text"] = text;
  j["notes"] = nlohmann::json::array();
  if (place) {
    for (const auto& note : place->notes) {
      nlohmann::json n = PlaceJson(note.at);
      n["text"] = ExpansionNoteText(note.macro, lang);
      j["notes"].push_back(std::move(n));
    }
  }
  // Invalid UTF-8 (a file name from the system) is replaced rather than stopping the output.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string FormatMessage(const Message& m, const MessageStyle& style, const std::string& noPlace, bool oneLine) {
  const MessagePlace* place = m.First();
  const std::string text = m.TextIn(style.lang);
  if (style.json) return JsonLine(place, SeverityWord(m.severity()), m.code(), text, style.lang);
  std::string out = (place && place->at.known() ? PlaceText(place->at) : noPlace) + ": " + SeverityWord(m.severity()) +
                    ": " + (oneLine ? OneLine(text) : text) + "\n";
  if (place)
    for (const auto& note : place->notes)
      out += PlaceText(note.at) + ": note: " + ExpansionNoteText(note.macro, style.lang) + "\n";
  return out;
}

std::string FormatFailure(const std::string& text, const std::string& textEn, const MessageStyle& style,
                          const std::string& code) {
  // An empty English text falls back to `text`, so the failure still says something.
  const std::string& said = style.lang == Language::English && !textEn.empty() ? textEn : text;
  if (style.json) return JsonLine(nullptr, "error", code, said, style.lang);
  return "vivivav: error: " + OneLine(said) + "\n";
}

// Adds no "\n", unlike FormatMessage, and always flattens the text.
std::string FormatMessageShort(const Message& m, Language lang, const std::string& noPlace) {
  const MessagePlace* place = m.First();
  return (place && place->at.known() ? PlaceText(place->at) : noPlace) + ": " + SeverityWord(m.severity()) + ": " +
         OneLine(m.TextIn(lang));
}

MessageStyle MessageStyleFromEnvironment() {
  MessageStyle style;
  // The comparison is exact: "EN" or "en_US" leaves the default language.
  if (const char* env = std::getenv("VIVIVAV_LANG"); env && std::string(env) == "en") style.lang = Language::English;
  return style;
}

}  // namespace vivivav
