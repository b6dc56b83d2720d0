// Member lists over a box: the members that cannot decide the value there are dropped.
//
// A running minimum gives the first member holding the smallest value (a running maximum the
// last holding the largest), and the rounded forms blend the first two of a stable sort. A
// member strictly beyond one other member everywhere in the box (beyond two for the rounded
// forms) is none of these, so dropping it leaves every value the same bits. Nothing is
// dropped from a list with a member of unknown bound: that member might be NaN, or fail.
#pragma once

#include "sorvane/object_util/field_node.hpp"

namespace sorvane::detail {

// The members left of a list, each negated or not, in their order; rounded lists always blend
// the first two of the stable sort, whatever their count.
template <class P, Combine kOp, bool kRounded>
struct KeptList final : BatchNode<P, KeptList<P, kOp, kRounded>> {
  KeptList(R radius, std::vector<ImplPtr<P>> ms, std::vector<char> negs)
      : r(radius), neg(std::move(negs)) {
    int d = 0;
    for (auto& m : ms) {
      members.emplace_back(std::move(m));
      d = std::max(d, depthOf<P>(members.back().f));
    }
    this->depth = d + 1;
  }

  static R step(R m, R v) { return Extrema<kOp>::step(m, v); }
  R blend(R x, R y) const { return Extrema<kOp>::blend(r, x, y); }
  using Two = typename Extrema<kOp>::Two;
  R value(std::size_t i, P p) const {
    R v = members[i](p);
    return neg[i] ? -v : v;
  }

  Pruned<P> prune(const BoxOf<P>& b) const override;
  bool prunable() const override { return true; }

  R eval(P p) const override {
    const std::size_t n = members.size();
    R a = value(0, p);
    if constexpr (!kRounded) {
      for (std::size_t i = 1; i < n; ++i) a = step(a, value(i, p));
      return a;
    } else {
      Two two;
      two.init(a, value(1, p));
      for (std::size_t i = 2; i < n; ++i) two.add(value(i, p));
      return blend(two.s1, two.s2);
    }
  }

  void evalChunk(const P* ps, R* out, std::size_t m) const {
    const std::size_t n = members.size();
    R tmp[kChunk];
    members[0].f->evalBatch(ps, out, m);
    if (neg[0]) {
      for (std::size_t i = 0; i < m; ++i) out[i] = -out[i];
    }
    if constexpr (!kRounded) {
      for (std::size_t k = 1; k < n; ++k) {
        members[k].f->evalBatch(ps, tmp, m);
        if (neg[k]) {
          for (std::size_t i = 0; i < m; ++i) out[i] = step(out[i], -tmp[i]);
        } else {
          for (std::size_t i = 0; i < m; ++i) out[i] = step(out[i], tmp[i]);
        }
      }
    } else {
      R second[kChunk];
      members[1].f->evalBatch(ps, tmp, m);
      for (std::size_t i = 0; i < m; ++i) {
        Two two;
        two.init(out[i], neg[1] ? -tmp[i] : tmp[i]);
        out[i] = two.s1;
        second[i] = two.s2;
      }
      for (std::size_t k = 2; k < n; ++k) {
        members[k].f->evalBatch(ps, tmp, m);
        for (std::size_t i = 0; i < m; ++i) {
          Two two{out[i], second[i]};
          two.add(neg[k] ? -tmp[i] : tmp[i]);
          out[i] = two.s1;
          second[i] = two.s2;
        }
      }
      for (std::size_t i = 0; i < m; ++i) out[i] = blend(out[i], second[i]);
    }
  }

  R r;
  std::vector<Child<P>> members;
  std::vector<char> neg;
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

// A list over box b: members[i] enters negated when negated(i); rebuild(fs) makes a list of the
// node's own kind from pruned members.
template <class P, Combine kOp, bool kRounded, class Negated, class Rebuild>
Pruned<P> pruneList(const BoxOf<P>& b, R r, const std::vector<Child<P>>& members, Negated negated,
                    Rebuild rebuild) {
  const std::size_t n = members.size();
  std::vector<Pruned<P>> ms;
  ms.reserve(n);
  bool allKnown = true, changed = false;
  for (std::size_t i = 0; i < n; ++i) {
    Pruned<P> c = pruneField<P>(members[i].own, b);
    if (negated(i)) c.v = -c.v;
    allKnown = allKnown && c.v.known;
    changed = changed || c.f;
    ms.push_back(std::move(c));
  }
  // Member i's field over b.
  auto member = [&](std::size_t i) { return prunedOr(ms[i], members[i].own); };
  auto same = [&]() -> ImplPtr<P> {
    if (!changed) return {};
    std::vector<ImplPtr<P>> fs;
    for (std::size_t i = 0; i < n; ++i) fs.push_back(member(i));
    return rebuild(std::move(fs));
  };
  if (!allKnown) return {Iv::unknown(), same()};

  auto single = [&](std::size_t j) -> ImplPtr<P> {
    if (!negated(j)) return member(j);
    return std::make_shared<const Unary<P, P, ComplementOp<P>>>(ComplementOp<P>{}, member(j));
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
  std::vector<char> keep(n, 1);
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
  std::vector<ImplPtr<P>> fs;
  std::vector<char> negs;
  for (std::size_t i = 0; i < n; ++i) {
    if (!keep[i]) continue;
    fs.push_back(member(i));
    negs.push_back(negated(i) ? 1 : 0);
  }
  return {whole,
          std::make_shared<const KeptList<P, kOp, kRounded>>(r, std::move(fs), std::move(negs))};
}

template <class P, Combine kOp, bool kRounded, bool kNegRest>
Pruned<P> ListNode<P, kOp, kRounded, kNegRest>::prune(const BoxOf<P>& b) const {
  return pruneList<P, kOp, kRounded>(
      b, r, members, [](std::size_t i) { return kNegRest && i > 0; },
      [this](std::vector<ImplPtr<P>> fs) -> ImplPtr<P> {
        return std::make_shared<const ListNode>(r, std::move(fs));
      });
}

template <class P, Combine kOp, bool kRounded>
Pruned<P> KeptList<P, kOp, kRounded>::prune(const BoxOf<P>& b) const {
  return pruneList<P, kOp, kRounded>(
      b, r, members, [this](std::size_t i) { return neg[i] != 0; },
      [this](std::vector<ImplPtr<P>> fs) -> ImplPtr<P> {
        return std::make_shared<const KeptList>(r, std::move(fs), neg);
      });
}

}  // namespace sorvane::detail
