// The lane types and loops of one vector width, written once for all widths: lanes.hpp
// includes this file inside each width's namespace, after defining kUnitWidth, the vector types
// VE and ME and the two operations that need the width's own instructions (sqrtE, bitsE). No
// include guard, and no includes: it is included once per width.

inline constexpr std::size_t kUnitLanes = sizeof(VE) / sizeof(R);

// A vector of kUnitLanes doubles, and a mask of as many lanes (all bits set where true). Their
// operators do, lane by lane, what the same operator does on doubles.
struct V {
  VE v;
};
struct M {
  ME m;
};

inline V operator+(V a, V b) { return {a.v + b.v}; }
inline V operator+(V a, R b) { return {a.v + b}; }
inline V operator+(R a, V b) { return {a + b.v}; }
inline V operator-(V a, V b) { return {a.v - b.v}; }
inline V operator-(V a, R b) { return {a.v - b}; }
inline V operator-(R a, V b) { return {a - b.v}; }
inline V operator*(V a, V b) { return {a.v * b.v}; }
inline V operator*(V a, R b) { return {a.v * b}; }
inline V operator*(R a, V b) { return {a * b.v}; }
inline V operator/(V a, V b) { return {a.v / b.v}; }
inline V operator/(V a, R b) { return {a.v / b}; }
inline V operator/(R a, V b) { return {a / b.v}; }
inline V operator-(V a) { return {-a.v}; }

inline M operator<(V a, V b) { return {a.v < b.v}; }
inline M operator<(V a, R b) { return {a.v < b}; }
inline M operator<=(V a, V b) { return {a.v <= b.v}; }
inline M operator<=(V a, R b) { return {a.v <= b}; }
inline M operator>(V a, V b) { return {a.v > b.v}; }
inline M operator>(V a, R b) { return {a.v > b}; }

inline M operator&(M a, M b) { return {a.m & b.m}; }
inline M operator^(M a, M b) { return {a.m ^ b.m}; }
inline M operator!=(M a, M b) { return {a.m ^ b.m}; }

inline bool anyOf(M a) { return bitsE(a.m) != 0; }
// c ? a : b in each lane.
inline V pick(M c, V a, V b) { return {c.m ? a.v : b.v}; }
// The sign bit cleared, as fabs does, NaN included.
inline V absOf(V a) {
  const ME magnitude = ME{} + std::numeric_limits<std::int64_t>::max();
  return {reinterpret_cast<VE>(reinterpret_cast<ME>(a.v) & magnitude)};
}
inline V sqrtOf(V a) { return {sqrtE(a.v)}; }
// The scalar extrema's compare-and-select, operands in the same places.
inline V plainMax(V a, V b) { return pick(a <= b, b, a); }
inline V plainMin(V a, V b) { return pick(a <= b, a, b); }

// t[l] = rminTurn(t[l]) (kMin) or rmaxTurn(t[l]) for the lanes l of band. Apart from the
// vector code, so that no vector registers live across the calls.
template <bool kMin>
[[gnu::noinline]] void turnLanes(R* t, std::uint64_t band) {
  for (; band != 0; band &= band - 1) {
    const int l = __builtin_ctzll(band);
    t[l] = kMin ? rminTurn(t[l]) : rmaxTurn(t[l]);
  }
}

// The turn in the lanes whose bits are set, t elsewhere.
template <bool kMin>
V turnWhere(unsigned bits, V t) {
  R ts[kUnitLanes];
  std::memcpy(ts, &t.v, sizeof ts);
  turnLanes<kMin>(ts, bits);
  std::memcpy(&t.v, ts, sizeof ts);
  return t;
}

// plainMin of values none of which is NaN or negative (-0 included): their bits order as
// integers do, and equal values have the same bits, so an integer minimum, quicker where the
// unit has one, gives the same bits.
inline V squareMin(V a, V b) {
  if constexpr (kUnitLanes > 2) {
    const ME x = reinterpret_cast<ME>(a.v), y = reinterpret_cast<ME>(b.v);
    return {reinterpret_cast<VE>(x <= y ? x : y)};
  } else {
    return plainMin(a, b);
  }
}

// plainMin of squares, which are never -0, the one value whose equal has other bits: the first
// where it is less, else the second, NaN included, as the unit's minimum gives in one step.
inline V minOfSquares(V a, V b) { return pick(a < b, a, b); }

// The lanes rotated by kTurn places.
template <std::size_t kTurn, std::size_t... kLane>
inline V rotateLanes(V a, std::index_sequence<kLane...>) {
  return {__builtin_shufflevector(a.v, a.v, ((kLane + kTurn) % kUnitLanes)...)};
}

// The least lane of such values, halving the vector at each step.
template <std::size_t kHalf = kUnitLanes / 2>
inline R leastSquare(V a) {
  if constexpr (kHalf == 0) {
    return a.v[0];
  } else {
    const V across = rotateLanes<kHalf>(a, std::make_index_sequence<kUnitLanes>{});
    return leastSquare<kHalf / 2>(squareMin(a, across));
  }
}

// The rounded maximum, as rmaxK computes each lane.
inline V rmaxK(R r, V x, V y) {
  V d = x - y;
  M band = absOf(d) < r;
  V plain = plainMax(x, y);
  const unsigned bits = bitsE(band.m);
  if (bits == 0) return plain;
  return pick(band, rmaxJoin(r, y, turnWhere<false>(bits, blendArg(r, d))), plain);
}

struct Pt2 {
  V x, y;
};
struct Pt3 {
  V x, y, z;
};

// What the nodes' lane code uses: loads and stores at lane i of a block, the loop over a
// block's lanes, the rounded blend of a block, and the gathering of a block of points into
// coordinate arrays. forLanes, blendBlock, gather and once are the kit's entries from generic code.
struct Kit {
  static constexpr Width kWidth = kUnitWidth;
  static constexpr std::size_t kLanes = kUnitLanes;
  using Lanes = V;

  static V load(const R* p) {
    V a;
    std::memcpy(&a.v, p, sizeof a.v);
    return a;
  }
  static void store(R* p, V a) { std::memcpy(p, &a.v, sizeof a.v); }
  static M mask(bool b) { return {ME{} - (b ? 1 : 0)}; }
  static Pt2 pt(const Coords2& c, std::size_t i) { return {load(c.x + i), load(c.y + i)}; }
  static Pt3 pt(const Coords3& c, std::size_t i) {
    return {load(c.x + i), load(c.y + i), load(c.z + i)};
  }
  static void put(CoordBuf<R2>& b, std::size_t i, const Pt2& p) {
    store(b.c[0] + i, p.x);
    store(b.c[1] + i, p.y);
  }
  static void put(CoordBuf<R3>& b, std::size_t i, const Pt3& p) {
    store(b.c[0] + i, p.x);
    store(b.c[1] + i, p.y);
    store(b.c[2] + i, p.z);
  }

  // f() with f's code built for this width: for kernels whose steps are not a block's lanes.
  template <class F>
  [[gnu::flatten]] static auto once(F f) {
    return f();
  }

  // f(i) for the lanes of m points, i stepping by kLanes; f's code is built into the loop.
  template <class F>
  [[gnu::flatten]] static void forLanes(std::size_t m, F f) {
    for (std::size_t i = 0; i < m; i += kLanes) f(i);
  }

  // x = rminK(r, x, y) (kMin) or rmaxK(r, x, y) over a block. The library calls are made for
  // the whole block between two passes over its lanes: lane by lane, between the two, they would
  // wait for the lanes' stores.
  template <bool kMin>
  [[gnu::flatten]] static void blendBlock(R r, R* x, const R* y, std::size_t m) {
    alignas(64) R t[kChunk];
    std::uint64_t band = 0;
    for (std::size_t i = 0; i < m; i += kLanes) {
      V d = load(x + i) - load(y + i);
      band |= std::uint64_t{bitsE((absOf(d) < r).m)} << i;
      store(t + i, blendArg(r, d));
    }
    if (m < kChunk) band &= (std::uint64_t{1} << m) - 1;
    if (band != 0) turnLanes<kMin>(t, band);
    for (std::size_t i = 0; i < m; i += kLanes) {
      V a = load(x + i), c = load(y + i), s = load(t + i);
      M in = absOf(a - c) < r;
      if constexpr (kMin)
        store(x + i, pick(in, rminJoin(r, c, s), plainMin(a, c)));
      else
        store(x + i, pick(in, rmaxJoin(r, c, s), plainMax(a, c)));
    }
  }

  // The m points ps into b, the rest of the last lanes NaN.
  template <class P>
  [[gnu::flatten]] static void gather(const P* ps, CoordBuf<P>& b, std::size_t m) {
    constexpr R kNaN = std::numeric_limits<R>::quiet_NaN();
    for (std::size_t i = 0; i < m; ++i) {
      b.c[0][i] = ps[i].x;
      b.c[1][i] = ps[i].y;
      if constexpr (CoordBuf<P>::kDim == 3) b.c[2][i] = ps[i].z;
    }
    for (std::size_t i = m; i < lanesUp(m); ++i) {
      for (std::size_t k = 0; k < CoordBuf<P>::kDim; ++k) b.c[k][i] = kNaN;
    }
  }
};
