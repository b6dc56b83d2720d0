// Run-ending failures held inside values until something examines them.
#include "sorvane/deravuredur/util/pending.hpp"

#include <vector>

namespace sorvane {

namespace {

// A pending failure is kept as an error value of three messages: a tag that no
// script text can produce, the kind, and the failure's message. Every error
// value that the evaluator or the built-ins build holds one message, so the
// shape never clashes with an ordinary error.
constexpr const char* kTag = "\x01pending-failure";
constexpr const char* kKindNames[] = {"", "Number", "String"};

}  // namespace

OVal oPending(std::string message, PendingKind kind) {
  std::vector<std::string> ms;
  ms.reserve(3);
  ms.emplace_back(kTag);
  ms.emplace_back(kKindNames[static_cast<int>(kind)]);
  ms.push_back(std::move(message));
  return oError(std::move(ms));
}

std::optional<PendingFailure> pendingOf(const OVal& v) {
  const OError* e = v.as<OError>();
  if (!e || e->messages.size() != 3 || e->messages[0] != kTag) return std::nullopt;
  PendingKind kind = PendingKind::Unknown;
  if (e->messages[1] == kKindNames[1]) kind = PendingKind::Number;
  if (e->messages[1] == kKindNames[2]) kind = PendingKind::String;
  return PendingFailure{e->messages[2], kind};
}

bool isPending(const OVal& v) {
  const OError* e = v.as<OError>();
  return e && e->messages.size() == 3 && e->messages[0] == kTag;
}

void raisePending(const PendingFailure& f) { throw Error(f.message); }

std::size_t kindOf(const OVal& v) {
  if (auto p = pendingOf(v)) {
    switch (p->kind) {
      case PendingKind::Number:
        return 3;
      case PendingKind::String:
        return 5;
      case PendingKind::Unknown:
        raisePending(*p);
    }
  }
  return v.index();
}

void needKind(const OVal& v) {
  if (auto p = pendingOf(v); p && p->kind == PendingKind::Unknown) raisePending(*p);
}

std::optional<PendingFailure> firstPending(const OVal& v) {
  std::vector<const OVal*> stack{&v};
  while (!stack.empty()) {
    const OVal* x = stack.back();
    stack.pop_back();
    if (auto p = pendingOf(*x)) return p;
    if (const OList* l = x->as<OList>()) {
      for (auto it = l->items.rbegin(); it != l->items.rend(); ++it) stack.push_back(&*it);
    }
  }
  return std::nullopt;
}

void needWhole(const OVal& v) {
  if (auto p = firstPending(v)) raisePending(*p);
}

}  // namespace sorvane
