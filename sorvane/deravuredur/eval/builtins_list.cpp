// The list and string built-ins: subscripts, slices, length, text form, concatenation and
// ranges.
#include "sorvane/deravuredur/eval/builtin_numbers.hpp"
#include "sorvane/deravuredur/eval/builtin_support.hpp"
#include "sorvane/deravuredur/eval/builtins.hpp"
#include "sorvane/deravuredur/utf8.hpp"
#include "sorvane/deravuredur/util/oval.hpp"

namespace sorvane {

namespace {

using namespace builtins;

// Implements subscripts, slices, length, text form, joining and ranges as functions over values of
// any kind. They settle the kinds with knownKind first, and only then read content, leaving
// floors, bounds and range arithmetic to the helpers in builtin_numbers.hpp. A pending string
// counts as one character for subscripts, slices and length, but joining needs the character
// itself. Reading pending content throws, and the wrappers made in listBuiltins turn that into a
// pending value of unknown kind.
constexpr const char* kOutOfBounds = "List accessd out of bounds";
constexpr const char* kNegativeIndex = "negative index";

OVal indexValue(const OVal& x, const OVal& n) {
  const std::optional<OKind> kx = knownKind(x);
  const std::optional<OKind> kn = knownKind(n);
  const bool sequence = kx == OKind::List || kx == OKind::String;
  if (!sequence || kn != OKind::Number) return binaryOpError("index", x, n);
  // Whether the result is an item or an error depends on the position, so a pending position
  // leaves even the kind of the result unknown.
  const R pos = numberIn(n);
  if (const OList* l = x.as<OList>()) {
    const IndexPosition p = indexPosition(pos, l->items.size());
    if (const auto* at = std::get_if<IndexAt>(&p)) return l->items[at->at];
    if (std::holds_alternative<IndexOutOfBounds>(p)) return oError(kOutOfBounds);
    return oPending(kNegativeIndex, PendingKind::Unknown);
  }
  // A pending string is one character not known yet.
  const bool pendingChar = isPendingString(x);
  const std::size_t length = pendingChar ? 1 : charsIn(x).size();
  const IndexPosition p = indexPosition(pos, length);
  if (const auto* at = std::get_if<IndexAt>(&p)) {
    return pendingChar ? x : oString(std::u32string(1, charsIn(x)[at->at]));
  }
  if (std::holds_alternative<IndexOutOfBounds>(p)) return oError(kOutOfBounds);
  // The character is a failure, but the one-character string is there.
  return oPending(kNegativeIndex, PendingKind::String);
}

OVal spliceValue(const OVal& x, const OVal& s, const OVal& e) {
  const std::optional<OKind> kx = knownKind(x);
  if (!kx) return x;
  if (kx != OKind::List && kx != OKind::String) return oUndefined();
  const std::optional<OKind> ks = knownKind(s);
  const std::optional<OKind> ke = knownKind(e);
  const bool startOk = ks == OKind::Undefined || ks == OKind::Number;
  const bool endOk = ke == OKind::Undefined || ke == OKind::Number;
  if (!ks || !startOk) return ks ? oUndefined() : s;
  if (!ke || !endOk) return ke ? oUndefined() : e;
  const bool pendingChars = isPendingString(x);
  const std::size_t length = x.as<OList>()  ? x.as<OList>()->items.size()
                             : pendingChars ? 1
                                            : charsIn(x).size();
  std::int64_t start = 0;
  if (ks == OKind::Number) {
    const std::optional<std::int64_t> p = slicePosition(numberIn(s), length);
    if (!p) return oUndefined();
    start = *p;
  }
  // The default end lies one past the end.
  std::int64_t end = static_cast<std::int64_t>(length) + 1;
  if (ke == OKind::Number) {
    const std::optional<std::int64_t> p = slicePosition(numberIn(e), length);
    if (!p) return oUndefined();
    end = *p;
  }
  if (const OList* l = x.as<OList>()) return oList(sliceList(l->items, start, end));
  if (pendingChars) {
    return sliceList(std::u32string(1, U'?'), start, end).empty() ? oString(std::u32string()) : x;
  }
  return oString(sliceList(charsIn(x), start, end));
}

OVal lenValue(const OVal& v) {
  const std::optional<OKind> k = knownKind(v);
  if (!k) return v;
  if (const OList* l = v.as<OList>()) return oNum(static_cast<R>(l->items.size()));
  if (*k == OKind::String) return oNum(isPendingString(v) ? 1.0 : charsIn(v).size());
  return oError(std::string("Can't take length of a ") + oTypeStr(v) + ".");
}

OVal strValue(const OVal& v) {
  // The text form looks at everything in the value.
  needWhole(v);
  // Decoding first gives one item per code point rather than per byte. The result is a list of
  // one-character strings, not a string.
  const std::u32string text = fromUtf8(show(v));
  std::vector<OVal> out;
  out.reserve(text.size());
  for (char32_t c : text) out.push_back(oString(std::u32string(1, c)));
  return oList(std::move(out));
}

OVal appendValues(const OVal& a, const OVal& b) {
  if (const OList* la = a.as<OList>()) {
    if (const OList* lb = b.as<OList>()) {
      std::vector<OVal> out;
      out.reserve(la->items.size() + lb->items.size());
      out.insert(out.end(), la->items.begin(), la->items.end());
      out.insert(out.end(), lb->items.begin(), lb->items.end());
      return oList(std::move(out));
    }
  }
  if (knownKind(a) == OKind::String && knownKind(b) == OKind::String) {
    // A string with a character not known yet has no known length once joined.
    return deferFailure(PendingKind::Unknown, [&] { return oString(charsIn(a) + charsIn(b)); });
  }
  return binaryOpError("append", a, b);
}

OVal concatValue(const OVal& v) {
  const std::optional<OKind> k = knownKind(v);
  if (!k) return v;
  const OList* l = v.as<OList>();
  if (!l) return oError("concat takes a list");
  if (l->items.empty()) return oList({});
  OVal acc = l->items.front();
  for (std::size_t i = 1; i < l->items.size(); ++i) acc = appendValues(acc, l->items[i]);
  return acc;
}

OVal listGenValue(const OVal& v) {
  const std::optional<OKind> k = knownKind(v);
  if (!k) return v;
  const OList* l = v.as<OList>();
  if (!l) return badInputType();
  for (const OVal& item : l->items) {
    const std::optional<OKind> ki = knownKind(item);
    if (!ki) return item;
    if (*ki != OKind::Number) return badInputType();
  }
  const std::size_t n = l->items.size();
  if (n != 2 && n != 3) return oUndefined();
  // Which numbers the list holds depends on every bound.
  return deferFailure(PendingKind::Unknown, [&] {
    std::vector<R> xs;
    for (const OVal& item : l->items) xs.push_back(numberIn(item));
    auto r = n == 2 ? rangeFromTo(xs[0], xs[1]) : rangeFromThenTo(xs[0], xs[1], xs[2]);
    if (const auto* err = std::get_if<RangeError>(&r)) return oError(err->message);
    const std::vector<R>& nums = std::get<std::vector<R>>(r);
    std::vector<OVal> out;
    out.reserve(nums.size());
    for (R x : nums) out.push_back(oNum(x));
    return oList(std::move(out));
  });
}

}  // namespace

ListBuiltins listBuiltins() {
  ListBuiltins b;
  b.index = builtin2(kAnyValue, kAnyValue, PendingKind::Unknown, indexValue);
  b.splice = builtin3(kAnyValue, kAnyValue, kAnyValue, PendingKind::Unknown, spliceValue);
  b.len = builtin1(kAnyValue, PendingKind::Unknown, lenValue);
  b.str = builtin1(kAnyValue, PendingKind::Unknown, strValue);
  b.concat = builtin1(kAnyValue, PendingKind::Unknown, concatValue);
  b.listGen = builtin1(kAnyValue, PendingKind::Unknown, listGenValue);
  return b;
}

}  // namespace sorvane
