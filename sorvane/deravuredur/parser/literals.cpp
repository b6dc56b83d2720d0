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
  // Small whole numbers, the usual indexes, share their nodes.
  static constexpr int kShared = 256;
  if (!t.hasPoint && !t.hasExponent && value < kShared) {
    static const std::vector<Expr> shared = [] {
      std::vector<Expr> out;
      for (int i = 0; i < kShared; ++i) out.push_back(LitE{oNum(R(i))});
      return out;
    }();
    return shared[static_cast<std::size_t>(value)];
  }
  return LitE{oNum(value)};
}

// The seven forms are tried in order, each reading the digits again: with
// "e" and exponent digits; with a fraction and "e", "e+" or "e-" and
// exponent digits; with "e-" and exponent digits; with a fraction; the
// digits alone. Every form ends in a run of digits, whose stop the success
// carries; the first form that succeeds wins.
Reply<Expr> readNumber(Ctx& c, const Pos& s) {
  static const std::string* const digitLabel = intern("digit");
  static const std::string* const numberLabel = intern("number");
  const char32_t first = c.at(s);
  if (!isDigit(first)) {
    return failReply<Expr>(false, Err(s, {{ErrItem::kUnexpected, first, nullptr},
                                          {ErrItem::kExpected, 0, numberLabel}}));
  }
  const auto digitsFrom = [&](Pos p, std::u32string& out) {
    for (char32_t ch = c.at(p); isDigit(ch); ch = c.at(p)) {
      out.push_back(ch);
      p = Ctx::advance(p, ch);
    }
    return p;
  };
  const auto next = [&](const Pos& p) { return Ctx::advance(p, c.at(p)); };
  std::u32string intDigits;
  const Pos afterInt = digitsFrom(s, intDigits);
  NumberTail tail;
  Pos end = afterInt;
  const char32_t ch = c.at(afterInt);
  if (ch == U'e') {
    const Pos e = next(afterInt);
    if (isDigit(c.at(e))) {
      end = digitsFrom(e, tail.exponent);
      tail.hasExponent = true;
    } else if (c.at(e) == U'-' && isDigit(c.at(next(e)))) {
      end = digitsFrom(next(e), tail.exponent);
      tail.hasExponent = true;
      tail.negativeExponent = true;
    }
  } else if (ch == U'.') {
    tail.hasPoint = true;
    const Pos afterFraction = digitsFrom(next(afterInt), tail.fraction);
    end = afterFraction;
    if (c.at(afterFraction) == U'e') {
      const Pos e = next(afterFraction);
      const char32_t sign = c.at(e);
      if (isDigit(sign)) {
        end = digitsFrom(e, tail.exponent);
        tail.hasExponent = true;
      } else if ((sign == U'+' || sign == U'-') && isDigit(c.at(next(e)))) {
        end = digitsFrom(next(e), tail.exponent);
        tail.hasExponent = true;
        tail.negativeExponent = sign == U'-';
      }
    }
  }
  return okReply(
      true, numberValue(intDigits, tail), end,
      Err(end, {{ErrItem::kUnexpected, c.at(end), nullptr}, {ErrItem::kExpected, 0, digitLabel}}));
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

Reply<Expr> numberAt(Ctx& c, const Pos& p) { return readNumber(c, p); }

Parser<Expr> numberLiteral() {
  static const Parser<Expr> p(readNumber);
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
