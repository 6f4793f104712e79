/*
 * Parses INI text into classified lines and edits it without disturbing what it does not
 * understand. Each line keeps its raw text beside lower-cased names that serve only for matching,
 * so a lookup ignores case while a rewrite puts the original spelling back. Reading and writing
 * share one loader, and a write changes or inserts lines in the loaded document before handing all
 * of them to the text writer. No state is kept between calls.
 */
#include "platform/ini_file.h"

#include <filesystem>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace vivivav {

namespace fs = std::filesystem;

namespace {

std::string TrimSpaceTab(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Blanks at the ends are trimmed before the tests, so an indented header or comment still counts.
// Text after the first ']' is ignored: "[Main] x" gives section "main". A line starting with '['
// but lacking ']' is neither header nor key, even if it holds '='.
IniLine Classify(const std::string& text) {
  IniLine line{text, {}, {}, false, false};
  std::string t = TrimSpaceTab(text);
  if (t.empty() || t[0] == ';' || t[0] == '#') return line;
  if (t[0] == '[') {
    size_t close = t.find(']');
    if (close != std::string::npos) {
      line.isSection = true;
      line.section = ToLowerAscii(TrimSpaceTab(t.substr(1, close - 1)));
    }
    return line;
  }
  size_t eq = t.find('=');
  if (eq != std::string::npos) {
    line.isKey = true;
    line.key = ToLowerAscii(TrimSpaceTab(t.substr(0, eq)));
  }
  return line;
}

// Needs a line that holds '=', which isKey guarantees. The first one splits, as in Classify:
// "a=b=c" has key "a" and value "b=c".
std::string ValueOf(const std::string& text) { return TrimSpaceTab(std::string_view(text).substr(text.find('=') + 1)); }

}  // namespace

IniDocument IniLoad(const std::string& path) {
  IniDocument doc;
  std::error_code ec;
  const fs::path p = PathFromUtf8(path);
  const fs::file_status status = fs::status(p, ec);
  if (!fs::exists(status)) return doc;  // a missing file is empty
  doc.exists = true;
  if (fs::is_regular_file(status) && fs::file_size(p, ec) > kMaxIniFileBytes) {
    doc.error = "is larger than " + std::to_string(kMaxIniFileBytes >> 20) + " MB";
    return doc;
  }
  TextReadResult r = ReadTextFile(path);
  if (!r.ok) {
    doc.error = r.error;
    return doc;
  }
  doc.encoding = r.encoding;
  // CRLF goes first; were lone CRs replaced before it, each CRLF would become two breaks and add
  // an empty line.
  std::string text = ReplaceAll(ReplaceAll(r.text, "\r\n", "\n"), "\r", "\n");
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    doc.lines.push_back(Classify(text.substr(start, nl - start)));
    start = nl + 1;
  }
  return doc;
}

// The first match in file order wins, also when a section header is repeated. Keys above the first
// header belong to the section named "".
std::optional<IniValue> IniDocument::Find(const std::string& section, const std::string& key) const {
  std::string s = ToLowerAscii(section), k = ToLowerAscii(key);
  std::string current;
  for (size_t i = 0; i < lines.size(); ++i) {
    const IniLine& line = lines[i];
    if (line.isSection)
      current = line.section;
    else if (line.isKey && current == s && line.key == k)
      return IniValue{ValueOf(line.text), i + 1};
  }
  return std::nullopt;
}

// Loads the file anew on each call; to look up several keys, or to tell an unreadable file from a
// missing key, use IniLoad and Find.
std::optional<std::string> IniRead(const std::string& path, const std::string& section, const std::string& key) {
  std::optional<IniValue> v = IniLoad(path).Find(section, key);
  if (!v) return std::nullopt;
  return v->value;
}

bool IniWrite(const std::string& path, const std::string& section, const std::string& key, const std::string& value,
              std::string& error) {
  IniDocument doc = IniLoad(path);
  // A file that cannot be read is never replaced: what it holds is not lost.
  if (!doc.readable()) {
    error = doc.error;
    return false;
  }
  std::string clean = ReplaceAll(ReplaceAll(value, "\r", " "), "\n", " ");
  std::string s = ToLowerAscii(section), k = ToLowerAscii(key);
  std::string newLine = key + "=" + clean;

  std::string current;
  long sectionAt = -1, lastInSection = -1;
  bool done = false;
  for (size_t i = 0; i < doc.lines.size() && !done; ++i) {
    auto& line = doc.lines[i];
    if (line.isSection) {
      current = line.section;
      if (current == s && sectionAt < 0) sectionAt = lastInSection = static_cast<long>(i);
      continue;
    }
    if (current != s || sectionAt < 0) continue;
    if (!TrimSpaceTab(line.text).empty()) lastInSection = static_cast<long>(i);
    if (line.isKey && line.key == k) {
      // Keep the key as it is spelled in the file; only the value changes.
      line.text = line.text.substr(0, line.text.find('=') + 1) + clean;
      done = true;
    }
  }
  // The new key follows the section's last non-blank line, so blank lines before the next header
  // stay there: with "[a]", "x=1", "", "[b]", a key for "a" is inserted at index 2.
  if (!done && sectionAt >= 0) {
    doc.lines.insert(doc.lines.begin() + lastInSection + 1, Classify(newLine));
  } else if (!done) {
    doc.lines.push_back(Classify("[" + section + "]"));
    doc.lines.push_back(Classify(newLine));
  }
  std::vector<std::string> out;
  for (const auto& line : doc.lines) out.push_back(line.text);
  return WriteTextFileAtomic(path, out, OutputEncodingFor(doc.encoding), error);
}

}  // namespace vivivav
