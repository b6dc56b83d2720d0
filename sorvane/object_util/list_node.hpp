// Member lists of fields (unions, differences, intersections), and their pruning over a box.
//
// A running minimum gives the first member holding the smallest value (a running maximum the
// last holding the largest), and the rounded forms blend the first two of a stable sort. A
// member strictly beyond one other member everywhere in the box (beyond two for the rounded
// forms) is none of these, so dropping it leaves every value the same bits. Nothing is
// dropped from a list with a member of unknown bound: that member might be NaN, or fail.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "sorvane/object_util/field_node.hpp"
#include "sorvane/parallel.hpp"

namespace sorvane::detail {

enum class Combine { kMin, kMax };

// The running step, the rounded blend and the two-extreme tracker of a min or a max list. The
// step and the tracker take doubles or lane vectors; lane blends go through the kit's blendBlock.
template <Combine kOp>
struct Extrema {
  template <class T>
  static T step(T m, T v) {
    if constexpr (kOp == Combine::kMin) return plainMin(m, v);
    return plainMax(m, v);
  }
  static R blend(R r, R x, R y) {
    if constexpr (kOp == Combine::kMin) return rminK(r, x, y);
    return rmaxK(r, x, y);
  }
  template <class T = R>
  using Two = FirstTwo<kOp == Combine::kMin, T>;
};

// A member list of two or more, each member negated where its mask says so (a difference
// negates all but the first): running extrema when sharp, else the rounded extrema of the two
// most extreme values. A rounded pair blends in its own order, unless pruning left it of a
// longer list, whose first two by the stable sort blend whatever their count.
template <class P, Combine kOp, bool kRounded>
struct ListNode final : BatchNode<P, ListNode<P, kOp, kRounded>> {
  template <class Negs>
  ListNode(R radius, const std::vector<ImplPtr<P>>& ms, const Negs& negs, bool inOrder)
      : r(radius), neg(negs.begin(), negs.end()), pairInOrder(inOrder) {
    int d = 0;
    members.reserve(ms.size());
    for (const auto& m : ms) {
      members.emplace_back(m);
      d = std::max(d, members.back().depth());
    }
    this->depth = d + 1;
  }

  template <class T>
  static T step(T m, T v) {
    return Extrema<kOp>::step(m, v);
  }
  R blend(R x, R y) const { return Extrema<kOp>::blend(r, x, y); }
  template <class T = R>
  using Two = typename Extrema<kOp>::template Two<T>;

  // Drops the members that cannot decide the value anywhere in b.
  Pruned<P> prune(const BoxOf<P>& b) const override;
  bool prunable() const override { return true; }
  ImplPtr<P> copied() const override {
    std::vector<ImplPtr<P>> ms;
    ms.reserve(members.size());
    for (const Child<P>& m : members) ms.push_back(m.own);
    return makeShared<ListNode>(r, ms, neg, pairInOrder);
  }

  // Calls the members' fields directly: through a helper taking the point again, the calls
  // cost several percent more.
  R eval(P p) const override {
    const std::size_t n = members.size();
    const char* ng = neg.data();
    R a = members[0].f->eval(p);
    if (ng[0]) a = -a;
    if constexpr (!kRounded) {
      for (std::size_t i = 1; i < n; ++i) {
        R v = members[i].f->eval(p);
        a = step(a, ng[i] ? -v : v);
      }
      return a;
    } else {
      R b = members[1].f->eval(p);
      if (ng[1]) b = -b;
      if (n == 2 && pairInOrder) return blend(a, b);
      Two<> two;
      two.init(a, b);
      for (std::size_t i = 2; i < n; ++i) {
        R v = members[i].f->eval(p);
        two.add(ng[i] ? -v : v);
      }
      return blend(two.s1, two.s2);
    }
  }

  // Member k's values at a block into out.
  template <class K>
  void values(std::size_t k, const CoordsOf<P>& c, R* out, std::size_t m) const {
    members[k].lanes(K::kWidth, c, out, m);
    if (neg[k]) K::forLanes(m, [out](std::size_t i) { K::store(out + i, -K::load(out + i)); });
  }

  template <class K>
  void lanes(K, const CoordsOf<P>& c, R* out, std::size_t m) const {
    const std::size_t n = members.size();
    alignas(64) R tmp[kChunk];
    const R* t = tmp;
    values<K>(0, c, out, m);
    if constexpr (!kRounded) {
      for (std::size_t k = 1; k < n; ++k) {
        members[k].lanes(K::kWidth, c, tmp, m);
        if (neg[k]) {
          K::forLanes(m, [out, t](std::size_t i) {
            K::store(out + i, step(K::load(out + i), -K::load(t + i)));
          });
        } else {
          K::forLanes(m, [out, t](std::size_t i) {
            K::store(out + i, step(K::load(out + i), K::load(t + i)));
          });
        }
      }
    } else {
      values<K>(1, c, tmp, m);
      constexpr bool kMin = kOp == Combine::kMin;
      if (n == 2 && pairInOrder) {
        K::template blendBlock<kMin>(r, out, t, m);
        return;
      }
      alignas(64) R second[kChunk];
      R* s2 = second;
      K::forLanes(m, [out, t, s2](std::size_t i) {
        Two<typename K::Lanes> two;
        two.init(K::load(out + i), K::load(t + i));
        K::store(out + i, two.s1);
        K::store(s2 + i, two.s2);
      });
      for (std::size_t k = 2; k < n; ++k) {
        values<K>(k, c, tmp, m);
        K::forLanes(m, [out, t, s2](std::size_t i) {
          Two<typename K::Lanes> two{K::load(out + i), K::load(s2 + i)};
          two.add(K::load(t + i));
          K::store(out + i, two.s1);
          K::store(s2 + i, two.s2);
        });
      }
      K::template blendBlock<kMin>(r, out, s2, m);
    }
  }

  R r;
  NodeVector<Child<P>> members;
  NodeVector<char> neg;  // per member: 1 when it enters negated
  bool pairInOrder;
};

// The three best of a list's values (smallest when kSmallest, else largest) with their
// members; of equal values the earlier member comes first.
template <bool kSmallest>
struct BestEnds {
  R v[3];
  std::size_t at[3];
  std::size_t len = 0;

  static bool before(R a, R c) { return kSmallest ? a < c : a > c; }
  void add(R x, std::size_t i) {
    std::size_t p = len;
    while (p > 0 && before(x, v[p - 1])) --p;
    if (p >= 3) return;
    for (std::size_t q = len < 3 ? len : 2; q > p; --q) v[q] = v[q - 1], at[q] = at[q - 1];
    v[p] = x;
    at[p] = i;
    if (len < 3) ++len;
  }
  // The m-th best value (m = 0 or 1) of members other than k into out; false when there is none.
  bool without(std::size_t k, std::size_t m, R& out) const {
    for (std::size_t q = 0; q < len; ++q) {
      if (at[q] == k) continue;
      if (m == 0) {
        out = v[q];
        return true;
      }
      --m;
    }
    return false;
  }
};

template <class P, Combine kOp, bool kRounded>
Pruned<P> ListNode<P, kOp, kRounded>::prune(const BoxOf<P>& b) const {
  const std::size_t n = members.size();
  // Lists used within the prune only, kept on the thread, and left empty for the next one.
  struct Lists {
    std::vector<Pruned<P>> ms;
    std::vector<ImplPtr<P>> fs;
    std::vector<char> keep, negs;
  };
  ThreadScratch<Lists> scratch;
  struct Emptied {
    Lists& l;
    ~Emptied() {
      l.ms.clear();
      l.fs.clear();
    }
  } lists{scratch.get()};
  std::vector<Pruned<P>>& ms = lists.l.ms;
  ms.reserve(n);
  bool allKnown = true, changed = false;
  for (std::size_t i = 0; i < n; ++i) {
    Pruned<P> c = members[i].prune(b);
    if (neg[i]) c.v = -c.v;
    allKnown = allKnown && c.v.known;
    changed = changed || c.f;
    ms.push_back(std::move(c));
  }
  // Member i's field over b.
  auto member = [&](std::size_t i) { return prunedOr(ms[i], members[i].own); };
  // The list itself over b, of its own kind.
  auto same = [&]() -> ImplPtr<P> {
    if (!changed) return {};
    std::vector<ImplPtr<P>>& fs = lists.l.fs;
    fs.clear();
    for (std::size_t i = 0; i < n; ++i) fs.push_back(member(i));
    return makeShared<ListNode>(r, fs, neg, pairInOrder);
  };
  if (!allKnown) return {Iv::unknown(), same()};

  auto single = [&](std::size_t j) -> ImplPtr<P> {
    if (!neg[j]) return member(j);
    return makeShared<Unary<P, P, ComplementOp<P>>>(ComplementOp<P>{}, member(j));
  };

  // The bound of the whole list: the extremum of the members', widened by the blend.
  Iv whole = ms[0].v;
  for (std::size_t i = 1; i < n; ++i)
    whole = kOp == Combine::kMin ? ivMin(whole, ms[i].v) : ivMax(whole, ms[i].v);
  if (kRounded && r > 0) {
    R m = 0;
    for (auto& c : ms) m = std::max({m, std::fabs(c.v.lo), std::fabs(c.v.hi)});
    if (!std::isfinite(r)) return {Iv::unknown(), same()};
    R e = slack(m + 2 * r);
    whole = kOp == Combine::kMin ? Iv::of(whole.lo - r - e, whole.hi + e)
                                 : Iv::of(whole.lo - e, whole.hi + r + e);
    if (!whole.known) return {Iv::unknown(), same()};
  }

  // For a minimum, member j beats member k at every point of the box when j's high end lies
  // below k's low end; for a maximum, when k's high end lies below j's low end. The three best
  // ends of each kind, with their members, answer "the best of the others" for every member at
  // once, so that a list costs linear time, not quadratic.
  constexpr bool kMinOp = kOp == Combine::kMin;
  auto better = [](R a, R c) { return kMinOp ? a < c : a > c; };
  BestEnds<kMinOp> beaten, beating;  // ends that a member is beaten beyond; ends that beat
  for (std::size_t i = 0; i < n; ++i) {
    beaten.add(kMinOp ? ms[i].v.lo : ms[i].v.hi, i);
    beating.add(kMinOp ? ms[i].v.hi : ms[i].v.lo, i);
  }

  // A member that beats all others alone decides, unless the blend can reach the second. At
  // most one member can beat all others.
  for (std::size_t j = 0; j < n; ++j) {
    R edge;
    const bool all = !beaten.without(j, 0, edge) || better(kMinOp ? ms[j].v.hi : ms[j].v.lo, edge);
    if (!all) continue;
    if (kRounded) {
      // The extremum of the others' bounds, as a running one over them gives it.
      Iv second;
      for (std::size_t k = 0; k < n; ++k) {
        if (k == j) continue;
        if (!second.known)
          second = ms[k].v;
        else
          second = kMinOp ? ivMin(second, ms[k].v) : ivMax(second, ms[k].v);
      }
      if (!noBlend(r, ms[j].v - second)) break;
    }
    return {ms[j].v, single(j)};
  }

  // Dropped: beaten by one other member (two for the rounded forms of three or more members;
  // a rounded pair blends in its own order and keeps both).
  const std::size_t need = kRounded ? 2 : 1;
  if (kRounded && n < 3) return {whole, same()};
  std::vector<char>& keep = lists.l.keep;
  keep.assign(n, 1);
  std::size_t kept = n;
  for (std::size_t k = 0; k < n; ++k) {
    R edge;
    if (!beating.without(k, need - 1, edge)) continue;
    if (better(edge, kMinOp ? ms[k].v.lo : ms[k].v.hi)) {
      keep[k] = 0;
      --kept;
    }
  }
  if (kept == n) return {whole, same()};
  if (kept == 1) {
    for (std::size_t j = 0; j < n; ++j) {
      if (keep[j]) return {whole, single(j)};
    }
  }
  std::vector<ImplPtr<P>>& fs = lists.l.fs;
  std::vector<char>& negs = lists.l.negs;
  fs.clear();
  negs.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    fs.push_back(member(i));
    negs.push_back(neg[i]);
  }
  return {whole, makeShared<ListNode>(r, fs, negs, false)};
}

// The field of a member list: the error for an empty one, the member itself for one (every
// form returns a lone value unchanged), else a list node. With negRest every member after the
// first enters negated.
template <class P, Combine kOp>
ImplPtr<P> makeList(R r, std::vector<ImplPtr<P>> ms, bool negRest, const char* emptySharp,
                    const char* emptyRounded) {
  const bool sharp = r == 0;
  if (ms.empty()) return std::make_shared<const Failing<P>>(sharp ? emptySharp : emptyRounded);
  if (ms.size() == 1) return std::move(ms[0]);
  std::vector<char> negs(ms.size(), negRest ? 1 : 0);
  negs[0] = 0;
  if (sharp) return std::make_shared<const ListNode<P, kOp, false>>(r, ms, negs, true);
  return std::make_shared<const ListNode<P, kOp, true>>(r, ms, negs, true);
}

template <class P>
ImplPtr<P> unionField(R r, std::vector<ImplPtr<P>> ms) {
  return makeList<P, Combine::kMin>(r, std::move(ms), false, "minimum: empty list",
                                    "rminimum: empty list");
}
template <class P>
ImplPtr<P> differenceField(R r, std::vector<ImplPtr<P>> ms) {
  return makeList<P, Combine::kMax>(r, std::move(ms), true, "difference: empty list",
                                    "rmaximum: empty list");
}
template <class P>
ImplPtr<P> intersectField(R r, std::vector<ImplPtr<P>> ms) {
  return makeList<P, Combine::kMax>(r, std::move(ms), false, "maximum: empty list",
                                    "rmaximum: empty list");
}

}  // namespace sorvane::detail
