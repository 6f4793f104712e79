#include "defs/definition_line.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/common.h"
#include "core/conversion.h"

namespace vivivav {

namespace {

// Kinds in search order: "@EP3" must be found as "@EP" although it also holds "@".
constexpr std::array<std::string_view, 8> kKinds = {"@EP", "@EN", "@MP", "@DL", "@v", "@FM", "@N", "@"};

bool IsPackedKind(std::string_view kind) {
  return kind == "@EP" || kind == "@MP" || kind == "@EN" || kind == "@v" || kind == "@";
}

// The number text after the first `command` in `text`: digits, a sign only first, "$" or "x"
// only first (they switch on the letters a-f). Same rule as the track parser's argument reader
// with length mode 0; kept here so definition lines do not depend on the parser.
std::string ReadNumberAfter(std::string_view text, std::string_view command) {
  size_t i = text.find(command);
  if (i == std::string_view::npos) return {};
  std::string taken;
  bool hex = false;
  for (i += command.size(); i < text.size(); ++i) {
    const char ch = text[i];
    const bool first = taken.empty();
    bool take = false;
    if (ch >= '0' && ch <= '9') {
      take = true;
    } else if (ch == '+' || ch == '-') {
      take = first;
    } else if (ch == '$' || ch == 'x') {
      hex = true;
      take = first;
    } else if (ch >= 'a' && ch <= 'f') {
      take = hex;
    }
    if (!take) break;
    taken += ch;
  }
  return taken;
}

// A sign, digits and at most one decimal point, nothing else: what a count or a volume step may be.
bool IsPlainNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Each reader below returns the message for bad input (the line is its last argument), none
// otherwise.
using Problem = MessageText;

constexpr MessageId kOutOfRange = MessageId::NumberOutOfRange;

Problem TooManyValues() { return {MessageId::DefinitionTooManyValues, {std::to_string(kMaxValuesPerLine)}}; }

// The value list of a body: "," is a blank, "|" a value of its own, "15x3" three 15s.
Problem ExpandValues(const std::string& body, TextList& values) {
  const std::string spaced = ReplaceAll(ReplaceAll(body, ",", " "), "|", " | ");
  for (const auto& piece : SplitToList(spaced, " ")) {
    if (piece.empty()) continue;
    const size_t x = piece.find('x');
    if (x == std::string::npos) {
      if (values.size() >= kMaxValuesPerLine) return TooManyValues();
      values.push_back(piece);
      continue;
    }
    const std::string value = piece.substr(0, x);
    const std::string countText = piece.substr(x + 1);
    if (!IsPlainNumber(countText)) return {MessageId::DefinitionRepeatNotNumber};
    const auto count = TryRoundToInt16(LeadingNumber(countText));
    if (!count) return {kOutOfRange};
    if (value.empty() || *count < 1) continue;
    // Checked before anything is allocated, so a typo cannot exhaust memory.
    if (values.size() + static_cast<size_t>(*count) > kMaxValuesPerLine) return TooManyValues();
    values.insert(values.end(), static_cast<size_t>(*count), value);
  }
  return {};
}

// "@V" bodies: a start level, then steps that move a running level kept within 0..15.
Problem ApplyRelativeVolume(TextList& values) {
  if (values.empty()) return {MessageId::RelativeVolumeEmpty};
  auto read = [](const std::string& text, int32_t& out) -> Problem {
    if (!IsPlainNumber(text)) return {MessageId::RelativeVolumeNotNumber};
    const auto n = TryRoundToInt16(LeadingNumber(text));
    if (!n) return {kOutOfRange};
    out = *n;
    return {};
  };
  int32_t level = 0;
  if (Problem p = read(values[0], level)) return p;
  for (size_t i = 1; i < values.size(); ++i) {
    if (values[i] == "|") continue;
    int32_t step = 0;
    if (Problem p = read(values[i], step)) return p;
    level = std::clamp(level + step, 0, 15);
    values[i] = Dec(level);
  }
  return {};
}

// A definition number that the registries cannot hold faithfully.
Problem CheckDefinitionNumber(std::string_view head) {
  const std::string_view kind = DefinitionKindOf(head);
  if (kind.empty()) return {};
  const std::string arg = ReadNumberAfter(head, kind);
  if (!arg.empty() && (arg[0] == '$' || arg[0] == 'x')) return {MessageId::DefinitionNumberUnreadable};
  const auto number = TryRoundToInt16(LeadingNumber(arg));
  if (!number) return {kOutOfRange};
  // Packed numbers are slots from 0 up, and events read numbers below 0 as direct values.
  if (*number < 0 && IsPackedKind(kind)) return {MessageId::DefinitionNumberNegative};
  return {};
}

std::string PassUnchanged(Conversion& conv, Problem problem, const std::string& line) {
  problem.args.push_back(line);
  conv.Report(problem);
  return line;
}

}  // namespace

std::string_view DefinitionKindOf(std::string_view head) {
  for (std::string_view kind : kKinds) {
    const size_t at = head.find(kind);
    if (at == std::string_view::npos) continue;
    // "@OP0", "@WAVE2": words of the downstream compiler that we do not know, not tones.
    if (kind == "@" && at + 1 < head.size() && IsAsciiLetter(head[at + 1])) return {};
    return kind;
  }
  return {};
}

std::string ReadDefinitionLine(Conversion& conv, const std::string& line) {
  // Multi-line and DPCM definitions pass untouched.
  if (Contains(line, "@DPCM") || !Contains(line, "{") || !Contains(line, "}")) return line;
  const size_t open = line.find('{');
  const size_t close = line.find('}', open + 1);
  if (close == std::string::npos) return PassUnchanged(conv, {MessageId::DefinitionNoClose}, line);

  std::string head = line.substr(0, open + 1);
  TextList values;
  if (Problem p = ExpandValues(line.substr(open + 1, close - open - 1), values)) return PassUnchanged(conv, p, line);
  if (StartsWith(head, "@V")) {
    head.replace(0, 2, "@v");
    if (Problem p = ApplyRelativeVolume(values)) return PassUnchanged(conv, p, line);
  }
  if (Problem p = CheckDefinitionNumber(head)) return PassUnchanged(conv, p, line);

  if (RegisterDefinition(conv, head, values)) return {};
  if (Contains(head, "DL")) return {};
  std::string normalised = head;
  for (const auto& value : values) normalised += value + " ";
  return normalised + "}";
}

DefinitionHead DefinitionHeadOf(const std::string& line) {
  if (Contains(line, "@DPCM") || !Contains(line, "{") || !Contains(line, "}")) return {};
  std::string head = line.substr(0, line.find('{') + 1);
  if (StartsWith(head, "@V")) head.replace(0, 2, "@v");
  const std::string_view kind = DefinitionKindOf(head);
  if (kind.empty()) return {};
  return {kind, LeadingNumber(ReadNumberAfter(head, kind))};
}

bool RegisterDefinition(Conversion& conv, const std::string& head, const std::vector<std::string>& values) {
  const std::string_view kind = DefinitionKindOf(head);
  if (kind.empty()) return false;
  auto record = std::make_shared<clsEnvelope>();
  record->sType = std::string(kind);
  record->index = conv.ToInt16(LeadingNumber(ReadNumberAfter(head, kind)), head);
  record->colOLDIndex = {record->index};
  record->colValue = values;
  conv.RegistryOf(kind)->push_back(std::move(record));
  return true;
}

}  // namespace vivivav
