// A small SVG mark-up writer: elements, empty elements, sequences and the SVG
// 1.1 preamble, with attributes rendered in the order they were attached.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sorvane/export/text_builder.hpp"

namespace sorvane::svg_markup {

// An attribute as written: its opening text (" name=\""), its value, then a
// closing quotation mark.
struct Attribute {
  std::string name;
  std::string opening;
  TextBuilder value;
};

// The attribute name="value"; the value is written as it is built, so it must
// hold no character that needs escaping (see escaped).
Attribute attribute(std::string name, TextBuilder value);

// A literal text with &, <, > and " escaped.
TextBuilder escaped(std::string_view text);

// Mark-up: a value, shared and immutable.
class Markup {
 public:
  struct Node;
  Markup();  // nothing
  explicit Markup(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  const Node& node() const { return *node_; }

 private:
  std::shared_ptr<const Node> node_;
};

// The XML declaration and the SVG 1.1 document type; it takes no attributes.
Markup preamble();
// An element written as its opening text, its attributes, ">", its content
// and its closing text.
Markup element(std::string tag, std::string opening, std::string closing, Markup content);
// An empty element, "<tag", its attributes, " />".
Markup emptyElement(std::string tag);
// The first, then the second; attributes attached to a sequence reach
// the elements of both, after the attributes attached to those elements.
Markup sequence(Markup first, Markup second);
// The parts one after the other, as nested sequences would be.
Markup sequence(std::vector<Markup> parts);
// Attaches an attribute after those attached before.
Markup attach(Markup m, Attribute a);

// The text of the mark-up.
TextBuilder render(const Markup& m);

}  // namespace sorvane::svg_markup
