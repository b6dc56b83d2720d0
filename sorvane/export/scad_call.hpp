// OpenSCAD call syntax: one routine writes every call of the OpenSCAD text, as
// a call name, an argument list and the calls of its children.
#pragma once

#include <functional>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/text_builder.hpp"

namespace sorvane {

// The text of one object node, run with the writer's resolution; a node hands
// the same resolution to its children.
using ScadProducer = std::function<TextBuilder(R)>;

// Texts written around a non-empty argument list. Both are ready-made texts,
// so each ends the chunk being built.
struct BracketPair {
  TextBuilder open;
  TextBuilder close;
};

// "[" and "]": the arguments read as one vector.
extern const BracketPair vectorBrackets;
// Two empty texts: labelled arguments.
extern const BracketPair emptyBrackets;

// Call names.
extern const TextBuilder translateBuilder;
extern const TextBuilder scaleBuilder;
extern const TextBuilder rotateBuilder;
extern const TextBuilder unionBuilder;
extern const TextBuilder differenceBuilder;
extern const TextBuilder intersectionBuilder;
extern const TextBuilder complementBuilder;
extern const TextBuilder outsetBuilder;
extern const TextBuilder shellBuilder;
extern const TextBuilder cubeBuilder;
extern const TextBuilder squareBuilder;
extern const TextBuilder circleBuilder;
extern const TextBuilder polygonBuilder;
extern const TextBuilder sphereBuilder;
extern const TextBuilder cylinderBuilder;
extern const TextBuilder linearExtrudeBuilder;
extern const TextBuilder commaBuilder;

// "()" for no argument; otherwise "(", open, the arguments separated by ",",
// close, ")".
TextBuilder buildArgs(const BracketPair& brackets, const std::vector<TextBuilder>& args);

// The call: name, argument list, then ";" without children, the child's text
// right after the list for one child, and "{\n", each child followed by "\n",
// "}\n" for more. A child's text is asked for only when the text production
// reaches it, so its error comes after the text before it. Trees deeper than
// kMaxScadDepth calls fail with a sorvane::Error there instead of exhausting
// the stack.
ScadProducer buildCall(const BracketPair& brackets, TextBuilder name, std::vector<TextBuilder> args,
                       std::vector<ScadProducer> children);

// A producer's text as an element of a builder, produced only when the running
// builder reaches it.
TextBuilder lazyScad(ScadProducer producer, R res);

inline constexpr int kMaxScadDepth = 2000;

// The message of every node the OpenSCAD text cannot express.
inline constexpr const char* kScadRoundnessMessage =
    "cannot provide roundness when exporting openscad; unsupported in target format.";

// Throws kScadRoundnessMessage.
[[noreturn]] void scadUnsupported();
// A rounding radius, outset or shell width the text cannot carry must be zero: 0.0 and -0.0
// pass, NaN does not.
void requireScadZero(R x);

}  // namespace sorvane
