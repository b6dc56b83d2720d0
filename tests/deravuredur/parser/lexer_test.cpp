// The lexical layer and the facility's choice, backtracking and error rules.
#include "sorvane/deravuredur/parser/lexer.hpp"

#include <gtest/gtest.h>

#include "parse_helpers.hpp"
#include "sorvane/deravuredur/parser/patterns.hpp"

namespace sorvane::parser {
namespace {

using testing::runOn;

// Blanks are yielded as they stand and each comment as one blank. A line comment leaves its line
// break to be read as a blank of its own. Comments do not nest, so the last row stops after the
// first closer and the blank behind it, at 13. An unclosed comment is no failure: the parser
// succeeds and stops in front of it.
TEST(GenSpace, SkipsBlanksAndComments) {
  struct Case {
    std::u32string text;
    std::u32string yields;
    std::uint32_t stop;
  } cases[] = {
      {U" \t\r\n// c\n/* a * b */x", U" \t\r\n \n ", 20},
      {U"/**/x", U" ", 4},
      {U"/*/x", U"", 0},
      {U"/ x", U"", 0},
      {U"// to the end", U" ", 13},
      {U"  /* open", U"  ", 2},
      {U"/* a /* b */ c */", U"  ", 13},
  };
  for (const auto& c : cases) {
    auto o = runOn(genSpace(), c.text);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.value, c.yields);
    EXPECT_EQ(o.stop, c.stop);
  }
}

// A successful reply still carries an error: what else could have been read at that point, ready
// to be merged into a later failure. For the unclosed comment this error lies at the end of the
// text, column 9, although the parser itself stops before the opener.
TEST(GenSpace, CarriesTheCommentOpenersOrTheUnclosedEnd) {
  // The parser is called directly because runOn hands out the error only when the parse failed.
  Ctx c(U"  x");
  auto r = genSpace()(c, Pos{});
  auto e = toParseError(r.err);
  EXPECT_EQ(e.column, 3);
  EXPECT_EQ(e.expected, (std::vector<std::string>{"\"//\"", "\"/*\""}));
  Ctx c2(U" /* open");
  auto e2 = toParseError(genSpace()(c2, Pos{}).err);
  EXPECT_EQ(e2.column, 9);
  EXPECT_EQ(e2.expected, std::vector<std::string>{"\"*/\""});
  EXPECT_EQ(e2.unexpected, std::vector<std::string>{"end of input"});
}

// The text is read as code points, but the name comes back as UTF-8. A name may consist of digits
// alone, so callers that want numbers must try them before a variable.
TEST(VariableSymb, Identifiers) {
  struct Case {
    std::u32string text;
    std::string name;
  } cases[] = {{U"abc(1)", "abc"}, {U"a.b", "a"},
               {U"x\ty", "x"},     {U"x\ny", "x"},
               {U"$fn", "$fn"},    {U"123", "123"},
               {U"_", "_"},        {U"\u00e9t\u00e9 x", "\xc3\xa9t\xc3\xa9"}};
  for (const auto& c : cases) {
    auto o = runOn(variableSymb(), c.text);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.value, c.name);
  }
  // The failure must leave the input unconsumed, since a plain choice goes on to its next
  // alternative only then.
  for (const std::u32string text : {U"(", U""}) {
    auto o = runOn(variableSymb(), text);
    EXPECT_FALSE(o.ok);
    EXPECT_FALSE(o.consumed);
    EXPECT_EQ(o.error.expected, std::vector<std::string>{"variable"});
  }
}

// A blank in a stringGS template matches any run of blanks and comments, even an empty one: " = "
// accepts "=" and also "  =  ". After a failure the consumed flag matters: stringGS and padString
// keep it set once they have read something, while tryPadString clears it, so " <1" can be read
// again by another alternative.
TEST(Templates, StringGSAndPadString) {
  struct Case {
    Parser<std::u32string> p;
    std::u32string text;
    bool ok, consumed;
    std::uint32_t stop;
  } cases[] = {
      {stringGS(U" = "), U"=", true, true, 1},
      {stringGS(U" = "), U"  =  x", true, true, 5},
      {stringGS(U" = "), U"/* c */=x", true, true, 8},
      {stringGS(U" = "), U"x", false, false, 0},
      {stringGS(U" = "), U" x", false, true, 0},
      {stringGS(U"if ( "), U"ifx", false, true, 0},
      {stringGS(U"if ( "), U"if(", true, true, 3},
      {padString(U"<="), U" <1", false, true, 0},
      {padString(U"<="), U"<=  1", true, true, 4},
      {tryPadString(U"<="), U" <1", false, false, 0},
  };
  for (const auto& c : cases) {
    auto o = runOn(c.p, c.text);
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(o.consumed, c.consumed);
    // The stop given in the failing rows is a filler, as runOn sets it only after a success.
    if (o.ok) {
      EXPECT_EQ(o.stop, c.stop);
    }
  }
}

// A parser that consumes `n` characters and then fails, or succeeds after `n`.
Parser<int> takes(int n, bool ok, int value) {
  // The lambda copies n, ok and value, because the parser is run after takes has returned. A
  // failure is placed behind the n characters and expects "v" plus the value, so a merged error
  // shows which parser it came from and how far that one got.
  return Parser<int>([=](Ctx& c, const Pos& s) {
    Pos p = s;
    for (int i = 0; i < n; ++i) p = Ctx::advance(p, c.at(p));
    if (ok) return okReply(n > 0, value, p, Err(p));
    return failReply<int>(n > 0,
                          Err(p, {{ErrItem::kExpected, 0, intern("v" + std::to_string(value))}}));
  });
}

TEST(Combinators, ChoiceBacktrackingAndMerging) {
  const std::u32string text = U"abcdef";
  // The first parser fails after two characters, and the second starts again from the beginning:
  // it stops at 3, not at 5.
  auto o = runOn(tryMany<int>({takes(2, false, 1), takes(3, true, 2)}), text);
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.value, 2);
  EXPECT_EQ(o.stop, 3u);

  // *<|>: b consumes and fails: b's error alone.
  o = runOn(orTry(takes(4, false, 1), takes(2, false, 2)), text);
  EXPECT_TRUE(!o.ok && o.consumed);
  EXPECT_EQ(o.error.expected, std::vector<std::string>{"v2"});
  // b fails without consuming: merged, the furthest wins.
  o = runOn(orTry(takes(4, false, 1), takes(0, false, 2)), text);
  EXPECT_TRUE(!o.ok && !o.consumed);
  // Four characters read put the first error in column 5, past the second one in column 1.
  EXPECT_EQ(o.error.column, 5);
  EXPECT_EQ(o.error.expected, std::vector<std::string>{"v1"});
  // Equal positions: both items, a's first.
  o = runOn(orElse(takes(0, false, 1), takes(0, false, 2)), text);
  EXPECT_EQ(o.error.expected, (std::vector<std::string>{"v1", "v2"}));
  // Plain choice does not try b after a consumed.
  o = runOn(orElse(takes(1, false, 1), takes(3, true, 2)), text);
  // The second parser would have succeeded here, so a failure proves that it was not tried.
  EXPECT_TRUE(!o.ok && o.consumed);
  // Labels act only where nothing was consumed.
  o = runOn(labelled("L", takes(0, false, 1)), text);
  EXPECT_EQ(o.error.expected, std::vector<std::string>{"L"});
  o = runOn(labelled("L", takes(1, false, 1)), text);
  EXPECT_EQ(o.error.expected, std::vector<std::string>{"v1"});
}

TEST(Combinators, RepetitionAndEnd) {
  // The terminator needs tryP: at the first star it reads "*" and then meets "c", and a failure
  // that had consumed would end the repetition instead of letting anyChar take the star. Four
  // characters and the two of the terminator give stop 6.
  auto o = runOn(manyTill(anyChar(), tryP(stringP(U"*/"))), U"ab*c*/d");
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(o.value.size(), 4u);
  EXPECT_EQ(o.stop, 6u);
  // A separator commits sepBy to another element, so the "b" after the second comma fails the
  // whole list instead of ending it before the comma.
  auto l = runOn(sepBy(charP(U'a'), charP(U',')), U"a,a,b");
  EXPECT_TRUE(!l.ok && l.consumed);
  auto e = runOn(thenSkip(charP(U'a'), eof()), U"ab");
  EXPECT_EQ(e.error.column, 2);
  EXPECT_EQ(e.error.expected, std::vector<std::string>{"end of input"});
  EXPECT_EQ(e.error.unexpected, std::vector<std::string>{"\"b\""});
}

// The bad sequences are a byte that UTF-8 never uses, an overlong form of zero, an encoded
// surrogate and a character cut short. Each follows the "b" on the second line, so the error
// belongs in column 2.
TEST(Facility, InvalidUtf8IsAParseErrorAtItsPosition) {
  for (const char* text : {"a\nb\xff", "a\nb\xc0\x80", "a\nb\xed\xa0\x80", "a\nb\xe2\x82"}) {
    auto r = runParser(many(anyChar()), text);
    ASSERT_TRUE(std::holds_alternative<ParseError>(r));
    const auto& e = std::get<ParseError>(r);
    EXPECT_EQ(e.line, 2);
    EXPECT_EQ(e.column, 2);
    EXPECT_EQ(e.messages, std::vector<std::string>{"invalid UTF-8"});
  }
  auto ok = runParser(thenSkip(many(anyChar()), eof()), "\xe2\x82\xac\tx");
  ASSERT_TRUE(std::holds_alternative<std::vector<char32_t>>(ok));
  // Code points are counted, not bytes: the first three bytes form one character, so five bytes
  // give 3.
  EXPECT_EQ(std::get<std::vector<char32_t>>(ok).size(), 3u);
}

// Items are joined by commas, with "or" before the last, and they already carry their own quotes.
TEST(Facility, ErrorText) {
  ParseError e;
  e.line = 2;
  e.column = 7;
  e.unexpected = {"\"x\""};
  e.expected = {"\"(\"", "variable", "end of input"};
  EXPECT_EQ(e.text(),
            "(line 2, column 7): unexpected \"x\"; expecting \"(\", variable or end of input");
}

// An underscore matches on its own, so "_abc" stops at 1 and leaves "abc" unread. Blanks and
// comments are skipped inside brackets but not after a name: "x1 " stops at 2. A list that breaks
// off has consumed input, while a text that starts no pattern is left untouched for other
// alternatives.
TEST(Patterns, Forms) {
  struct Case {
    std::u32string text;
    bool ok;
    bool consumed;
    std::string tree;
    std::uint32_t stop;
  } cases[] = {
      {U"_", true, true, "Wild", 1},
      {U"_abc", true, true, "Wild", 1},
      {U"x1 ", true, true, "Name \"x1\"", 2},
      {U"12", true, true, "Name \"12\"", 2},
      {U"[]", true, true, "ListP []", 2},
      {U"[ /* c */ ]", true, true, "ListP []", 11},
      {U"[a,b]", true, true, "ListP [Name \"a\",Name \"b\"]", 5},
      {U"[ a , b ]", true, true, "ListP [Name \"a\",Name \"b\"]", 9},
      {U"[a /* c */]", true, true, "ListP [Name \"a\"]", 11},
      {U"[[a, b], c]", true, true, "ListP [ListP [Name \"a\",Name \"b\"],Name \"c\"]", 11},
      {U"[a,]", false, true, "", 0},
      {U"[a", false, true, "", 0},
      {U",", false, false, "", 0},
  };
  for (const auto& c : cases) {
    auto o = runOn(patternMatcher(), c.text);
    EXPECT_EQ(o.ok, c.ok);
    EXPECT_EQ(o.consumed, c.consumed);
    if (o.ok) {
      EXPECT_EQ(show(o.value), c.tree);
      EXPECT_EQ(o.stop, c.stop);
    }
  }
  auto o = runOn(patternMatcher(), U",");
  // The items follow the order in which the alternatives are tried: wildcard, name, list.
  EXPECT_EQ(o.error.expected, (std::vector<std::string>{"\"_\"", "variable", "\"[\""}));
}

}  // namespace
}  // namespace sorvane::parser
