/// @file
/// OpenSCAD call syntax: one routine writes every call of the OpenSCAD text, as
/// a call name, an argument list and the calls of its children.
#pragma once

#include <functional>
#include <vector>

#include "sorvane/definitions.hpp"
#include "sorvane/export/text_builder.hpp"

namespace sorvane {

/// The text of one object node, run with the writer's resolution; a node hands
/// the same resolution to its children.
using ScadProducer = std::function<TextBuilder(R)>;

/// Texts written around a non-empty argument list. Both are ready-made texts,
/// so each ends the chunk being built.
struct BracketPair {
  TextBuilder open;   ///< Written before the arguments.
  TextBuilder close;  ///< Written after the arguments.
};

/// "[" and "]": the arguments read as one vector.
extern const BracketPair vectorBrackets;
/// Two empty texts: labelled arguments.
extern const BracketPair emptyBrackets;

extern const TextBuilder translateBuilder;      ///< The call name `translate`.
extern const TextBuilder scaleBuilder;          ///< The call name `scale`.
extern const TextBuilder rotateBuilder;         ///< The call name `rotate`.
extern const TextBuilder unionBuilder;          ///< The call name `union`.
extern const TextBuilder differenceBuilder;     ///< The call name `difference`.
extern const TextBuilder intersectionBuilder;   ///< The call name `intersection`.
extern const TextBuilder complementBuilder;     ///< The call name `complement`.
extern const TextBuilder outsetBuilder;         ///< The call name `outset`.
extern const TextBuilder shellBuilder;          ///< The call name `shell`.
extern const TextBuilder cubeBuilder;           ///< The call name `cube`.
extern const TextBuilder squareBuilder;         ///< The call name `square`.
extern const TextBuilder circleBuilder;         ///< The call name `circle`.
extern const TextBuilder polygonBuilder;        ///< The call name `polygon`.
extern const TextBuilder sphereBuilder;         ///< The call name `sphere`.
extern const TextBuilder cylinderBuilder;       ///< The call name `cylinder`.
extern const TextBuilder linearExtrudeBuilder;  ///< The call name `linear_extrude`.
extern const TextBuilder commaBuilder;          ///< ",".

/// "()" for no argument; otherwise "(", open, the arguments separated by ",",
/// close, ")".
TextBuilder buildArgs(const BracketPair& brackets, const std::vector<TextBuilder>& args);

/// The call: name, argument list, then ";" without children, the child's text
/// right after the list for one child, and "{\n", each child followed by "\n",
/// "}\n" for more. A child's text is asked for only when the text production
/// reaches it, so its error comes after the text before it. Trees deeper than
/// kMaxScadDepth calls fail with a sorvane::Error there instead of exhausting
/// the stack.
ScadProducer buildCall(const BracketPair& brackets, TextBuilder name, std::vector<TextBuilder> args,
                       std::vector<ScadProducer> children);

/// A producer's text as an element of a builder, produced only when the running
/// builder reaches it.
TextBuilder lazyScad(ScadProducer producer, R res);

/// The deepest tree of calls the OpenSCAD text is written for.
inline constexpr int kMaxScadDepth = 2000;

/// The message of every node the OpenSCAD text cannot express.
inline constexpr const char* kScadRoundnessMessage =
    "cannot provide roundness when exporting openscad; unsupported in target format.";

/// Throws kScadRoundnessMessage.
[[noreturn]] void scadUnsupported();
/// A rounding radius, outset or shell width the text cannot carry must be zero: 0.0 and -0.0
/// pass, NaN does not.
void requireScadZero(R x);

}  // namespace sorvane
