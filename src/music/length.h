// Length arithmetic: ticks (1/15360 of a whole note), position units (1/192) and length texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vivivav {

constexpr int32_t kWholeNoteTicks = 15360;
constexpr int32_t kTicksPerPosition = 80;
constexpr int32_t kPositionsPerMeasure = 192;

// Ticks of one piece ("4", "8.", "%24"); nullopt when its divisor rounds to 0 or it has none.
std::optional<int16_t> TryPieceTicks(std::string_view piece);
// Ticks of one piece; 0 where TryPieceTicks has no value.
int16_t PieceTicks(std::string_view piece);
// Sum of the pieces joined by "^" (64-bit inside, saturated to 32 bits).
int32_t LengthTicks(std::string_view text);
// True when every non-empty piece of the text has a defined length.
bool IsDefinedLength(std::string_view text);
struct clsNote;
// IsDefinedLength(n.OutLen()), without making the text.
bool HasDefinedLength(const clsNote& n);
// A length text worth exactly t ticks, whole notes and note values tied with "^"; "" for t <= 0.
std::string TicksToLength(int32_t t);
// Greatest common divisor, except that equal arguments give themselves and a zero gives 0.
int32_t Gcd(int32_t a, int32_t b);
// Gcd folded over the list; 0 for an empty list.
int32_t ListGcd(const std::vector<int32_t>& list);
// Ticks to position units, truncated (64-bit inside, saturated to 32 bits).
int32_t TicksToPosition(int64_t t);
// The length of each of iCnt tuplet members sharing sLen: note values multiplied by iCnt,
// "%" counts divided by it; nullopt when a "%" count does not divide into whole shares.
std::optional<std::string> TupletShare(int16_t iCnt, std::string_view sLen);
// Shortest decimal text that reads back as the same double ("12", "12.5").
std::string ShortestDecimal(double x);

}  // namespace vivivav
