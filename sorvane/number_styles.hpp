// The number styles of every text the library writes: exponent form (bf),
// four fixed decimals (buildTruncFloat), integers and the standard double text.
#pragma once

#include <cstdint>
#include <string>

namespace sorvane {

// Shortest digits of a finite positive double, both interval ends excluded:
// x is about 0.d1...dn * 10^k. Free-format digit generation (Steele and White,
// Burger and Dybvig) with strict comparisons; a tie between the two last-digit
// candidates takes the upper one.
struct ShortestDigits {
  char digits[17];  // ASCII '0'..'9', d1 != '0'
  int n;            // number of digits, 1..17
  int k;            // decimal exponent
};
// x must be finite and > 0.
ShortestDigits shortestDigits(double x);

// Writers into a caller buffer; each returns the end of what it wrote.
inline constexpr int kMaxBfChars = 32;
// Fixed notation can need up to 309 integer digits.
inline constexpr int kMaxTruncFloatChars = 320;
inline constexpr int kMaxIntChars = 21;
inline constexpr int kMaxShowDoubleChars = 32;
char* writeBf(char* out, double x);
char* writeTruncFloat(char* out, double x);
char* writeInt(char* out, std::int64_t n);
char* writeShowDouble(char* out, double x);

std::string bfText(double x);
std::string truncFloatText(double x);
std::string intText(std::int64_t n);
std::string showDouble(double x);

namespace detail {
// The exact reference: the digit generation run on big integers.
ShortestDigits shortestDigitsExact(double x);
// The fast path alone: exact 128-bit arithmetic over the common exponent
// range. Returns false, leaving *out alone, where it does not apply.
bool shortestDigitsFast(double x, ShortestDigits* out);
}  // namespace detail

}  // namespace sorvane
