// The statement grammar: whole scripts into numbered statements.
#include "sorvane/deravuredur/parser/statements.hpp"

#include "sorvane/deravuredur/parser/expr.hpp"
#include "sorvane/deravuredur/parser/lexer.hpp"
#include "sorvane/deravuredur/parser/patterns.hpp"
#include "sorvane/deravuredur/utf8.hpp"

namespace sorvane {
namespace parser {

namespace {

// Reads script text into line-numbered statements by composing small parsers into one grammar
// object. A statement is tried as a keyword form, then as a form closed by a semicolon, then as a
// module call, and the bodies of these lead back to the same choice. Because of that cycle, the
// constructor takes parsers from slots first and defines the slots later, before the grammar is
// used. The grammar is a function-local static, so it is built on first use and shared by later
// parses. parseProgram runs it over the text and returns the statements or the parse error.
template <class T>
Parser<T> nested(Parser<T> p) {
  return Parser<T>(direct::nested(std::move(p)));
}

// A statement token template; what it matched is not used.
Parser<std::monostate> gs(const char32_t* tmpl) { return Parser<std::monostate>(tmplTok(tmpl)); }

// Zero or more blanks and comments.
Parser<std::monostate> blanks() {
  static const Parser<std::monostate> p(spaceAt);
  return p;
}

// A keyword only where the next character cannot continue an identifier;
// otherwise the text is the identifier it spells.
template <class T>
Parser<T> wordEnd(Parser<T> letters) {
  // The character after the word is only looked at, not taken. In "iffy(1);" the letters of "if"
  // match, but the next "f" continues an identifier, so the keyword fails and the text can still
  // be read as a call of iffy. The end of input counts as a word end and is tested before the
  // identifier test.
  return Parser<T>([letters](Ctx& c, const Pos& s) {
    Reply<T> r = letters(c, s);
    if (!r.ok) return r;
    const char32_t next = c.at(r.pos);
    if (next == kEndOfInput || !isIdentifierChar(next)) return r;
    return failedAs<T>(continueAfter(
        c, r,
        failReply<std::monostate>(false, Err(r.pos, {{ErrItem::kUnexpected, next, nullptr}}))));
  });
}

// A keyword that starts a template, its letters matched one by one, then
// the rest of the template.
Parser<std::monostate> keywordGS(const char32_t* word, const char32_t* rest) {
  // The word-end test stands between the two templates because it must see the character directly
  // after the word, before the rest can take blanks.
  return then(wordEnd(gs(word)), gs(rest));
}

// A keyword matched as one exact text.
Parser<std::u32string> keywordText(const char32_t* word) { return wordEnd(stringP(word)); }

// Either marker in front of a statement makes the grammar parse it and put DoNothing in its place.
bool isDiscardMarker(char32_t c) { return c == U'%' || c == U'*'; }

// The white-space test of the character after "function".
bool isUnicodeSpace(char32_t c) {
  // Range ends are included: 9 to 13 runs from tab to carriage return.
  return c == U' ' || (c >= 9 && c <= 13) || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000;
}

template <class T>
Parser<StatementI> numbered(Parser<T> body) {
  // The position is read before the body, so a statement over several lines carries the line it
  // starts on. Leading blanks have to be skipped before this parser runs, or the line would be
  // that of the blanks.
  return seq2(position(), std::move(body), [](Pos&& p, T&& s) {
    return StatementI{p.line, Statement(std::move(s))};
  });
}

// A name and the expression given to it, as a call argument or a module parameter.
template <class T>
Parser<T> named(Parser<Expr> value) {
  // Both pair types are filled from the same two values: in CallArg the name goes into an
  // optional, in ModuleParam the expression does.
  return seq2(variableSymb(), std::move(value), [](std::string&& n, Expr&& e) {
    return T{std::move(n), std::move(e)};
  });
}

// LamE takes patterns, so plain parameter names are wrapped one by one, in order.
std::vector<Pattern> names(std::vector<std::string>&& ns) {
  std::vector<Pattern> out;
  for (auto& n : ns) out.push_back(Name{std::move(n)});
  return out;
}

// Holds the slots through which the rules refer to each other. Each slot must be defined before a
// parse reaches it, which is why all the wiring is done in the constructor.
class Grammar {
 public:
  Grammar() {
    const Parser<StatementI> stmt = statement_.parser();
    const Parser<std::vector<StatementI>> suiteP = suite_.parser();
    // Backs up when blanks are read but no comma follows. Without that, the blank in "f(a )" would
    // be used up by a failed separator and the list could not end before the parenthesis.
    const Parser<std::monostate> tryComma = tryP(gs(U" , "));
    const Parser<std::vector<StatementI>> none = parser::pure(std::vector<StatementI>{});

    // block: "{" statements "}".
    const Parser<std::vector<StatementI>> block =
        then(charP(U'{'), then(blanks(), thenSkip(many(tryP(stmt)), then(blanks(), charP(U'}')))));
    // An if, for or declaration that breaks off is read again as a module
    // call, whose children are the same suite: its reply is kept per position.
    suite_.define(Parser<std::vector<StatementI>>(direct::memo(nested(labelled(
        " suite",
        orElse(fmap([](StatementI&& s) { return std::vector<StatementI>{std::move(s)}; }, choice()),
               block))))));

    // "[a, b] = [1, 2]" becomes one Assign whose target is a ListP; the names are not split up
    // here.
    const Parser<Statement> assignment =
        seq2(patternMatcher(), then(gs(U" = "), expr0()), [](Pattern&& p, Expr&& e) {
          return Statement(Assign{std::move(p), std::move(e)});
        });
    // The list may be empty, so "echo();" gives an Echo without expressions.
    const Parser<Statement> echo =
        then(keywordGS(U"echo", U" ( "),
             thenSkip(fmap([](std::vector<Expr>&& es) { return Statement(Echo{std::move(es)}); },
                           sepBy(expr0(), gs(U" , "))),
                      gs(U" ) ")));
    // The two words differ in their first letter, so a plain choice is enough and no backing up is
    // needed between them.
    const Parser<bool> includeKind =
        orElse(fmap([](std::u32string&&) { return true; }, keywordText(U"include")),
               fmap([](std::u32string&&) { return false; }, keywordText(U"use")));
    // The path ends at the first space or angle bracket. In "<a b>" it stops after "a", and the
    // closing bracket is then missing, so the statement fails.
    const Parser<Statement> include = seq2(
        includeKind,
        then(gs(U" < "),
             thenSkip(
                 manyChars([](char32_t c) { return c != U'<' && c != U'>' && c != U' '; }, nullptr),
                 gs(U" > "))),
        [](bool isInclude, std::u32string&& path) {
          return Statement(Include{toUtf8(path), isInclude});
        });
    // The parameters accept a blank before ")", as call arguments do.
    const Parser<Statement> function = then(
        stringP(U"function"),
        then(label(satisfy(isUnicodeSpace), "space"),
             then(blanks(),
                  seq2(variableSymb(),
                       then(gs(U" ( "),
                            seq2(sepBy(patternMatcher(), tryComma), then(gs(U" ) = "), expr0()),
                                 [](std::vector<Pattern>&& ps, Expr&& body) {
                                   return Expr(LamE{std::move(ps), std::move(body)});
                                 })),
                       [](std::string&& n, Expr&& lam) {
                         // A function declaration has no node of its own: "function f(x) = x;"
                         // becomes an Assign of a LamE to the name f.
                         return Statement(Assign{Name{std::move(n)}, std::move(lam)});
                       }))));

    // Reads through the equals sign, so the body can follow at once. It takes names only, while
    // the parameters of a function declaration may be patterns.
    const Parser<std::vector<std::string>> nameList =
        then(gs(U" ( "), thenSkip(sepBy(variableSymb(), tryComma), gs(U" ) = ")));
    const auto lambdaAfter = [&](Parser<std::vector<std::string>> ns) {
      return seq2(ns, expr0(), [](std::vector<std::string>&& xs, Expr&& e) {
        return Expr(LamE{names(std::move(xs)), std::move(e)});
      });
    };

    // Module calls.
    const Parser<CallArg> namedArg = named<CallArg>(then(gs(U" = "), expr0()));
    const Parser<CallArg> functionArg = named<CallArg>(lambdaAfter(nameList));
    const Parser<CallArg> positional = fmap(
        [](Expr&& e) {
          // An argument without a name keeps an empty optional.
          return CallArg{std::nullopt, std::move(e)};
        },
        expr0());
    // The order of the forms matters. Tried first, the positional form would read "a" from "a =
    // 1", or the call "f(x)" from "f(x) = x", and leave the equals sign behind.
    const Parser<std::vector<CallArg>> callArguments =
        thenSkip(sepBy(orTry(namedArg, orTry(functionArg, positional)), tryComma), gs(U" ) "));
    // "cube(1);" has no children, while a block gives one child for each statement in it.
    const Parser<std::vector<StatementI>> children =
        orTry(suiteP, fmap([](std::monostate&&) { return std::vector<StatementI>{}; }, gs(U" ; ")));
    // In "translate(v) cube(1);" the inner call is the child and takes the semicolon, so the outer
    // call needs none.
    const Parser<StatementI> moduleCall = numbered(seq2(
        thenSkip(variableSymb(), then(blanks(), gs(U" ( "))),
        seq2(thenSkip(callArguments, blanks()), thenSkip(children, blanks()),
             [](std::vector<CallArg>&& a, std::vector<StatementI>&& c) {
               return std::make_pair(std::move(a), std::move(c));
             }),
        [](std::string&& n, std::pair<std::vector<CallArg>, std::vector<StatementI>>&& ac) {
          return Statement(ModuleCall{std::move(n), std::move(ac.first), std::move(ac.second)});
        }));

    // Module declarations. A parameter f(x) = e defaults to the function of
    // x, as the same text does among call arguments.
    const Parser<ModuleParam> defaulted = named<ModuleParam>(then(gs(U" = "), expr0()));
    const Parser<ModuleParam> functionParam = named<ModuleParam>(lambdaAfter(nameList));
    const Parser<ModuleParam> plain = fmap(
        [](std::string&& n) {
          return ModuleParam{std::move(n), std::nullopt};
        },
        variableSymb());
    // The plain name comes last, since it would also match the start of the two forms with a
    // default.
    const Parser<std::vector<ModuleParam>> moduleParameters =
        thenSkip(sepBy(orTry(defaulted, orTry(functionParam, plain)), tryComma), gs(U" ) "));
    // The body has to be a suite; the lone semicolon that ends a call without children is not
    // offered here.
    const Parser<Statement> moduleDeclaration = then(
        keywordGS(U"module", U" "),
        seq2(
            thenSkip(variableSymb(), then(blanks(), gs(U" ( "))),
            seq2(thenSkip(moduleParameters, blanks()), suiteP,
                 [](std::vector<ModuleParam>&& ps, std::vector<StatementI>&& body) {
                   return std::make_pair(std::move(ps), std::move(body));
                 }),
            [](std::string&& n, std::pair<std::vector<ModuleParam>, std::vector<StatementI>>&& pb) {
              return Statement(NewModule{std::move(n), std::move(pb.first), std::move(pb.second)});
            }));

    // if and for.
    const Parser<std::vector<StatementI>> elseAttempt =
        orElse(tryP(then(keywordGS(U"else", U" "), suiteP)), none);
    // With nested ifs, the inner one looks for "else" first and takes it. Without an else branch,
    // the blanks are skipped and the second body is empty.
    const Parser<Statement> ifStatement =
        seq2(then(keywordGS(U"if", U" ( "), thenSkip(expr0(), gs(U" ) "))),
             seq2(thenSkip(suiteP, blanks()), elseAttempt,
                  [](std::vector<StatementI>&& t, std::vector<StatementI>&& e) {
                    return std::make_pair(std::move(t), std::move(e));
                  }),
             [](Expr&& c, std::pair<std::vector<StatementI>, std::vector<StatementI>>&& te) {
               return Statement(If{std::move(c), std::move(te.first), std::move(te.second)});
             });
    const Parser<Statement> forStatement = seq2(
        then(
            keywordGS(U"for", U" ( "),
            seq2(patternMatcher(), then(gs(U" = "), thenSkip(expr0(), gs(U" ) "))),
                 [](Pattern&& p, Expr&& e) { return std::make_pair(std::move(p), std::move(e)); })),
        suiteP, [](std::pair<Pattern, Expr>&& pe, std::vector<StatementI>&& body) {
          return Statement(For{std::move(pe.first), std::move(pe.second), std::move(body)});
        });

    // The marked statement is parsed in full and dropped.
    const Parser<Statement> discard = nested(then(
        blanks(),
        then(satisfy(isDiscardMarker),
             then(blanks(), fmap([](StatementI&&) { return Statement(DoNothing{}); }, choice())))));

    // These forms end with their own body, so no semicolon is asked for. A discarded statement
    // gets the line of its marker.
    keyword_.define(then(
        blanks(), thenSkip(tryMany<StatementI>({labelled("if ", numbered(ifStatement)),
                                                labelled("for ", numbered(forStatement)),
                                                numbered(discard), numbered(moduleDeclaration)}),
                           blanks())));
    // The semicolon is read once here, after whichever form matched, so the four forms leave it
    // alone.
    semicolon_.define(
        then(blanks(),
             thenSkip(tryMany<StatementI>({numbered(echo), labelled("include ", numbered(include)),
                                           labelled("function ", numbered(function)),
                                           labelled("assignment ", numbered(assignment))}),
                      gs(U" ; "))));
    // No semicolon is added, because the call's children part already takes one or a suite.
    spacedCall_.define(then(blanks(), moduleCall));
    statement_.define(choice());
    // Requiring the end of input turns leftover text after the last good statement into an error.
    program_ = thenSkip(many1(stmt), eof());
  }

  Parser<StatementI> statement() const { return statement_.parser(); }
  const Parser<std::vector<StatementI>>& program() const { return program_; }

 private:
  // keywordStatement *<|> (semicolonStatement *<|> spacedModuleCall).
  Parser<StatementI> choice() const {
    // Each alternative starts again at the same place: "cube(1);" fails as a keyword form and as a
    // semicolon form before it is read as a call.
    return orTry(keyword_.parser(), orTry(semicolon_.parser(), spacedCall_.parser()));
  }

  Recursive<StatementI> statement_, keyword_, semicolon_, spacedCall_;
  Recursive<std::vector<StatementI>> suite_;
  // Needs no slot, as no rule refers back to it.
  Parser<std::vector<StatementI>> program_;
};

const Grammar& grammar() {
  static const Grammar g;
  return g;
}

}  // namespace

Parser<std::vector<StatementI>> parseProgram2() { return grammar().program(); }
Parser<StatementI> statement() { return grammar().statement(); }

}  // namespace parser

std::variant<ParseError, std::vector<StatementI>> parseProgram(std::string_view script) {
  return parser::runParser(parser::parseProgram2(), script);
}

}  // namespace sorvane
