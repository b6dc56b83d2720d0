#!/usr/bin/env bash
# Runs scripts/check-layers on small made-up trees: a clean one passes, and each fault
# (an arrow up, a cycle, a missing file, a file in no layer) fails with its own message.
#   tests/layers/check_layers_cases.sh SOURCE_DIR
set -euo pipefail
check="$1/scripts/check-layers"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# A tree of one file per layer, each including the one below, and the umbrella over all.
clean() {
  rm -rf "$work/t" && mkdir -p "$work/t/include" "$work/t/sorvane"/{object_util,export/render,deravuredur/eval}
  cd "$work/t"
  echo '#pragma once' >sorvane/definitions.hpp
  echo '#include "sorvane/definitions.hpp"' >sorvane/object_util/get_box.hpp
  echo '#include "sorvane/object_util/get_box.hpp"' >sorvane/primitives.hpp
  echo '#include "sorvane/object_util/get_box.hpp"' >sorvane/export/render/grid.hpp
  echo '#include "sorvane/primitives.hpp"' >sorvane/deravuredur/eval/expr.hpp
  echo '#include "sorvane/deravuredur/eval/expr.hpp"' >sorvane/deravuredur.hpp
  printf '#include <sorvane/deravuredur.hpp>\n#include <sorvane/export/render/grid.hpp>\n' \
    >include/sorvane.hpp
}

# expect CASE WANTED_RC [TEXT]: runs the checker on the tree as it is now.
expect() {
  local out rc=0
  out=$("$check" --root "$work/t" 2>&1) || rc=$?
  if [ "$rc" != "$2" ] || { [ -n "${3:-}" ] && ! grep -qF -- "$3" <<<"$out"; }; then
    echo "FAIL $1: exit $rc, wanted $2${3:+ with \"$3\"}; output:"
    echo "$out"
    status=1
  fi
}

clean
expect clean 0 "no cycle, no arrow up"

clean
echo '#include "sorvane/deravuredur/eval/expr.hpp"' >>sorvane/definitions.hpp
expect ground-up 1 "sorvane/definitions.hpp (ground) includes sorvane/deravuredur/eval/expr.hpp (deravuredur): an arrow up"

clean
echo '#include "sorvane/deravuredur/eval/expr.hpp"' >>sorvane/export/render/grid.hpp
expect export-up 1 "(export) includes sorvane/deravuredur/eval/expr.hpp (deravuredur)"

clean
echo '#include "sorvane/primitives.hpp"' >>sorvane/object_util/get_box.hpp
expect object_util-up 1 "(object_util) includes sorvane/primitives.hpp (primitives)"

clean
echo '#include <sorvane.hpp>' >>sorvane/deravuredur.hpp
expect umbrella-up 1 "includes include/sorvane.hpp (umbrella): an arrow up"

clean
echo '#include "sorvane/export/render/b.hpp"' >sorvane/export/render/a.hpp
echo '#include "sorvane/export/c.hpp"' >sorvane/export/render/b.hpp
echo '#include "sorvane/export/render/a.hpp"' >sorvane/export/c.hpp
expect cycle 1 "include cycle among sorvane/export/c.hpp, sorvane/export/render/a.hpp, sorvane/export/render/b.hpp"

clean
echo '#include "sorvane/definitions.hpp"' >>sorvane/definitions.hpp
expect self-include 1 "include cycle among sorvane/definitions.hpp"

clean
echo '#include "sorvane/export/gone.hpp"' >>sorvane/export/render/grid.hpp
expect missing 1 "includes sorvane/export/gone.hpp, which is not there"

clean
mkdir sorvane/extra && echo '#pragma once' >sorvane/extra/x.hpp
expect no-layer 1 "sorvane/extra/x.hpp: in no layer"

exit $status
