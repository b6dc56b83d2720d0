// OpenSCAD call syntax.
#include "sorvane/export/scad_call.hpp"

#include <string>
#include <utility>

namespace sorvane {
namespace {

// Produces call text in two stages. buildCall fixes the name and argument list at once and returns
// a producer; running that producer with a resolution adds the children through lazyScad, whose
// writers call the child producers only when text production gets to them. Each such run holds a
// DepthGuard on a thread-local counter, so the nesting is bounded separately for each thread.
TextBuilder bracketText(const char* s) { return readyMade(ChunkedText::fromChunks({s})); }

// Nesting of calls being produced on this thread: children are produced inside
// their parent's run, one stack level set per call.
thread_local int scadDepth = 0;

struct DepthGuard {
  DepthGuard() {
    // Checked before the increment: a constructor that throws has no destructor run, so a refused
    // level must not have been counted.
    if (scadDepth >= kMaxScadDepth)
      throw Error("object tree deeper than " + std::to_string(kMaxScadDepth) + " levels");
    ++scadDepth;
  }
  ~DepthGuard() { --scadDepth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

}  // namespace

const BracketPair vectorBrackets{bracketText("["), bracketText("]")};
const BracketPair emptyBrackets{readyMade(ChunkedText()), readyMade(ChunkedText())};

const TextBuilder translateBuilder("translate");
const TextBuilder scaleBuilder("scale");
const TextBuilder rotateBuilder("rotate");
const TextBuilder unionBuilder("union");
const TextBuilder differenceBuilder("difference");
const TextBuilder intersectionBuilder("intersection");
const TextBuilder complementBuilder("complement");
const TextBuilder outsetBuilder("outset");
const TextBuilder shellBuilder("shell");
const TextBuilder cubeBuilder("cube");
const TextBuilder squareBuilder("square");
const TextBuilder circleBuilder("circle");
const TextBuilder polygonBuilder("polygon");
const TextBuilder sphereBuilder("sphere");
const TextBuilder cylinderBuilder("cylinder");
const TextBuilder linearExtrudeBuilder("linear_extrude");
const TextBuilder commaBuilder(",");

void scadUnsupported() { throw Error(kScadRoundnessMessage); }

void requireScadZero(R x) {
  // Written as a negated equality because NaN equals nothing and so has to throw as well.
  if (!(x == 0.0)) scadUnsupported();
}

// With vectorBrackets the arguments 1, 2 and 3 give ([1,2,3]); an empty list drops the brackets
// too.
TextBuilder buildArgs(const BracketPair& brackets, const std::vector<TextBuilder>& args) {
  if (args.empty()) return TextBuilder("()");
  TextBuilder t = character('(') + brackets.open + args.front();
  for (std::size_t i = 1; i < args.size(); ++i) {
    t += commaBuilder;
    t += args[i];
  }
  t += brackets.close;
  t += character(')');
  return t;
}

TextBuilder lazyScad(ScadProducer producer, R res) {
  return writerText([producer = std::move(producer), res](TextSink& sink) {
    // Lives until appendBuilder returns, so the levels nested in this child's text are counted on
    // top of it.
    DepthGuard guard;
    sink.appendBuilder(producer(res));
  });
}

ScadProducer buildCall(const BracketPair& brackets, TextBuilder name, std::vector<TextBuilder> args,
                       std::vector<ScadProducer> children) {
  // Name and arguments are joined once here; each run copies the result, so a producer can be run
  // again at another resolution.
  return
      [name = std::move(name) + buildArgs(brackets, args), children = std::move(children)](R res) {
        TextBuilder t = name;
        if (children.empty()) {
          t += character(';');
        } else if (children.size() == 1) {
          t += lazyScad(children.front(), res);
        } else {
          t += TextBuilder("{\n");
          for (const ScadProducer& c : children) {
            t += lazyScad(c, res);
            t += character('\n');
          }
          t += TextBuilder("}\n");
        }
        return t;
      };
}

}  // namespace sorvane
