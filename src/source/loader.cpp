#include "source/loader.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "core/conversion.h"
#include "platform/paths.h"
#include "platform/text_file.h"

namespace vivivav {

namespace fs = std::filesystem;

namespace {

// The files being loaded, outermost first, by canonical path (empty for standard input).
struct IncludeStack {
  Conversion& conv;
  std::vector<fs::path> files;
  size_t included = 0;       // files read for "#INCLUDE" lines so far
  size_t includedBytes = 0;  // and their size
  bool overReported = false;
};

// False once the conversion has read its share of included files; says so the first time.
bool WithinIncludeBudget(IncludeStack& stack, const std::string& name) {
  if (stack.included < kMaxIncludes && stack.includedBytes <= kMaxIncludedBytes) return true;
  if (!stack.overReported) {
    stack.overReported = true;
    stack.conv.AddError("#INCLUDEが多すぎます: " + name + " (" + Dec(kMaxIncludes) + "回、" +
                        Dec(kMaxIncludedBytes >> 20) + "MBまで)");
  }
  return false;
}

fs::path CanonicalOf(const fs::path& p) {
  std::error_code ec;
  fs::path c = fs::weakly_canonical(p, ec);
  return ec ? fs::absolute(p, ec) : c;
}

// An editor's open buffer of the file when there is one (the language server), else the file.
TextReadResult ReadSource(Conversion& conv, const std::string& path) {
  if (conv.openBuffer) {
    if (std::optional<std::string> text = conv.openBuffer(path)) {
      conv.bufferFiles.push_back(path);
      conv.bufferBytes += text->size();
      return DecodeText(std::move(*text));
    }
  }
  return ReadTextFile(path);
}

bool SourceExists(Conversion& conv, const fs::path& p) {
  if (conv.openBuffer && conv.openBuffer(PathToUtf8(p))) return true;
  std::error_code ec;
  return fs::exists(p, ec);
}

// Every line of a decoded text, split at CR LF, CR and LF; yields once per CR-ended line.
TextList RawLines(Conversion& conv, std::string_view text) {
  TextList raw;
  size_t start = 0;
  while (start < text.size()) {
    size_t cr = text.find('\r', start);
    size_t end = cr == std::string_view::npos ? text.size() : cr;
    conv.host.Yield();
    SplitToList(text.substr(start, end - start), "\n", raw);
    if (cr == std::string_view::npos) break;
    start = cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
  }
  return raw;
}

// Only blanks, or nothing at all (tabs were made blanks already).
bool IsBlank(std::string_view line) { return line.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

bool IsIncludeLine(std::string_view line) {
  constexpr std::string_view kInclude = "#INCLUDE";
  if (line.size() < kInclude.size()) return false;
  for (size_t i = 0; i < kInclude.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kInclude[i]) return false;
  }
  return true;
}

std::string IncludeName(const std::string& line) { return TrimBlanks(ReplaceAll(Utf8From(line, 9), "\"", "")); }

namespace {

TextList ProcessLines(IncludeStack& stack, TextList raw, const fs::path& dir, const std::string& name);

}  // namespace

std::vector<fs::path> IncludePlaces(const std::string& name, const fs::path& dir) {
  fs::path p = PathFromUtf8(name);
  std::vector<fs::path> places{p};
  if (p.is_relative() && !dir.empty()) places.push_back(dir / p);
  return places;
}

namespace {

std::string PlacesText(const std::vector<fs::path>& places) {
  std::string text;
  for (const auto& p : places) {
    std::error_code ec;
    if (!text.empty()) text += ", ";
    text += PathToUtf8(fs::absolute(p, ec));
  }
  return text;
}

void AppendInclude(IncludeStack& stack, const std::string& name, const fs::path& dir, TextList& out) {
  Conversion& conv = stack.conv;
  std::vector<fs::path> places = IncludePlaces(name, dir);
  const fs::path* found = nullptr;
  for (const auto& p : places) {
    if (SourceExists(conv, p)) {
      found = &p;
      break;
    }
  }
  if (!found) {
    for (const auto& p : places) conv.host.SourceFileUsed(PathToUtf8(p));  // creating it is a change
    conv.AddError("#INCLUDEのファイルを開けません: " + name + " (" + PlacesText(places) + ")");
    return;
  }
  fs::path canonical = CanonicalOf(*found);
  for (const auto& f : stack.files) {
    if (f == canonical) {
      conv.AddError("#INCLUDEが循環しています: " + name);
      return;
    }
  }
  if (stack.files.size() >= kMaxIncludeDepth) {
    conv.AddError("#INCLUDEの入れ子が深すぎます: " + name + " (" + Dec(kMaxIncludeDepth) + "段まで)");
    return;
  }
  if (!WithinIncludeBudget(stack, name)) return;
  conv.host.SourceFileUsed(PathToUtf8(*found));
  TextReadResult r = ReadSource(conv, PathToUtf8(*found));
  ++stack.included;
  stack.includedBytes += r.text.size();
  if (!r.ok) {
    conv.AddError("#INCLUDEのファイルを開けません: " + name + " (" + PlacesText({*found}) + ": " + r.error + ")");
    return;
  }
  conv.sourceFiles.push_back(PathToUtf8(*found));
  stack.files.push_back(canonical);
  TextList lines = ProcessLines(stack, RawLines(conv, r.text), found->parent_path(), name);
  stack.files.pop_back();
  out.insert(out.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
}

TextList ProcessLines(IncludeStack& stack, TextList raw, const fs::path& dir, const std::string& name) {
  TextList out;
  bool blockComment = false;  // each file has its own
  const bool expandIncludes = stack.conv.settings().Include == 1;
  for (auto& rawLine : raw) {
    std::string line = StripComments(std::move(rawLine), blockComment);
    if (IsBlank(line)) continue;
    if (expandIncludes && IsIncludeLine(line)) {
      std::string name = IncludeName(line);
      if (!name.empty()) AppendInclude(stack, name, dir, out);
      continue;
    }
    out.push_back(std::move(line));
  }
  // Everything after a forgotten "*/" is gone; say so rather than lose the rest of a song quietly.
  if (blockComment) stack.conv.AddError("コメントが閉じていません: " + name);
  return out;
}

}  // namespace

std::string StripComments(std::string line, bool& blockComment) {
  // The line comment is cut first, so a ";" inside a block comment hides a "*/" after it.
  if (size_t semi = line.find(';'); semi != std::string::npos) line.resize(semi);
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', tab + 1)) line[tab] = ' ';
  while (true) {
    if (blockComment) {
      size_t close = line.find("*/");
      if (close == std::string::npos) return {};
      line.erase(0, close + 2);
      blockComment = false;
      continue;
    }
    size_t open = line.find("/*");
    if (open == std::string::npos) return line;
    size_t close = line.find("*/", open + 2);
    if (close == std::string::npos) {
      line.resize(open);
      blockComment = true;
      return line;
    }
    line.erase(open, close + 2 - open);
  }
}

TextList LoadSourceLines(Conversion& conv, const std::string& path) {
  const bool fromStdin = path == "-" && conv.stdinBytes.has_value();
  if (!fromStdin) conv.host.SourceFileUsed(path);
  TextReadResult r = fromStdin ? DecodeText(*conv.stdinBytes) : ReadSource(conv, path);
  if (!r.ok) throw ConversionFailure(path + ": " + r.error);
  conv.inputEncoding = r.encoding;
  IncludeStack stack{conv, {}};
  fs::path dir;
  if (!fromStdin) {
    conv.sourceFiles.push_back(path);
    fs::path p = PathFromUtf8(path);
    stack.files.push_back(CanonicalOf(p));
    dir = p.parent_path();
  } else {
    stack.files.emplace_back();
  }
  return ProcessLines(stack, RawLines(conv, r.text), dir, path);
}

}  // namespace vivivav
