// SVG document of outline polylines.
#include "sorvane/export/svg.hpp"

#include <memory>
#include <mutex>
#include <optional>

#include "sorvane/export/finite_points.hpp"
#include "sorvane/export/svg_markup.hpp"
#include "sorvane/export/text_builder.hpp"
#include "sorvane/number_styles.hpp"

namespace sorvane {
namespace {

using namespace svg_markup;

struct Bounds {
  R xmin, xmax, ymin, ymax, w, h;
};

// The polylines and their bounds, computed once when first needed and shared
// by the sizes and every points value.
struct Drawing {
  std::vector<Polyline> polylines;
  // A cache: the text may be run again, also on other threads. A failed
  // computation leaves it empty, so every run fails alike.
  mutable std::once_flag once;
  mutable std::optional<Bounds> bounds;

  const Bounds& get() const {
    std::call_once(once, [this] { bounds = compute(); });
    return *bounds;
  }

  // Running extrema in input order: the smallest keeps its value while it is
  // <= the next, the largest takes the next when it is <= it.
  Bounds compute() const {
    bool any = false;
    R loX = 0, hiX = 0, loY = 0, hiY = 0;
    for (const Polyline& line : polylines) {
      for (R2 p : line) {
        if (!any) {
          loX = hiX = p.x;
          loY = hiY = p.y;
          any = true;
          continue;
        }
        loX = loX <= p.x ? loX : p.x;
        hiX = hiX <= p.x ? p.x : hiX;
        loY = loY <= p.y ? loY : p.y;
        hiY = hiY <= p.y ? p.y : hiY;
      }
    }
    if (!any) throw Error("maximum: empty list");
    Bounds b;
    b.xmin = loX - 0.5;
    b.xmax = hiX + 0.5;
    b.ymin = loY - 0.5;
    b.ymax = hiY + 0.5;
    b.w = b.xmax - b.xmin;
    b.h = b.ymax - b.ymin;
    return b;
  }
};

using DrawingPtr = std::shared_ptr<const Drawing>;

void appendShowDouble(TextSink& sink, R x) {
  char buf[kMaxShowDoubleChars];
  sink.append(std::string_view(buf, static_cast<std::size_t>(writeShowDouble(buf, x) - buf)));
}

TextBuilder widthText(DrawingPtr d) {
  return writerText([d](TextSink& s) { appendShowDouble(s, d->get().w); });
}
TextBuilder heightText(DrawingPtr d) {
  return writerText([d](TextSink& s) { appendShowDouble(s, d->get().h); });
}

TextBuilder pointsText(DrawingPtr d, std::size_t i) {
  return writerText([d, i](TextSink& s) {
    const Bounds& b = d->get();
    for (R2 p : d->polylines[i]) {
      s.appendBf(p.x - b.xmin);
      s.append(',');
      s.appendBf(b.ymax - p.y);
      s.append(' ');
    }
  });
}

}  // namespace

ChunkedText svg(std::vector<Polyline> polylines) {
  auto d = std::make_shared<Drawing>();
  d->polylines = std::move(polylines);
  DrawingPtr drawing = d;

  std::vector<Markup> lines;
  lines.reserve(drawing->polylines.size());
  for (std::size_t i = 0; i < drawing->polylines.size(); ++i)
    lines.push_back(attach(emptyElement("polyline"), attribute("points", pointsText(drawing, i))));
  Markup group = element("g", "<g", "</g>", sequence(std::move(lines)));
  group = attach(group, attribute("stroke", escaped("rgb(0,0,255)")));
  group = attach(group, attribute("stroke-width", TextBuilder(showDouble(1.0))));
  group = attach(group, attribute("fill", escaped("none")));
  Markup root = element("svg", "<svg", "</svg>", group);
  root = attach(root, attribute("xmlns", escaped("http://www.w3.org/2000/svg")));
  root = attach(root, attribute("xmlns:xlink", escaped("http://www.w3.org/1999/xlink")));
  // The sizes are attached to the sequence; the writer hands them on to the
  // svg element after its namespaces.
  Markup document = sequence(preamble(), root);
  document = attach(document, attribute("version", escaped("1.1")));
  document = attach(document, attribute("width", widthText(drawing) + TextBuilder("mm")));
  document = attach(document, attribute("height", heightText(drawing) + TextBuilder("mm")));
  document = attach(document, attribute("viewBox", TextBuilder("0.0 0.0 ") + widthText(drawing) +
                                                       character(' ') + heightText(drawing)));
  // Every point is checked before the first character, so a refused drawing leaves no text.
  TextBuilder check =
      writerText([drawing](TextSink&) { checkFinitePoints(drawing->polylines, "SVG"); });
  return toLazyText(check + render(document));
}

}  // namespace sorvane
