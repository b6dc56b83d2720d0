// What the built-in functions share: kinds as a built-in sees them, the argument checks of
// curried built-ins, the type error of two-operand operations, and walks over nested lists.
#include "sorvane/deravuredur/eval/builtin_support.hpp"

#include <memory>
#include <utility>
#include <vector>

#include "sorvane/deravuredur/util/oval.hpp"

namespace sorvane::builtins {

std::optional<OKind> knownKind(const OVal& v) {
  const OPending* p = v.as<OPending>();
  if (!p) return v.kind();
  switch (p->kind) {
    case PendingKind::Number:
      return OKind::Number;
    case PendingKind::String:
      return OKind::String;
    case PendingKind::Unknown:
      break;
  }
  return std::nullopt;
}

namespace {

// Both exits throw, which is why the readers below can end on this call without a return.
[[noreturn]] void raiseIfPending(const OVal& v) {
  if (const OPending* p = v.as<OPending>()) raisePending(*p);
  throw Error("a built-in read a value of the wrong kind");
}

}  // namespace

R numberIn(const OVal& v) {
  if (const ONum* n = v.as<ONum>()) return n->value;
  raiseIfPending(v);
}

bool boolIn(const OVal& v) {
  if (const OBool* b = v.as<OBool>()) return b->value;
  raiseIfPending(v);
}

bool isPendingString(const OVal& v) {
  const OPending* p = v.as<OPending>();
  return p && p->kind == PendingKind::String;
}

const std::u32string& charsIn(const OVal& v) {
  if (const OString* s = v.as<OString>()) return s->value;
  raiseIfPending(v);
}

OVal badInputType() { return oError("bad input type"); }

OVal binaryOpError(std::string_view word, const OVal& a, const OVal& b) {
  const std::optional<OKind> ka = knownKind(a);
  if (!ka || *ka == OKind::Error) return a;
  const std::optional<OKind> kb = knownKind(b);
  if (!kb || *kb == OKind::Error) return b;
  std::string m = "Can't ";
  m += word;
  m += " objects of types ";
  m += oTypeStr(a);
  m += " and ";
  m += oTypeStr(b);
  m += ".";
  return oError(std::move(m));
}

OVal deferFailure(PendingKind resultKind, const std::function<OVal()>& body) {
  try {
    return body();
  } catch (const Error& e) {
    // Only Error is turned into a value, keeping its message; other exceptions pass through.
    return oPending(e.what(), resultKind);
  }
}

namespace {

// What an application yields instead of going on, when the argument does not fit.
std::optional<OVal> refuse(ArgKind kind, const OVal& v) {
  if (!kind) return std::nullopt;
  const std::optional<OKind> k = knownKind(v);
  if (!k) return v;
  if (*k != *kind) return badInputType();
  return std::nullopt;
}

}  // namespace

OVal builtin1(ArgKind kind, PendingKind resultKind, Body1 body) {
  auto f = std::make_shared<const Body1>(std::move(body));
  return oFunc([=](const OVal& x) -> OVal {
    if (auto r = refuse(kind, x)) return *r;
    return deferFailure(resultKind, [&] { return (*f)(x); });
  });
}

OVal builtin2(ArgKind kind1, ArgKind kind2, PendingKind resultKind, Body2 body) {
  auto f = std::make_shared<const Body2>(std::move(body));
  return oFunc([=](const OVal& x) -> OVal {
    if (auto r = refuse(kind1, x)) return *r;
    return oFunc([=](const OVal& y) -> OVal {
      if (auto r = refuse(kind2, y)) return *r;
      return deferFailure(resultKind, [&] { return (*f)(x, y); });
    });
  });
}

OVal builtin3(ArgKind kind1, ArgKind kind2, ArgKind kind3, PendingKind resultKind, Body3 body) {
  auto f = std::make_shared<const Body3>(std::move(body));
  return oFunc([=](const OVal& x) -> OVal {
    if (auto r = refuse(kind1, x)) return *r;
    return oFunc([=](const OVal& y) -> OVal {
      if (auto r = refuse(kind2, y)) return *r;
      return oFunc([=](const OVal& z) -> OVal {
        if (auto r = refuse(kind3, z)) return *r;
        return deferFailure(resultKind, [&] { return (*f)(x, y, z); });
      });
    });
  });
}

OVal mapLeaves(const OVal& v, const std::function<OVal(const OVal&)>& leaf) {
  const OList* root = v.as<OList>();
  if (!root) return leaf(v);
  struct Frame {
    const std::vector<OVal>* items;
    std::size_t next;
    std::vector<OVal> out;
  };
  std::vector<Frame> stack;
  stack.push_back({&root->items, 0, {}});
  stack.back().out.reserve(root->items.size());
  for (;;) {
    Frame& f = stack.back();
    // An empty list gets here at once and yields an empty list.
    if (f.next == f.items->size()) {
      OVal done = oList(std::move(f.out));
      stack.pop_back();
      if (stack.empty()) return done;
      stack.back().out.push_back(std::move(done));
      continue;
    }
    // Advanced before a nested list is pushed, since push_back may move the frames and leave f
    // dangling. For [1, [2, 3]] the inner frame finishes first, and its list is then appended to
    // the root's output after leaf(1).
    const OVal& item = (*f.items)[f.next++];
    if (const OList* l = item.as<OList>()) {
      stack.push_back({&l->items, 0, {}});
      stack.back().out.reserve(l->items.size());
    } else {
      f.out.push_back(leaf(item));
    }
  }
}

OVal zipLeaves(const OVal& a, const OVal& b,
               const std::function<OVal(const OVal&, const OVal&)>& leaf) {
  const OList* la = a.as<OList>();
  const OList* lb = b.as<OList>();
  if (!la || !lb) return leaf(a, b);
  struct Frame {
    const std::vector<OVal>* xs;
    const std::vector<OVal>* ys;
    std::size_t next;
    std::size_t size;
    std::vector<OVal> out;
  };
  auto frame = [](const OList* x, const OList* y) {
    // With [1, [2, 3], 4] and [10, 20] this is 2: the calls are leaf(1, 10) and leaf([2, 3], 20),
    // and 4 is dropped. A leaf must therefore expect a list on one side.
    const std::size_t n = x->items.size() < y->items.size() ? x->items.size() : y->items.size();
    Frame f{&x->items, &y->items, 0, n, {}};
    f.out.reserve(n);
    return f;
  };
  std::vector<Frame> stack;
  stack.push_back(frame(la, lb));
  for (;;) {
    Frame& f = stack.back();
    if (f.next == f.size) {
      OVal done = oList(std::move(f.out));
      stack.pop_back();
      if (stack.empty()) return done;
      stack.back().out.push_back(std::move(done));
      continue;
    }
    const OVal& x = (*f.xs)[f.next];
    const OVal& y = (*f.ys)[f.next];
    ++f.next;
    const OList* lx = x.as<OList>();
    const OList* ly = y.as<OList>();
    if (lx && ly) {
      // f must not be used after this push; x and y stay valid because they refer to the operands'
      // items, not to the stack.
      stack.push_back(frame(lx, ly));
    } else {
      f.out.push_back(leaf(x, y));
    }
  }
}

}  // namespace sorvane::builtins
