#!/usr/bin/env bash
# Builds the example programs against an installed build, as a user's program is built, and
# runs them: the first program's files, the bracket example's output against the README, its
# formats, its warning for an object too small for the resolution (whose suggestion must work)
# and its refusal of a script that yields no objects.
# Arguments: cmake, build directory, source directory, library directory, C++ compiler.
set -euo pipefail
cmake=$1 build=$(cd "$2" && pwd) source=$(cd "$3" && pwd) libdir=$4 cxx=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" > "$tmp/install.log"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
flags=$(pkg-config --cflags --libs sorvane)
for name in first main; do
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 -O1 -Wall -Wextra -Werror "$source/examples/$name.cpp" -o "$tmp/$name" $flags
done

fail() { echo "$*" >&2; exit 1; }

# The indented block after the first README line holding $1, without its indent.
readme_block() {
  awk -v marker="$1" '
    !found { if (index($0, marker)) found = 1; next }
    /^    / || (/^$/ && started) { started = 1; sub(/^    /, ""); print; next }
    started { exit }
  ' "$source/README.md" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'
}

# A binary STL of at least one triangle whose length matches its count.
check_stl() {
  local size count
  size=$(stat -c %s "$1")
  count=$(od -An -t u4 -j 80 -N 4 "$1" | tr -d ' ')
  [ "$count" -gt 0 ] && [ "$size" -eq $((84 + 50 * count)) ] ||
    fail "$1 is not a binary STL of some triangles: $size bytes, count $count"
}

run=$tmp/run
mkdir "$run"
cd "$run"

echo "== first"
"$tmp/first" > first.out
check_stl out/first-box.stl
check_stl out/first-script.stl
grep -q '<svg' out/first-plate.svg && grep -q '<polyline' out/first-plate.svg ||
  fail "out/first-plate.svg holds no outline"
if command -v xmllint >/dev/null; then xmllint --noout out/first-plate.svg; fi
diff <(readme_block 'The first program prints') first.out ||
  fail "the README's output of the first program differs from the program's"
diff <(readme_block 'The whole program, `examples/first.cpp`') "$source/examples/first.cpp" ||
  fail "the README's copy of examples/first.cpp differs from the file"

echo "== bracket"
"$tmp/main" "$source/examples/bracket.scad" > bracket.out
check_stl out/bracket.stl
diff <(readme_block 'Standard output shows') bracket.out ||
  fail "the README's output of the bracket example differs from the program's"
"$tmp/main" --ascii "$source/examples/bracket.scad" > /dev/null
head -c 6 out/bracket.stl | grep -q '^solid' || fail "--ascii did not write ASCII STL"
"$tmp/main" --obj "$source/examples/bracket.scad" > /dev/null
grep -q '^vn ' out/bracket.obj && grep -q '^f ' out/bracket.obj || fail "--obj wrote no OBJ"
status=0
"$tmp/main" --ascii --obj "$source/examples/bracket.scad" 2> usage.err || status=$?
[ "$status" -eq 2 ] && grep -q '^usage:' usage.err || fail "two formats are not refused"

echo "== a small sphere"
echo 'sphere(0.2);' > small.scad
"$tmp/main" small.scad 0.5 > small.out 2> small.err || fail "a small sphere fails the run"
grep -q '0 triangles' small.out || fail "the small sphere is not empty at 0.5"
diff <(readme_block 'For `sphere(0.2);` in `small.scad`') small.err ||
  fail "the README's warning for a small sphere differs from the program's"
finer=$(sed -n 's/.*try a resolution of \([0-9.e+-]*\) or finer.*/\1/p' small.err)
[ -n "$finer" ] || fail "no finer resolution is suggested: $(cat small.err)"
"$tmp/main" small.scad "$finer" > small.out 2> small.err
grep -q ': [1-9][0-9]* triangles' small.out && [ ! -s small.err ] ||
  fail "the suggested resolution $finer does not show the sphere: $(cat small.out small.err)"
check_stl out/small.stl

echo "== no objects"
echo 'cub(1);' > none.scad
status=0
"$tmp/main" none.scad > none.out 2> none.err || status=$?
[ "$status" -eq 1 ] && grep -q 'yields no objects' none.err ||
  fail "a script without objects is not refused: status $status, $(cat none.err)"
echo "ok"
