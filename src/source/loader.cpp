#include "source/loader.h"

#include <algorithm>
#include <filesystem>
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
  SourceLines& out;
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
    stack.conv.Report(MessageId::IncludeTooMany, {name, Dec(kMaxIncludes), Dec(kMaxIncludedBytes >> 20)});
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

// The next place of a byte in a text, asked for lines in order: a byte that is rare in songs is
// then looked for once per place it stands at, not once per line.
class NextByte {
 public:
  NextByte(std::string_view text, char byte) : text_(text), byte_(byte), at_(text.find(byte)) {}
  // The first place at or after `from`, npos when there is none; `from` never goes back.
  size_t From(size_t from) {
    if (at_ < from) at_ = text_.find(byte_, from);
    return at_;
  }
  bool In(size_t from, size_t to) { return From(from) < to; }

 private:
  std::string_view text_;
  char byte_;
  size_t at_;
};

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

std::string IncludeName(std::string_view line) { return TrimBlanks(ReplaceAll(Utf8From(line, 9), "\"", "")); }

namespace {

void ProcessLines(IncludeStack& stack, std::string_view text, const fs::path& dir, const std::string& name,
                  uint32_t file);

// How messages name a file that was opened as `opened`: as opened, or relative to the current
// directory when it lies below it.
std::string DisplayName(const fs::path& opened) {
  if (opened.is_relative()) return PathToUtf8(opened.lexically_normal());
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  if (ec) return PathToUtf8(opened);
  const fs::path relative = opened.lexically_normal().lexically_relative(here);
  if (relative.empty() || *relative.begin() == "..") return PathToUtf8(opened);
  return PathToUtf8(relative);
}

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

void AppendInclude(IncludeStack& stack, const std::string& name, const fs::path& dir) {
  Conversion& conv = stack.conv;
  using enum MessageId;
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
    conv.Report(IncludeNotFound, {name, PlacesText(places)});
    return;
  }
  fs::path canonical = CanonicalOf(*found);
  for (const auto& f : stack.files) {
    if (f == canonical) {
      conv.Report(IncludeCycle, {name});
      return;
    }
  }
  if (stack.files.size() >= kMaxIncludeDepth) {
    conv.Report(IncludeTooDeep, {name, Dec(kMaxIncludeDepth)});
    return;
  }
  if (!WithinIncludeBudget(stack, name)) return;
  conv.host.SourceFileUsed(PathToUtf8(*found));
  TextReadResult r = ReadSource(conv, PathToUtf8(*found));
  ++stack.included;
  stack.includedBytes += r.text.size();
  if (!r.ok) {
    conv.Report(IncludeUnreadable, {name, PlacesText({*found}), r.error});
    return;
  }
  conv.sourceFiles.push_back(PathToUtf8(*found));
  stack.files.push_back(canonical);
  const std::optional<SourcePlace> herePlace = conv.herePlace;
  const uint32_t file = conv.sources->AddFile(DisplayName(*found));
  stack.out.texts.push_back(std::move(r.text));
  ProcessLines(stack, stack.out.texts.back(), found->parent_path(), name, file);
  conv.herePlace = herePlace;
  stack.files.pop_back();
}

// Where a block comment was cut out of a line: the pieces of the line that are left, each at
// its byte in the cut line and in the line as written.
struct BytePiece {
  size_t at, raw;
};

void ErasePieces(std::vector<BytePiece>& pieces, size_t pos, size_t n) {
  size_t rawAfter = 0;  // the byte of the written line that now stands at `pos`
  for (const auto& p : pieces)
    if (p.at <= pos + n) rawAfter = p.raw + (pos + n - p.at);
  std::vector<BytePiece> kept;
  for (const auto& p : pieces) {
    if (p.at < pos)
      kept.push_back(p);
    else if (p.at > pos + n)
      kept.push_back({p.at - n, p.raw});
  }
  kept.push_back({pos, rawAfter});
  std::sort(kept.begin(), kept.end(), [](const BytePiece& a, const BytePiece& b) { return a.at < b.at; });
  pieces = std::move(kept);
}

// The comments cut as StripComments does; with `pieces`, the pieces of the line left are noted
// there, and `openAt` becomes the byte of a "/*" left open.
std::string CutComments(std::string line, bool& blockComment, std::vector<BytePiece>* pieces, size_t* openAt) {
  // The line comment is cut first, so a ";" inside a block comment hides a "*/" after it.
  if (size_t semi = line.find(';'); semi != std::string::npos) line.resize(semi);
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', tab + 1)) line[tab] = ' ';
  const auto erase = [&](size_t pos, size_t n) {
    if (pieces) ErasePieces(*pieces, pos, n);
    line.erase(pos, n);
  };
  while (true) {
    if (blockComment) {
      size_t close = line.find("*/");
      if (close == std::string::npos) return {};
      erase(0, close + 2);
      blockComment = false;
      continue;
    }
    size_t open = line.find("/*");
    if (open == std::string::npos) return line;
    size_t close = line.find("*/", open + 2);
    if (close == std::string::npos) {
      if (openAt) *openAt = open;
      line.resize(open);
      blockComment = true;
      return line;
    }
    erase(open, close + 2 - open);
  }
}

// The byte of the written line that stands at byte `at` of the cut one.
size_t RawByte(const std::vector<BytePiece>& pieces, size_t at) {
  size_t raw = at;
  for (const auto& p : pieces)
    if (p.at <= at) raw = p.raw + (at - p.at);
  return raw;
}

// CutComments, noting which columns of the cut line stand where in the written one; `opened`
// becomes the column in the file of a "/*" that stays open past the line.
std::string StripCommentsWithColumns(std::string_view raw, bool& blockComment, std::vector<ColumnPiece>& columns,
                                     uint32_t& opened) {
  std::vector<BytePiece> pieces{{0, 0}};
  size_t openAt = std::string::npos;
  std::string line = CutComments(std::string(raw), blockComment, &pieces, &openAt);
  const auto fileColumn = [&](size_t at) { return CodePoints(raw.substr(0, RawByte(pieces, at))) + 1; };
  if (openAt != std::string::npos) opened = fileColumn(openAt);
  for (const auto& p : pieces)
    if (p.at <= line.size())
      columns.push_back({CodePoints(std::string_view(line).substr(0, p.at)) + 1, fileColumn(p.at)});
  return line;
}

// The column of the first character that is no blank (1 for a blank line).
uint32_t FirstColumn(std::string_view line) {
  const size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? 1 : CodePoints(line.substr(0, first)) + 1;
}

// The lines of one file as they are kept: comments cut, blank lines dropped, includes expanded.
class FileLines {
 public:
  FileLines(IncludeStack& stack, std::string_view text, const fs::path& dir, const std::string& name, uint32_t file)
      : stack_(stack),
        text_(text),
        dir_(dir),
        name_(name),
        file_(file),
        expandIncludes_(stack.conv.settings().Include == 1),
        semicolons_(text, ';'),
        tabs_(text, '\t'),
        slashes_(text, '/') {}

  // Raw line `number` (from 1), the bytes [from, to) of the text.
  void Take(uint32_t number, size_t from, size_t to) {
    const std::string_view raw = text_.substr(from, to - from);
    // A line without these bytes loses nothing to comments or tabs: it is kept as it stands.
    if (!blockComment_ && !semicolons_.In(from, to) && !tabs_.In(from, to) && !slashes_.In(from, to)) {
      if (!IsBlank(raw)) Keep(number, raw, nullptr);
      return;
    }
    std::vector<ColumnPiece> columns;
    // Only a block comment moves the columns: the ";" cut is at the end and a tab is one column.
    const bool moves = blockComment_ || raw.find("/*") != std::string_view::npos;
    uint32_t opened = 0;
    std::string line = moves ? StripCommentsWithColumns(raw, blockComment_, columns, opened)
                             : StripComments(std::string(raw), blockComment_);
    if (opened != 0) commentOpen_ = SourcePlace{stack_.conv.sources->files[file_], number, opened};
    if (IsBlank(line)) return;
    std::deque<std::string>& texts = stack_.out.texts;
    texts.push_back(std::move(line));
    Keep(number, texts.back(), columns.empty() ? nullptr : &columns);
  }

  // Everything after a forgotten "*/" is gone; say so rather than lose the rest of a song quietly.
  void End() {
    if (blockComment_) stack_.conv.ReportAt(MessageId::CommentNotClosed, {name_}, MessagePlace{commentOpen_, {}, {}});
  }

 private:
  // A line that is not blank.
  void Keep(uint32_t number, std::string_view line, std::vector<ColumnPiece>* columns) {
    Conversion& conv = stack_.conv;
    SourceMap& map = *conv.sources;
    const LineOrigin origin{file_, number};
    if (expandIncludes_ && IsIncludeLine(line)) {
      std::string name = IncludeName(line);
      // The include's messages stand at its line, which is no loaded line of its own.
      conv.herePlace = map.PlaceOf(origin, columns, FirstColumn(line));
      if (!name.empty()) AppendInclude(stack_, name, dir_);
      conv.herePlace.reset();
      return;
    }
    if (columns) map.pieces[static_cast<uint32_t>(map.lines.size())] = std::move(*columns);
    map.lines.push_back(origin);
    stack_.out.lines.push_back(line);
  }

  IncludeStack& stack_;
  std::string_view text_;
  const fs::path& dir_;
  const std::string& name_;
  uint32_t file_;
  bool expandIncludes_;
  bool blockComment_ = false;  // each file has its own
  SourcePlace commentOpen_;    // where the comment left open starts
  NextByte semicolons_, tabs_, slashes_;
};

// Splits the text at CR LF, CR and LF, as lines of the file; yields once per CR-ended line. A CR
// with nothing before it since the last line end gives no line.
void ProcessLines(IncludeStack& stack, std::string_view text, const fs::path& dir, const std::string& name,
                  uint32_t file) {
  FileLines lines(stack, text, dir, name, file);
  NextByte crs(text, '\r'), lfs(text, '\n');
  uint32_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t cr = crs.From(start);
    const size_t end = std::min(cr, text.size());
    stack.conv.host.Yield();
    for (size_t from = start; from < end;) {
      const size_t to = std::min(lfs.From(from), end);
      lines.Take(++number, from, to);
      from = to + 1;
    }
    if (cr == std::string_view::npos) break;
    start = cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
  }
  lines.End();
}

}  // namespace

std::string StripComments(std::string line, bool& blockComment) {
  return CutComments(std::move(line), blockComment, nullptr, nullptr);
}

SourceLines LoadSource(Conversion& conv, const std::string& path) {
  const bool fromStdin = path == "-" && conv.stdinBytes.has_value();
  if (!fromStdin) conv.host.SourceFileUsed(path);
  TextReadResult r = fromStdin ? DecodeText(*conv.stdinBytes) : ReadSource(conv, path);
  if (!r.ok) throw ConversionFailure(path + ": " + r.error);
  conv.inputEncoding = r.encoding;
  SourceLines out;
  IncludeStack stack{conv, out, {}};
  fs::path dir;
  const uint32_t file = conv.sources->AddFile(fromStdin ? "<stdin>" : path);
  if (!fromStdin) {
    conv.sourceFiles.push_back(path);
    fs::path p = PathFromUtf8(path);
    stack.files.push_back(CanonicalOf(p));
    dir = p.parent_path();
  } else {
    stack.files.emplace_back();
  }
  // Songs have a line in every few dozen bytes; a view and an origin each that are never used
  // take no memory.
  out.lines.reserve(r.text.size() / 32);
  conv.sources->lines.reserve(conv.sources->lines.size() + r.text.size() / 32);
  out.texts.push_back(std::move(r.text));
  ProcessLines(stack, out.texts.back(), dir, path, file);
  return out;
}

TextList LoadSourceLines(Conversion& conv, const std::string& path) {
  const SourceLines source = LoadSource(conv, path);
  return TextList(source.lines.begin(), source.lines.end());
}

}  // namespace vivivav
