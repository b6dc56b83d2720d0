// The SVG mark-up writer.
#include "sorvane/export/svg_markup.hpp"

#include <utility>
#include <variant>
#include <vector>

namespace sorvane::svg_markup {

// Keeps mark-up as a tree of shared, immutable nodes and turns it into text in one recursive pass.
// Attaching wraps a node instead of changing it. On the way down renderInto gathers the attributes
// in a linked chain, which an element writes into its opening tag; a sequence hands the chain to
// each of its parts, while Nothing and Preamble drop it.
struct Markup::Node {
  struct Nothing {};
  struct Preamble {};
  struct Element {
    std::string tag, opening, closing;
    Markup content;
  };
  struct EmptyElement {
    std::string tag;
  };
  struct Sequence {
    std::vector<Markup> parts;
  };
  struct Attached {
    Attribute attribute;
    Markup inner;
  };
  // The last branch of renderInto takes Attached for granted, so a new alternative needs its own
  // branch before it, or std::get throws.
  std::variant<Nothing, Preamble, Element, EmptyElement, Sequence, Attached> v;
};

namespace {

constexpr const char* kPreamble =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\"\n"
    "    \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">";

Markup make(Markup::Node n) { return Markup(std::make_shared<const Markup::Node>(std::move(n))); }

// The attributes reaching an element, innermost (attached first) at the head;
// a chain through the frames of the enclosing calls.
struct Inherited {
  // Neither pointer owns anything: the attribute belongs to a node of the tree being rendered, and
  // outer to a caller's frame that is still active.
  const Attribute* attribute;
  const Inherited* outer;
};

void appendAttributes(TextBuilder& out, const Inherited* attrs) {
  // With width attached first and height second, height is the outer wrapper and is entered first;
  // width then becomes the head, so the text has width before height.
  for (const Inherited* a = attrs; a != nullptr; a = a->outer) {
    out += TextBuilder(a->attribute->opening);
    out += a->attribute->value;
    out += character('"');
  }
}

void renderInto(TextBuilder& out, const Markup& m, const Inherited* attrs) {
  const Markup::Node& n = m.node();
  if (std::holds_alternative<Markup::Node::Nothing>(n.v)) return;
  if (std::holds_alternative<Markup::Node::Preamble>(n.v)) {
    out += TextBuilder(kPreamble);
  } else if (const auto* e = std::get_if<Markup::Node::Element>(&n.v)) {
    out += TextBuilder(e->opening);
    appendAttributes(out, attrs);
    out += character('>');
    // The null chain keeps an element's attributes from being repeated on the elements inside it.
    renderInto(out, e->content, nullptr);
    out += TextBuilder(e->closing);
  } else if (const auto* e = std::get_if<Markup::Node::EmptyElement>(&n.v)) {
    out += TextBuilder("<" + e->tag);
    appendAttributes(out, attrs);
    out += TextBuilder(" />");
  } else if (const auto* s = std::get_if<Markup::Node::Sequence>(&n.v)) {
    for (const Markup& part : s->parts) renderInto(out, part, attrs);
  } else {
    const auto& at = std::get<Markup::Node::Attached>(n.v);
    // Entered from the outside in, so the innermost attachment heads the chain.
    Inherited link{&at.attribute, attrs};
    renderInto(out, at.inner, &link);
  }
}

}  // namespace

// Holds a Nothing node rather than a null pointer, because node() dereferences without a check.
Markup::Markup() : node_(std::make_shared<const Node>(Node{Node::Nothing{}})) {}

Attribute attribute(std::string name, TextBuilder value) {
  // Built before the return statement, which moves name away.
  std::string opening = " " + name + "=\"";
  return Attribute{std::move(name), std::move(opening), std::move(value)};
}

TextBuilder escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // A single pass over the input, so the ampersands of the inserted entities are not escaped
  // again.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return TextBuilder(std::move(out));
}

Markup preamble() { return make({Markup::Node::Preamble{}}); }

Markup element(std::string tag, std::string opening, std::string closing, Markup content) {
  return make({Markup::Node::Element{std::move(tag), std::move(opening), std::move(closing),
                                     std::move(content)}});
}

Markup emptyElement(std::string tag) { return make({Markup::Node::EmptyElement{std::move(tag)}}); }

Markup sequence(Markup first, Markup second) {
  return make({Markup::Node::Sequence{{std::move(first), std::move(second)}}});
}

Markup sequence(std::vector<Markup> parts) {
  return make({Markup::Node::Sequence{std::move(parts)}});
}

// Both arguments end up in a new outer node; other copies of m still refer to the old node and do
// not gain the attribute.
Markup attach(Markup m, Attribute a) {
  return make({Markup::Node::Attached{std::move(a), std::move(m)}});
}

TextBuilder render(const Markup& m) {
  TextBuilder out;
  renderInto(out, m, nullptr);
  return out;
}

}  // namespace sorvane::svg_markup
