// Run-ending failures held inside values until something examines them.
#include "sorvane/deravuredur/util/pending.hpp"

#include <vector>

namespace sorvane {

// Failures are wrapped as ordinary values here and turned back into thrown Errors at the point of
// use, with the checks differing in how deep they look.
OVal oPending(std::string message, PendingKind kind) { return OPending{std::move(message), kind}; }

const PendingFailure* pendingOf(const OVal& v) { return v.as<OPending>(); }

void raisePending(const PendingFailure& f) { throw Error(f.message); }

OKind kindOf(const OVal& v) {
  if (const OPending* p = v.as<OPending>()) {
    switch (p->kind) {
      case PendingKind::Number:
        return OKind::Number;
      case PendingKind::String:
        return OKind::String;
      // raisePending never returns, so an unknown kind cannot reach the v.kind() below.
      case PendingKind::Unknown:
        raisePending(*p);
    }
  }
  return v.kind();
}

void needKind(const OVal& v) {
  if (const OPending* p = v.as<OPending>(); p && p->kind == PendingKind::Unknown) raisePending(*p);
}

std::optional<PendingFailure> firstPending(const OVal& v) {
  std::vector<const OVal*> stack{&v};
  while (!stack.empty()) {
    const OVal* x = stack.back();
    stack.pop_back();
    if (const PendingFailure* p = pendingOf(*x)) return *p;
    if (const OList* l = x->as<OList>()) {
      // Pushed in reverse so the first item is popped first: [a,[b,c]] is examined as a, b, c, and
      // the leftmost failure is reported.
      for (auto it = l->items.rbegin(); it != l->items.rend(); ++it) stack.push_back(&*it);
    }
  }
  return std::nullopt;
}

void needWhole(const OVal& v) {
  if (auto p = firstPending(v)) raisePending(*p);
}

}  // namespace sorvane
