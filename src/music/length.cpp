#include "music/length.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

#include "core/common.h"
#include "core/note.h"

namespace vivivav {

namespace {

int32_t Saturate32(int64_t x) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(x, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

namespace {

// The ticks of a piece of digits and dots ("8", "4."), which nearly every length is, read without
// the general number reader; nullopt for any other piece.
std::optional<int16_t> PlainPieceTicks(std::string_view piece) {
  constexpr size_t kDigits = 9;  // fits in 32 bits
  size_t i = 0;
  int32_t value = 0;
  for (; i < piece.size() && i < kDigits && piece[i] >= '0' && piece[i] <= '9'; ++i)
    value = value * 10 + (piece[i] - '0');
  if (i == 0) return std::nullopt;
  int32_t dots = 0;
  for (; i < piece.size(); ++i, ++dots)
    if (piece[i] != '.') return std::nullopt;
  if (value == 0) return int16_t{0};
  int32_t result = kWholeNoteTicks / value, h = result;
  for (; dots > 0; --dots) {
    h /= 2;
    result += h;
  }
  return static_cast<int16_t>(result);
}

}  // namespace

std::optional<int16_t> TryPieceTicks(std::string_view piece) {
  if (auto plain = PlainPieceTicks(piece)) return plain;
  double divisor;
  if (!piece.empty() && piece[0] == '%') {
    double x = LeadingNumber(piece.substr(1));
    if (x == 0) return std::nullopt;
    divisor = 192.0 / x;
  } else {
    double x = LeadingNumber(piece);
    if (x == 0) return int16_t{0};
    divisor = x;
  }
  auto rounded = TryRoundToInt32(divisor);
  if (!rounded || *rounded == 0) return std::nullopt;
  int32_t base = kWholeNoteTicks / *rounded;
  int32_t result = base, h = base;
  for (char c : piece) {
    if (c != '.') continue;
    h /= 2;
    result += h;
  }
  return static_cast<int16_t>(result);  // |result| < 2 * 15360, so it always fits
}

int16_t PieceTicks(std::string_view piece) { return TryPieceTicks(piece).value_or(0); }

namespace {

// Calls f on each piece between "^" as SplitToList cuts them (an empty text has none, a
// trailing "^" adds none), without making a list: lengths are read for every event.
template <class F>
void ForEachPiece(std::string_view text, F f) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = std::min(text.find('^', start), text.size());
    if (!f(text.substr(start, end - start))) return;
    start = end + 1;
  }
}

}  // namespace

int32_t LengthTicks(std::string_view text) {
  int64_t sum = 0;
  ForEachPiece(text, [&](std::string_view piece) {
    sum += PieceTicks(piece);
    return true;
  });
  return Saturate32(sum);
}

bool IsDefinedLength(std::string_view text) {
  bool defined = true;
  ForEachPiece(text, [&](std::string_view piece) {
    defined = piece.empty() || TryPieceTicks(piece).has_value();
    return defined;
  });
  return defined;
}

std::string TicksToLength(int32_t t) {
  std::string result;
  auto add = [&](std::string_view part) {
    if (!result.empty()) result += '^';
    result += part;
  };
  if (t <= 0) return result;
  while (t > kWholeNoteTicks) {
    add("1");
    t -= kWholeNoteTicks;
  }
  int32_t g = Gcd(t, kWholeNoteTicks);
  int32_t n = t / g, m = kWholeNoteTicks / g;
  for (int32_t b = 1 << 14; b >= 1; b >>= 1) {
    if ((n & b) == 0) continue;
    int32_t c = Gcd(m, b);
    if (c == m) {
      add(Dec(b / m));
    } else {
      std::string value = Dec(m / c);
      for (int32_t k = 0; k < b / c; ++k) add(value);
    }
  }
  return result;
}

int32_t Gcd(int32_t a, int32_t b) {
  if (a == b) return a;
  if (a == 0 || b == 0) return 0;
  return std::gcd(a, b);
}

int32_t ListGcd(const std::vector<int32_t>& list) {
  if (list.empty()) return 0;
  int32_t g = list.front();
  for (size_t i = 1; i < list.size(); ++i) g = Gcd(list[i], g);
  return g;
}

// (t * 192) / 15360 truncates exactly like t / 80, and dividing first cannot overflow.
int32_t TicksToPosition(int64_t t) { return Saturate32(t / kTicksPerPosition); }

std::string ShortestDecimal(double x) {
  // Fixed notation: the downstream compiler reads no exponent ("1e+05"). The widest double,
  // the smallest subnormal, takes 327 characters.
  char buffer[400];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  return std::string(buffer, r.ptr);
}

std::string clsNote::OutLen() const {
  if (Length.empty()) return std::string(l);
  if (Length[0] == '^' || Length[0] == '.') return l + Length;
  return std::string(Length);
}

namespace {

// The text OutLen() gives, when it is one of the note's own texts.
const SharedText* SharedOutLen(const clsNote& n) {
  if (n.Length.empty()) return &n.l;
  if (n.Length[0] == '^' || n.Length[0] == '.') return nullptr;
  return &n.Length;
}

}  // namespace

int32_t clsNote::lLen() const {
  if (!IsNote()) return 0;
  const SharedText* length = SharedOutLen(*this);
  return length ? LengthTicks(length->text()) : LengthTicks(OutLen());
}

bool HasDefinedLength(const clsNote& n) {
  const SharedText* length = SharedOutLen(n);
  return length ? IsDefinedLength(length->text()) : IsDefinedLength(n.OutLen());
}

std::optional<std::string> TupletShare(int16_t iCnt, std::string_view sLen) {
  std::string result;
  bool first = true;
  for (const auto& piece : SplitToList(sLen, "^")) {
    if (!first) result += '^';
    first = false;
    size_t dot = piece.find('.');
    std::string dots = dot == std::string::npos ? std::string() : piece.substr(dot);
    if (!piece.empty() && piece[0] == '%') {
      // A count of 1/192 notes is shared out, never multiplied; only a whole share is exact.
      double share = LeadingNumber(std::string_view(piece).substr(1)) / iCnt;
      if (iCnt <= 0 || !std::isfinite(share) || share < 1 || share != std::floor(share)) return std::nullopt;
      result += "%" + ShortestDecimal(share) + dots;
    } else {
      result += ShortestDecimal(LeadingNumber(piece) * iCnt) + dots;
    }
  }
  return result;
}

void clsNote::MultLen(int16_t iCnt, const std::string& sLen) {
  if (auto share = TupletShare(iCnt, sLen)) Length = *share;
}

}  // namespace vivivav
