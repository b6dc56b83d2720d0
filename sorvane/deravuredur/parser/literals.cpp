// Number, string and boolean literals of the expression grammar.
#include "sorvane/deravuredur/parser/literals.hpp"

#include <locale.h>

#include <clocale>
#include <cmath>
#include <cstdlib>

#include "sorvane/deravuredur/parser/lexer.hpp"
#include "sorvane/deravuredur/utf8.hpp"

namespace sorvane::parser {

namespace {

// The standard decimal reading: nearest double, ties to even, overflow to
// infinity; never the locale's decimal point.
R readDecimal(const std::u32string& digits) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string text = toUtf8(digits);
  return strtod_l(text.c_str(), nullptr, cLocale);
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

std::u32string chars(std::vector<char32_t>&& cs) { return std::u32string(cs.begin(), cs.end()); }

// What a tail read after the integer digits.
struct NumberTail {
  std::u32string fraction;
  bool hasPoint = false;
  bool hasExponent = false;
  bool negativeExponent = false;
  std::u32string exponent;
};

Expr numberValue(const std::u32string& intDigits, const NumberTail& t) {
  std::u32string mantissa = intDigits;
  if (t.hasPoint && !t.fraction.empty()) mantissa += U"." + t.fraction;
  const R m = readDecimal(mantissa);
  R value = m;
  if (t.hasExponent) {
    const R p = std::pow(10.0, readDecimal(t.exponent));
    value = t.negativeExponent ? m / p : m * p;
  }
  return LitE{oNum(value)};
}

Parser<Expr> buildNumber() {
  // many1/many of decimalDigit, read as one run.
  const Parser<std::u32string> digits = many1Chars(isDigit, "digit");
  const Parser<std::u32string> optDigits = manyChars(isDigit, "digit");
  const Parser<std::u32string> fraction = then(charP(U'.'), optDigits);
  const auto exponentAfter = [&](const char32_t* signText) {
    Parser<std::u32string> e = then(charP(U'e'), digits);
    if (signText) e = then(charP(U'e'), then(charP(*signText), digits));
    return e;
  };
  const auto withFraction = [&](const char32_t* sign, bool negative) {
    return seq2(fraction, exponentAfter(sign), [negative](std::u32string&& f, std::u32string&& x) {
      return NumberTail{std::move(f), true, true, negative, std::move(x)};
    });
  };
  const Parser<NumberTail> numberExponentTail = fmap(
      [](std::u32string&& x) {
        return NumberTail{{}, false, true, false, std::move(x)};
      },
      exponentAfter(nullptr));
  const Parser<NumberTail> numberFractionExponentTail = withFraction(nullptr, false);
  static const char32_t plus = U'+';
  static const char32_t minus = U'-';
  const Parser<NumberTail> numberFractionPlusExponentTail = withFraction(&plus, false);
  const Parser<NumberTail> numberFractionMinusExponentTail = withFraction(&minus, true);
  const Parser<NumberTail> numberMinusExponentTail = fmap(
      [](std::u32string&& x) {
        return NumberTail{{}, false, true, true, std::move(x)};
      },
      exponentAfter(&minus));
  const Parser<NumberTail> numberFractionTail = fmap(
      [](std::u32string&& f) {
        return NumberTail{std::move(f), true, false, false, {}};
      },
      fraction);
  const Parser<NumberTail> noTail = parser::pure(NumberTail{});
  const std::vector<Parser<NumberTail>> tails = {numberExponentTail,
                                                 numberFractionExponentTail,
                                                 numberFractionPlusExponentTail,
                                                 numberFractionMinusExponentTail,
                                                 numberMinusExponentTail,
                                                 numberFractionTail,
                                                 noTail};
  // Each form reads the digits again; the first form that succeeds wins.
  std::vector<Parser<Expr>> forms;
  for (const auto& tail : tails) forms.push_back(seq2(digits, tail, numberValue));
  Parser<Expr> acc = forms.back();
  for (std::size_t i = forms.size() - 1; i-- > 0;) acc = orTry(forms[i], acc);
  return labelled("number", acc);
}

Parser<Expr> buildString() {
  const auto escape = [](const char32_t* text, char32_t produced) {
    return fmap([produced](std::u32string&&) { return produced; }, stringP(text));
  };
  const std::vector<Parser<char32_t>> choices = {escape(U"\\\"", U'"'),  escape(U"\\n", U'\n'),
                                                 escape(U"\\r", U'\r'),  escape(U"\\t", U'\t'),
                                                 escape(U"\\\\", U'\\'), noneOf(U"\"\n")};
  Parser<char32_t> stringChar = choices.back();
  for (std::size_t i = choices.size() - 1; i-- > 0;) stringChar = orTry(choices[i], stringChar);
  const Parser<std::u32string> quote = stringP(U"\"");
  const Parser<Expr> rest = thenSkip(
      fmap([](std::vector<char32_t>&& cs) { return Expr(LitE{oString(chars(std::move(cs)))}); },
           many(stringChar)),
      quote);
  return labelled("string", then(quote, rest));
}

Parser<Expr> buildBoolean() {
  const Parser<Expr> t =
      fmap([](std::u32string&&) { return Expr(LitE{oBool(true)}); }, stringP(U"true"));
  const Parser<Expr> f =
      fmap([](std::u32string&&) { return Expr(LitE{oBool(false)}); }, stringP(U"false"));
  return labelled("boolean", orTry(t, f));
}

}  // namespace

Parser<char32_t> decimalDigit() {
  static const Parser<char32_t> p = label(satisfy(isDigit), "digit");
  return p;
}

Parser<Expr> numberLiteral() {
  static const Parser<Expr> p = buildNumber();
  return p;
}

Parser<Expr> stringLiteral() {
  static const Parser<Expr> p = buildString();
  return p;
}

Parser<Expr> booleanLiteral() {
  static const Parser<Expr> p = buildBoolean();
  return p;
}

}  // namespace sorvane::parser
