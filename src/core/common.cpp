#include "core/common.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace vivivav {

void SplitToList(std::string_view text, std::string_view separator, TextList& list) {
  if (text.empty() || separator.empty()) return;
  size_t start = 0;
  while (true) {
    // A separator of one character is looked for as such, without comparing what was found again.
    size_t found = separator.size() == 1 ? text.find(separator[0], start) : text.find(separator, start);
    size_t end = found == std::string_view::npos ? text.size() : found;
    list.emplace_back(text.substr(start, end - start));
    start = end + separator.size();
    if (start >= text.size()) break;
  }
}

TextList SplitToList(std::string_view text, std::string_view separator) {
  TextList list;
  SplitToList(text, separator, list);
  return list;
}

namespace {

bool IsSkippable(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Reads an integer in the given base after "&H"/"&O", skipping blanks like the rest.
double ReadRadix(std::string_view text, size_t i, int base) {
  double value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (IsSkippable(c)) continue;
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    if (digit >= base) break;
    value = value * base + digit;
  }
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Signed digits, perhaps ending in a point, with nothing after them that could go on with the
// number: how nearly every length and value is written. Read exactly (at most 15 digits are
// exact in a double) without the text for strtod; false for anything else.
bool ReadPlainNumber(std::string_view text, size_t i, double& value) {
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t first = i;
  double x = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) x = x * 10 + (text[i] - '0');
  if (i == first || i - first > 15) return false;
  if (i < text.size() && text[i] == '.') ++i;
  if (i < text.size()) {
    const char c = text[i];
    if (IsDigit(c) || IsSkippable(c) || c == 'e' || c == 'E') return false;
  }
  value = negative ? -x : x;
  return true;
}

}  // namespace

double LeadingNumber(std::string_view text) {
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsSkippable(text[i])) ++i;
  };
  skip();
  if (i + 1 < text.size() && text[i] == '&') {
    char k = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    if (k == 'H') return ReadRadix(text, i + 2, 16);
    if (k == 'O') return ReadRadix(text, i + 2, 8);
  }
  if (double plain; ReadPlainNumber(text, i, plain)) return plain;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    number += text[i++];
  }
  bool digits = false, point = false;
  for (;; ++i) {
    skip();
    if (i >= text.size()) break;
    char c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
      digits = true;
    } else if (c == '.' && !point) {
      number += c;
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0;
  // Optional exponent; taken only when at least one digit follows it.
  skip();
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    std::string exponent = "e";
    while (j < text.size() && IsSkippable(text[j])) ++j;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool expDigits = false;
    for (;; ++j) {
      while (j < text.size() && IsSkippable(text[j])) ++j;
      if (j >= text.size() || text[j] < '0' || text[j] > '9') break;
      exponent += text[j];
      expDigits = true;
    }
    if (expDigits) number += exponent;
  }
  return std::strtod(number.c_str(), nullptr);
}

double RoundHalfEven(double x) {
  // Most values are whole numbers already: they are their own nearest integer.
  if (std::fabs(x) < 0x1p52 && static_cast<double>(static_cast<int64_t>(x)) == x) return x;
  double r = std::round(x);
  if (std::fabs(x - std::trunc(x)) == 0.5) r = 2.0 * std::round(x / 2.0);
  return r;
}

std::optional<int16_t> TryRoundToInt16(double x) {
  if (std::isnan(x)) return std::nullopt;
  double r = RoundHalfEven(x);
  if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max()) return std::nullopt;
  return static_cast<int16_t>(r);
}

int16_t RoundToInt16(double x) {
  auto r = TryRoundToInt16(x);
  if (!r) throw Int16Overflow("16-bit overflow: " + std::to_string(x));
  return *r;
}

std::optional<int32_t> TryRoundToInt32(double x) {
  if (std::isnan(x)) return std::nullopt;
  double r = RoundHalfEven(x);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(r);
}

std::string TrimBlanks(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  return std::string(text.substr(b, e - b));
}

namespace {

// Byte offset of code point number `index` (0-based), or text.size() when beyond the end.
size_t Utf8Offset(std::string_view text, size_t index) {
  size_t i = 0;
  while (i < text.size() && index > 0) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    --index;
  }
  return i;
}

}  // namespace

std::string Utf8Prefix(std::string_view text, size_t count) {
  return std::string(text.substr(0, Utf8Offset(text, count)));
}

std::string Utf8From(std::string_view text, size_t first) {
  if (first < 1) first = 1;
  return std::string(text.substr(Utf8Offset(text, first - 1)));
}

std::string Utf8CharAt(std::string_view text, size_t n) {
  if (n < 1) return {};
  size_t b = Utf8Offset(text, n - 1);
  size_t e = Utf8Offset(text, n);
  return std::string(text.substr(b, e - b));
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string Dec(int64_t value) { return std::to_string(value); }

}  // namespace vivivav
