#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds the consumer against it twice: through
# find_package(sorvane CONFIG REQUIRED) and through pkg-config. Both binaries must run. Then
# configures the consumer over the source tree with add_subdirectory, with GoogleTest and
# Google Benchmark hidden, and compiles its source against the build tree's headers.
# Arguments: cmake, build directory, source directory, library directory, C++ compiler.
set -euo pipefail
cmake=$1 build=$2 source=$3 libdir=$4 cxx=$5

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
consumer=$source/tests/package/consumer

"$cmake" --install "$build" --prefix "$prefix" > "$tmp/install.log"

# Only the listed headers are installed: no mesher stage, no parser facility.
if find "$prefix/include" -path '*/export/render/*' -o -path '*/deravuredur/parser/*' |
    grep -v -e '/export/render/get_mesh\.hpp$' -e '/export/render/get_contour\.hpp$' \
      -e '/deravuredur/parser/program\.hpp$' | grep .; then
  echo "internal headers were installed" >&2
  exit 1
fi

echo "== find_package"
"$cmake" -S "$consumer" -B "$tmp/cmake" -G Ninja -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" > "$tmp/configure.log"
"$cmake" --build "$tmp/cmake" -j 4 > "$tmp/build.log" || { cat "$tmp/build.log"; exit 1; }
"$tmp/cmake/consumer" "$tmp"
grep -q -e '-ffp-contract=off' "$tmp/cmake/build.ninja" ||
  { echo "the CMake package does not pass -ffp-contract=off" >&2; exit 1; }

echo "== pkg-config"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
flags=$(pkg-config --cflags --libs sorvane)
case " $flags " in
  *" -ffp-contract=off "*) ;;
  *) echo "pkg-config flags lack -ffp-contract=off: $flags" >&2; exit 1 ;;
esac
# shellcheck disable=SC2086
"$cxx" -std=c++20 "$consumer/main.cpp" -o "$tmp/consumer_pc" $flags
"$tmp/consumer_pc" "$tmp"

echo "== add_subdirectory"
"$cmake" -S "$consumer" -B "$tmp/sub" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE= \
  -DCMAKE_CXX_COMPILER="$cxx" -DSORVANE_SOURCE="$source" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  > "$tmp/sub.log" || { cat "$tmp/sub.log"; exit 1; }
"$cmake" --build "$tmp/sub" --target CMakeFiles/consumer.dir/main.cpp.o > "$tmp/sub_build.log" ||
  { cat "$tmp/sub_build.log"; exit 1; }
echo "ok"
