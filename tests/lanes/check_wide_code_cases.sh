#!/usr/bin/env bash
# Runs scripts/check-wide-code on small made-up libraries: one whose wide code stays in the kits
# passes, and each fault (wide code outside them, a call into a kit's inner function, a fused
# multiply-add, a kit without wide code) fails with its own message.
#   tests/lanes/check_wide_code_cases.sh SOURCE_DIR [CXX]
set -euo pipefail
check="$1/scripts/check-wide-code"
cxx=${2:-g++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The kits of a library: a wide entry loop and a wide inner function in each namespace.
kits='
namespace sorvane::detail {
#pragma GCC push_options
#pragma GCC target("avx2")
namespace lanes_avx2 {
typedef double VE __attribute__((vector_size(32)));
[[gnu::noinline]] VE twice(VE a) { return a + a; }
struct Kit { static void forLanes(double* p) { VE a; __builtin_memcpy(&a, p, 32); a = twice(a); __builtin_memcpy(p, &a, 32); } };
}
#pragma GCC pop_options
#pragma GCC push_options
#pragma GCC target("avx512f")
namespace lanes_avx512 {
typedef double VE __attribute__((vector_size(64)));
struct Kit { static void forLanes(double* p) { VE a; __builtin_memcpy(&a, p, 64); a = a * a; __builtin_memcpy(p, &a, 64); } };
}
#pragma GCC pop_options
void run(double* p) { lanes_avx2::Kit::forLanes(p); lanes_avx512::Kit::forLanes(p); }
}
'

# expect CASE WANTED_RC [TEXT] SOURCE: builds SOURCE into a library and checks it.
expect() {
  local out rc=0
  printf '%s\n' "$4" >"$work/lib.cpp"
  "$cxx" -std=c++20 -O2 -ffp-contract=off -Wno-psabi -c "$work/lib.cpp" -o "$work/lib.o"
  rm -f "$work/lib.a" && ar rcs "$work/lib.a" "$work/lib.o"
  out=$("$check" "$work/lib.a" 2>&1) || rc=$?
  if [ "$rc" != "$2" ] || { [ -n "$3" ] && ! grep -qF -- "$3" <<<"$out"; }; then
    echo "FAIL $1: exit $rc, wanted $2${3:+ with \"$3\"}; output:"
    echo "$out"
    status=1
  else
    echo "ok $1"
  fi
}

expect "clean" 0 "" "$kits"
expect "wide code outside the kits" 1 "wide register outside the kits" "$kits
[[gnu::target(\"avx2\")]] void spread(double* p) { for (int i = 0; i < 64; ++i) p[i] *= 2; }"
expect "a call into a kit's inner function" 1 "which is no kit entry" "$kits
namespace sorvane::detail::lanes_avx2 { VE twice(VE); }
void call(double* p) { sorvane::detail::lanes_avx2::VE a{}; a = sorvane::detail::lanes_avx2::twice(a); p[0] = a[0]; }"
expect "a fused multiply-add" 1 "fused multiply-add" "$kits
[[gnu::target(\"fma\")]] double fused(double a, double b, double c) { return __builtin_fma(a, b, c); }"
expect "a kit without wide code" 1 "no wide code found in lanes_avx512" "namespace sorvane::detail::lanes_avx2 {
[[gnu::target(\"avx2\")]] void loop(double* p) { for (int i = 0; i < 64; ++i) p[i] *= 2; } }"
exit $status
