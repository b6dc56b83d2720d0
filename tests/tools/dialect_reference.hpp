// The dialect reference (DIALECT.md) and the code it describes: the module tables written
// from the built-in modules' own grammars, and the examples run as a user runs them.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "sorvane/deravuredur.hpp"
#include "sorvane/deravuredur/primitives.hpp"
#include "sorvane/object_util/get_box.hpp"

namespace sorvane::dialect {

// Whatever `body` writes to standard output (file descriptor 1) while it runs.
inline std::string captureStdout(const std::function<void()>& body) {
  std::fflush(stdout);
  std::FILE* tmp = std::tmpfile();
  if (!tmp) throw std::runtime_error("no temporary file for standard output");
  const int saved = ::dup(1);
  ::dup2(::fileno(tmp), 1);
  auto restore = [&] {
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
  };
  try {
    body();
  } catch (...) {
    restore();
    std::fclose(tmp);
    throw;
  }
  restore();
  std::string out;
  std::rewind(tmp);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, tmp)) > 0;) out.append(buf, n);
  std::fclose(tmp);
  return out;
}

// A number as the reference writes it: six significant digits, no negative zero.
inline std::string number(R x) {
  if (x == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

inline std::string boxLine(const Bounds3& b) {
  const auto& [lo, hi] = b;
  return "3D box [" + number(lo.x) + ", " + number(lo.y) + ", " + number(lo.z) + "] to [" +
         number(hi.x) + ", " + number(hi.y) + ", " + number(hi.z) + "]";
}

inline std::string boxLine(const Bounds2& b) {
  const auto& [lo, hi] = b;
  return "2D box [" + number(lo.x) + ", " + number(lo.y) + "] to [" + number(hi.x) + ", " +
         number(hi.y) + "]";
}

inline Bounds3 boxOf(const SymbolicObj3& o) { return getBox3(o); }
inline Bounds2 boxOf(const SymbolicObj2& o) { return getBox2(o); }

// What a script does when run from the current directory: its parse error, or what it wrote,
// the run-ending error if any, and one line per object (the 3D ones, then the 2D ones, each in
// the order the script made them).
struct Outcome {
  std::string parseError;
  std::string output;
  std::string ended;
  std::vector<std::string> objects;
  std::vector<std::string> shown;  // the objects' text forms, in the same order
};

inline Outcome runScriptText(const std::string& text) {
  Outcome o;
  std::variant<ParseError, ScriptRun> parsed = runOpenscad(text);
  if (const ParseError* e = std::get_if<ParseError>(&parsed)) {
    o.parseError = e->text();
    return o;
  }
  std::optional<ScriptResult> result;
  o.output = captureStdout([&] {
    try {
      result = std::get<ScriptRun>(parsed)();
    } catch (const Error& e) {
      o.ended = e.what();
    }
  });
  if (result) {
    // An object whose box cannot be worked out is listed with the error its box raises.
    auto line = [](const auto& obj, const char* kind) {
      try {
        return boxLine(boxOf(obj));
      } catch (const Error& e) {
        return std::string(kind) + " object without a box: " + e.what();
      }
    };
    for (auto it = result->objs3.rbegin(); it != result->objs3.rend(); ++it) {
      o.objects.push_back(line(*it, "3D"));
      o.shown.push_back(show(*it));
    }
    for (auto it = result->objs2.rbegin(); it != result->objs2.rend(); ++it) {
      o.objects.push_back(line(*it, "2D"));
      o.shown.push_back(show(*it));
    }
  }
  return o;
}

// The blocks that follow an example in the reference, each a label line and a text block;
// the objects' text forms only when asked for.
inline std::string outcomeBlocks(const Outcome& o, bool withTexts = false) {
  std::string out;
  auto block = [&](const char* label, const std::string& body) {
    out += label;
    out += "\n\n```text\n";
    out += body;
    if (!body.empty() && body.back() != '\n') out += '\n';
    out += "```\n\n";
  };
  if (!o.parseError.empty()) block("Parse error:", o.parseError);
  if (!o.output.empty()) block("Output:", o.output);
  if (!o.ended.empty()) block("Ends with:", o.ended);
  if (!o.objects.empty()) {
    std::string lines;
    for (const std::string& l : o.objects) lines += l + "\n";
    block("Makes:", lines);
  }
  if (withTexts && !o.shown.empty()) {
    std::string lines;
    for (const std::string& l : o.shown) lines += l + "\n";
    block("Shows:", lines);
  }
  if (out.empty()) out = "Makes nothing and prints nothing.\n\n";
  return out;
}

// ---- The module tables ----------------------------------------------------------------

struct ArgRow {
  std::string name;
  std::optional<OVal> byDefault;
  std::string doc;
};

// One way of calling a module: its arguments in positional order.
using ArgSet = std::vector<ArgRow>;

struct GrammarData {
  std::vector<std::string> examples;
  std::vector<std::pair<std::string, std::string>> tests;  // text, Euler characteristic
  std::vector<ArgSet> sets;
};

// A value the argument converts, to walk on past an argument without a default. The grammar
// builds its next nodes from the value, so one that converts is needed; which one does not
// change the names, defaults and texts that follow.
inline std::optional<OVal> sampleFor(const AP<ModuleAction>& a) {
  const std::vector<OVal> candidates = {
      oNum(1),
      oList({oNum(1), oNum(1)}),
      oList({oList({oNum(0), oNum(0)}), oList({oNum(1), oNum(0)}), oList({oNum(0), oNum(1)})}),
      oString(std::string_view("mm")),
      oBool(true),
  };
  for (const OVal& v : candidates) {
    ArgParser<ModuleAction> next = a.next(v);
    const auto* f = next.as<APFailIf<ModuleAction>>();
    if (!f || !f->condition) return v;
  }
  return std::nullopt;
}

inline void walkGrammar(ArgParser<ModuleAction> p, ArgSet args, GrammarData& out) {
  auto addUnique = [](auto& list, const auto& item) {
    for (const auto& x : list) {
      if (x == item) return;
    }
    list.push_back(item);
  };
  for (;;) {
    if (const auto* a = p.as<AP<ModuleAction>>()) {
      args.push_back({a->name, a->defaultValue, a->doc});
      std::optional<OVal> v = a->defaultValue ? a->defaultValue : sampleFor(*a);
      if (!v) throw std::runtime_error("no sample value converts for argument " + a->name);
      p = a->next(*v);
    } else if (p.as<APTerminator<ModuleAction>>()) {
      out.sets.push_back(std::move(args));
      return;
    } else if (const auto* f = p.as<APFailIf<ModuleAction>>()) {
      if (f->condition) throw std::runtime_error("grammar fails on a sample: " + f->message);
      p = f->next.get();
    } else if (const auto* e = p.as<APExample<ModuleAction>>()) {
      addUnique(out.examples, e->script);
      p = e->next.get();
    } else if (const auto* t = p.as<APTest<ModuleAction>>()) {
      std::string invariants;
      for (const TestInvariant& i : t->invariants) {
        if (!invariants.empty()) invariants += ", ";
        invariants += std::get<EulerCharacteristic>(i).value;
      }
      addUnique(out.tests, std::make_pair(t->script, invariants));
      p = t->next.get();
    } else {
      for (const auto& alt : p.as<APBranch<ModuleAction>>()->alternatives.get()) {
        walkGrammar(alt, args, out);
      }
      return;
    }
  }
}

// What each argument takes and in what unit. The grammars carry names, positions, defaults
// and their own short texts, but not the kinds of value they convert; these notes add them.
// Every argument of every grammar needs a note here, and every note an argument.
inline const std::map<std::string, std::string>& argumentNotes() {
  static const std::map<std::string, std::string> notes = {
      {"sphere.r", "number: radius (length)"},
      {"cube.x", "number (a size from 0, or centred) or [low, high] (lengths)"},
      {"cube.y", "number or [low, high], as `x`"},
      {"cube.z", "number or [low, high], as `x`"},
      {"cube.center", "boolean: centre the sizes given as numbers on 0"},
      {"cube.size", "number (all three sizes) or [x, y, z] (lengths)"},
      {"cube.r", "number: rounding radius of the edges (length)"},
      {"square.x", "number (a size from 0, or centred) or [low, high] (lengths)"},
      {"square.y", "number or [low, high], as `x`"},
      {"square.center", "boolean: centre the sizes given as numbers on 0"},
      {"square.size", "number (both sizes) or [x, y] (sizes, not an interval)"},
      {"square.r", "number: rounding radius of the corners (length)"},
      {"cylinder.r", "number: radius (length); ignored when `r1` or `r2` is not 1"},
      {"cylinder.h", "number (height from z = 0, or centred) or [low, high] (lengths)"},
      {"cylinder.r1", "number: bottom radius (length)"},
      {"cylinder.r2", "number: top radius (length)"},
      {"cylinder.$fn",
       "whole number: sides of a prism, from 0 up (used only while `r1` and `r2` are 1); below "
       "0 round"},
      {"cylinder.center", "boolean: centre a height given as a number on z = 0"},
      {"circle.r", "number: radius (length)"},
      {"circle.$fn", "whole number: sides of a regular polygon; below 3 a circle"},
      {"polygon.points", "list of [x, y] (lengths)"},
      {"polygon.paths", "list of whole numbers; any but [] makes nothing"},
      {"polygon.r", "number: rounding radius of the corners (length)"},
      {"union.r", "number: rounding radius of the seams (length); 0 or less is sharp"},
      {"difference.r", "number: rounding radius of the seams (length); 0 or less is sharp"},
      {"intersection.r", "number: rounding radius of the seams (length); 0 or less is sharp"},
      {"translate.x", "number: shift along x (length)"},
      {"translate.y", "number: shift along y (length)"},
      {"translate.z", "number: shift along z (length)"},
      {"translate.v", "number (x only), [x, y] or [x, y, z] (lengths)"},
      {"scale.v", "number (x only), [x, y] or [x, y, z]: factors"},
      {"rotate.a",
       "number (degrees about `v`), [x, y, z] or [x, y] (degrees about the axes, z first); any "
       "other value drops the children"},
      {"rotate.v", "[x, y, z]: the axis for a single angle (3D children only)"},
      {"linear_extrude.height", "number (length), or a function of (x, y) giving the height"},
      {"linear_extrude.center", "boolean: centre the extrusion on z = 0"},
      {"linear_extrude.twist",
       "number (degrees at the full height, ramping from 0) or a function of z (degrees)"},
      {"linear_extrude.scale",
       "number (factor at the full height, ramping from 0 at z = 0) or a function of z"},
      {"linear_extrude.translate",
       "[x, y] (shift at the full height, ramping from 0) or a function of z giving [x, y]"},
      {"linear_extrude.r", "number: rounding radius of the top and bottom edges (length)"},
      {"pack.size", "[width, depth]: the area to pack into (lengths)"},
      {"pack.sep", "number: the least gap between objects (length)"},
      {"shell.w", "number: wall thickness (length), centred on the surface"},
      {"rotate_extrude.a", "number: the sweep (degrees)"},
      {"rotate_extrude.r", "number: rounding radius of the ends of a partial sweep (length)"},
      {"rotate_extrude.translate",
       "[x, y] (shift at the end of the sweep) or a function of the angle giving [x, y]"},
      {"rotate_extrude.rotate",
       "number (turn of the profile at the end of the sweep, degrees) or a function of the "
       "angle"},
      {"unit.unit",
       "string: \"mm\", \"cm\", \"dm\", \"m\", \"km\", \"um\", \"\xc2\xb5m\", \"nm\", \"in\", "
       "\"inch\", \"ft\", \"foot\", \"yd\", \"yard\""},
  };
  return notes;
}

// A default as a script writes it; an optional argument's default is its absence.
inline std::string scriptText(const OVal& v) {
  if (v.as<OUndefined>()) return "absent";
  if (const OBool* b = v.as<OBool>()) return b->value ? "true" : "false";
  return show(v);
}

inline std::string defaultText(const std::optional<OVal>& v) {
  if (!v) return "required";
  if (v->as<OUndefined>()) return "absent";
  return "`" + scriptText(*v) + "`";
}

inline std::string callForm(const std::string& module, const ArgSet& set) {
  std::string out = "`" + module + "(";
  for (std::size_t i = 0; i < set.size(); ++i) {
    if (i) out += ", ";
    out += set[i].name;
    if (set[i].byDefault) {
      out += " = ";
      out += scriptText(*set[i].byDefault);
    }
  }
  return out + ")`";
}

// The module section of the reference, between its markers.
inline std::string moduleReference() {
  const auto& notes = argumentNotes();
  std::set<std::string> usedNotes;
  std::string out;
  for (const auto& [name, fn] : primitives()) {
    GrammarData g;
    walkGrammar(fn({}), {}, g);
    out += "### `" + name + "`\n\n";
    out += g.sets.size() == 1 ? "Called as " : "Called in one of these ways, tried in this order: ";
    for (std::size_t i = 0; i < g.sets.size(); ++i) {
      if (i) out += i + 1 == g.sets.size() ? " or " : ", ";
      out += callForm(name, g.sets[i]);
    }
    out += ".\n\n";
    for (std::size_t s = 0; s < g.sets.size(); ++s) {
      if (g.sets.size() > 1) out += "Way " + std::to_string(s + 1) + ":\n\n";
      out += "| # | Name | Default | Takes | The grammar's own text |\n";
      out += "|---|---|---|---|---|\n";
      for (std::size_t i = 0; i < g.sets[s].size(); ++i) {
        const ArgRow& a = g.sets[s][i];
        const std::string key = name + "." + a.name;
        auto it = notes.find(key);
        if (it == notes.end()) throw std::runtime_error("no note for the argument " + key);
        usedNotes.insert(key);
        out += "| " + std::to_string(i + 1) + " | `" + a.name + "` | " + defaultText(a.byDefault) +
               " | " + it->second + " | " + (a.doc.empty() ? "" : "\"" + a.doc + "\"") + " |\n";
      }
      out += "\n";
    }
    for (const std::string& e : g.examples) {
      out += "Example call from the grammar:\n\n```scad\n" + e + "\n```\n\n";
      out += outcomeBlocks(runScriptText(e));
    }
    if (!g.tests.empty()) {
      out += "Test calls the grammar carries, with the Euler characteristic it states:";
      for (std::size_t i = 0; i < g.tests.size(); ++i) {
        out += i ? ", " : " ";
        out += "`" + g.tests[i].first + "` (" + g.tests[i].second + ")";
      }
      out += ".\n\n";
    }
  }
  for (const auto& [key, text] : notes) {
    if (!usedNotes.count(key)) throw std::runtime_error("a note for no argument: " + key);
  }
  return out;
}

inline constexpr const char* kBeginMarker =
    "<!-- The module tables below are written by build/dialect_tables --update DIALECT.md "
    "from the modules' grammars; do not edit them by hand. -->\n";
inline constexpr const char* kEndMarker = "<!-- End of the generated module tables. -->\n";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The generated part of a reference text, or nothing when its markers are missing.
inline std::optional<std::string> generatedPart(const std::string& doc) {
  const std::size_t b = doc.find(kBeginMarker);
  if (b == std::string::npos) return std::nullopt;
  const std::size_t start = b + std::string(kBeginMarker).size();
  const std::size_t e = doc.find(kEndMarker, start);
  if (e == std::string::npos) return std::nullopt;
  return doc.substr(start, e - start);
}

// ---- The examples of the reference -------------------------------------------------------

// A ```scad block, and what the blocks after it say it prints or makes: "Parse error:",
// "Output:" (standard output), "Ends with:" (the error that ends the run), "Makes:" (the
// objects' boxes) and "Shows:" (their text forms), each followed by a ```text block, or the
// line "Makes nothing and prints nothing.". A missing block states that there is none of it,
// except "Shows:", which is checked only where given. A block opened as ```scad file=NAME is
// a file the examples can include or use, not an example.
struct DocExample {
  int line = 0;
  std::string script;
  Outcome expected;
  bool statesOutcome = false;
};

struct DocExamples {
  std::vector<DocExample> examples;
  std::map<std::string, std::string> files;
};

inline DocExamples parseExamples(const std::string& doc) {
  std::vector<std::string> lines;
  {
    std::istringstream in(doc);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  DocExamples out;
  // The body of the fenced block opening at lines[i]; i is left on its closing fence.
  auto blockAt = [&](std::size_t& i) {
    std::string body;
    for (++i; i < lines.size() && lines[i] != "```"; ++i) body += lines[i] + "\n";
    if (i == lines.size()) throw std::runtime_error("a block is not closed");
    return body;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.rfind("```scad file=", 0) == 0) {
      const std::string name = l.substr(13);
      out.files[name] = blockAt(i);
      continue;
    }
    if (l.rfind("```scad", 0) == 0 && l != "```scad") {
      throw std::runtime_error("line " + std::to_string(i + 1) + ": an unknown block " + l);
    }
    if (l != "```scad") continue;
    DocExample ex;
    ex.line = static_cast<int>(i) + 1;
    ex.script = blockAt(i);
    // Labels and their text blocks, blank lines between, until anything else.
    std::size_t j = i + 1;
    for (;;) {
      while (j < lines.size() && lines[j].empty()) ++j;
      if (j >= lines.size()) break;
      if (lines[j] == "Makes nothing and prints nothing.") {
        ex.statesOutcome = true;
        ++j;
        continue;
      }
      const std::string label = lines[j];
      if (label != "Parse error:" && label != "Output:" && label != "Ends with:" &&
          label != "Makes:" && label != "Shows:") {
        break;
      }
      std::size_t k = j + 1;
      while (k < lines.size() && lines[k].empty()) ++k;
      if (k >= lines.size() || lines[k] != "```text") {
        throw std::runtime_error("line " + std::to_string(j + 1) + ": " + label +
                                 " is not followed by a ```text block");
      }
      std::string body = blockAt(k);
      ex.statesOutcome = true;
      if (label == "Parse error:") {
        ex.expected.parseError = body.substr(0, body.size() - 1);
      } else if (label == "Output:") {
        ex.expected.output = body;
      } else if (label == "Ends with:") {
        ex.expected.ended = body.substr(0, body.size() - 1);
      } else {
        std::vector<std::string>& to = label == "Makes:" ? ex.expected.objects : ex.expected.shown;
        std::istringstream in(body);
        for (std::string o; std::getline(in, o);) to.push_back(o);
      }
      j = k + 1;
    }
    out.examples.push_back(std::move(ex));
  }
  return out;
}

}  // namespace sorvane::dialect
