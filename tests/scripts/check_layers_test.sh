#!/usr/bin/env bash
# Feeds scripts/check_layers small source trees: each include form that
# points up, leaves the layers or brings widget code into the core must fail,
# each allowed form must pass.
set -uo pipefail
check=$(cd "$(dirname "$0")/../.." && pwd)/scripts/check_layers
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

doc=$tmp/architecture.md
cat >"$doc" <<'DOC'
## Layers
```
  shell/      window
  output/     output
  interact/   tools
  app/        commands
  render/     page
  input/      readers
  tone/       grey map
  platform/   the seam;
              qt/ implementations
  model/      records
```
DOC

# A tree with one header in each layer and in a qt/ folder, plus FILE holding LINE.
make_tree() {
  local root=$1 file=$2 line=$3 l
  rm -rf "$root"
  for l in model platform tone input render app interact output shell; do
    mkdir -p "$root/$l"
    echo "#pragma once" >"$root/$l/$l.h"
  done
  mkdir -p "$root/platform/qt" "$root/tone/qt"
  echo "#pragma once" >"$root/platform/qt/widget.h"
  echo "#pragma once" >"$root/tone/qt/view.h"
  mkdir -p "$(dirname "$root/$file")"
  printf '#include <vector>\n%s\nint x;\n' "$line" >>"$root/$file"
}

failures=0
expect() {  # expect pass|fail FILE LINE
  local want=$1 file=$2 line=$3 out rc
  make_tree "$tmp/src" "$file" "$line"
  out=$("$check" "$tmp/src" "$doc" 2>&1)
  rc=$?
  if [ "$want" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL: src/$file with '$line' should pass: $out"
    failures=$((failures + 1))
  elif [ "$want" = fail ] && { [ $rc -eq 0 ] || ! grep -q "src/$file" <<<"$out"; }; then
    echo "FAIL: src/$file with '$line' should fail naming the file (status $rc): $out"
    failures=$((failures + 1))
  fi
}

# Pointing up, in every form.
expect fail tone/a.cpp '#include "shell/shell.h"'
expect fail tone/a.cpp '#include <shell/shell.h>'
expect fail tone/a.cpp '#include "../shell/shell.h"'
expect fail tone/a.cpp '#  include "shell/shell.h"'
expect fail tone/a.cpp '  #	include   <render/render.h>'
expect fail tone/a.cpp '#include "./../input/input.h"'
expect fail tone/a.cpp '#include_next "shell/shell.h"'
expect fail tone/a.cpp '#include /* up */ "shell/shell.h"'
expect fail tone/a.cpp '#/**/include <shell/shell.h>'
expect fail model/a.h '#include "platform/platform.h"'
expect fail tone/qt/a.cpp '#include "../../interact/interact.h"'
expect fail platform/a.cpp '#include "../tone/tone.h"'
# Folders that are no layer, and paths leaving src/.
expect fail tone/a.cpp '#include "widgets/button.h"'
expect fail tone/a.cpp '#include "../../outside.h"'
expect fail extra/a.cpp '#include "model/model.h"'
# Widget code from the core.
expect fail tone/a.cpp '#include "platform/qt/widget.h"'
expect fail tone/a.cpp '#include "qt/view.h"'
expect fail app/a.cpp '#include "../tone/qt/view.h"'
expect fail render/a.cpp '#include <QImage>'
# Allowed: down, the same layer, relative paths that stay in it, system
# headers, Qt in widget code, the program entry.
expect pass tone/a.cpp '#include "model/model.h"'
expect pass tone/a.cpp '#include <platform/platform.h>'
expect pass tone/a.cpp '#include "tone.h"'
expect pass tone/a.cpp '# include "../model/model.h"'
expect pass input/a.cpp '#include "tone/tone.h"'
expect pass tone/qt/a.cpp '#include "view.h"'
expect pass tone/qt/a.cpp '#include "platform/qt/widget.h"'
expect pass tone/qt/a.cpp '#include <QWidget>'
expect pass shell/a.cpp '#include "output/output.h"'
expect pass output/a.cpp '#include <QPdfWriter>'
expect pass main.cpp '#include "shell/shell.h"'
expect pass model/a.cpp '#include <sys/stat.h>'

# The documented list must be the script's.
make_tree "$tmp/src" model/a.cpp ''
sed 's/^  input\//  inputs\//' "$doc" >"$tmp/other.md"
if "$check" "$tmp/src" "$tmp/other.md" >/dev/null 2>&1; then
  echo "FAIL: a documented layer list that differs should fail"
  failures=$((failures + 1))
fi
awk '/input\//{held=$0; next} {print} /tone\//{print held}' "$doc" >"$tmp/swapped.md"
if "$check" "$tmp/src" "$tmp/swapped.md" >/dev/null 2>&1; then
  echo "FAIL: a documented layer order that differs should fail"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "check_layers: every form behaves"
exit $((failures > 0))
