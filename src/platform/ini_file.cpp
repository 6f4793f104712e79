#include "platform/ini_file.h"

#include <filesystem>
#include <vector>

#include "platform/ascii_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace vivivav {

namespace {

struct IniLine {
  std::string text;
  std::string section;  // lower-cased name when the line is a section header
  std::string key;      // lower-cased key when the line is a key line
  bool isSection = false;
  bool isKey = false;
};

std::string TrimSpaceTab(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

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

struct IniDocument {
  std::vector<IniLine> lines;
  Encoding encoding = Encoding::Ascii;
};

bool Load(const std::string& path, IniDocument& doc, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::exists(PathFromUtf8(path), ec)) return true;  // a missing file is empty
  TextReadResult r = ReadTextFile(path);
  if (!r.ok) {
    error = r.error;
    return false;
  }
  doc.encoding = r.encoding;
  std::string text = ReplaceAll(ReplaceAll(r.text, "\r\n", "\n"), "\r", "\n");
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    doc.lines.push_back(Classify(text.substr(start, nl - start)));
    start = nl + 1;
  }
  return true;
}

std::string ValueOf(const std::string& text) { return TrimSpaceTab(std::string_view(text).substr(text.find('=') + 1)); }

}  // namespace

std::optional<std::string> IniRead(const std::string& path, const std::string& section, const std::string& key) {
  IniDocument doc;
  std::string error;
  if (!Load(path, doc, error)) return std::nullopt;
  std::string s = ToLowerAscii(section), k = ToLowerAscii(key);
  std::string current;
  for (const auto& line : doc.lines) {
    if (line.isSection)
      current = line.section;
    else if (line.isKey && current == s && line.key == k)
      return ValueOf(line.text);
  }
  return std::nullopt;
}

bool IniWrite(const std::string& path, const std::string& section, const std::string& key, const std::string& value,
              std::string& error) {
  IniDocument doc;
  if (!Load(path, doc, error)) return false;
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
