/// @file
/// The number styles of every text the library writes: shortest digits in exponent form
/// ("1.0e0", the numbers of STL, OBJ, three.js, SVG points and OpenSCAD text), four fixed
/// decimals ("1.5000", the G-code numbers), integers, and the plain text of a double ("0.25",
/// as show() and the SVG sizes write it).
/// NaN is written "NaN" and the infinities "Infinity" and "-Infinity" in every double style.
#pragma once

#include <cstdint>
#include <string>

namespace sorvane {

/// The shortest decimal digits that read back as a double: x is about 0.d1...dn * 10^k. Both ends
/// of the rounding interval are excluded; a tie between the two last-digit candidates takes the
/// upper one.
struct ShortestDigits {
  char digits[17];  ///< The digits d1 ... dn in ASCII, d1 not '0'.
  int n;            ///< The number of digits, 1 to 17.
  int k;            ///< The decimal exponent.
};
/// The shortest digits of x, which must be finite and greater than 0.
ShortestDigits shortestDigits(double x);

/// The most characters writeBf writes.
inline constexpr int kMaxBfChars = 32;
/// The most characters writeTruncFloat writes (fixed notation can need 309 integer digits).
inline constexpr int kMaxTruncFloatChars = 320;
/// The most characters writeInt writes.
inline constexpr int kMaxIntChars = 21;
/// The most characters writeShowDouble writes.
inline constexpr int kMaxShowDoubleChars = 32;
/// Writes the shortest digits in exponent form, 1 -> "1.0e0", 0.25 -> "2.5e-1", at out and
/// returns the end; out needs room for kMaxBfChars.
char* writeBf(char* out, double x);
/// Writes fixed notation with four decimals, rounded half to even, 1.5 -> "1.5000", at out and
/// returns the end; out needs room for kMaxTruncFloatChars.
char* writeTruncFloat(char* out, double x);
/// Writes the decimal integer at out and returns the end; out needs room for kMaxIntChars.
char* writeInt(char* out, std::int64_t n);
/// Writes the plain double text, 0.25 -> "0.25", 1e8 -> "1.0e8", at out and returns the end; out
/// needs room for kMaxShowDoubleChars.
char* writeShowDouble(char* out, double x);

/// The text of writeBf.
std::string bfText(double x);
/// The text of writeTruncFloat.
std::string truncFloatText(double x);
/// The text of writeInt.
std::string intText(std::int64_t n);
/// The text of writeShowDouble.
std::string showDouble(double x);

namespace detail {
// The exact reference: the digit generation run on big integers.
ShortestDigits shortestDigitsExact(double x);
// The fast path alone: exact 128-bit arithmetic over the common exponent
// range. Returns false, leaving *out alone, where it does not apply.
bool shortestDigitsFast(double x, ShortestDigits* out);
}  // namespace detail

}  // namespace sorvane
