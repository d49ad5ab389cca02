#!/bin/sh
# Reads the shared 1,000,000-line benchmark program with our reader and with the
# npm package gcode-toolpath (version 3, installed into a temporary folder) and
# prints both times and the ratio.
# usage: bench/reader/run.sh [BUILD_DIR]   (default: build-reader beside this tree)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build-reader}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/make_program.py" "$work/program.nc"
(cd "$work" && npm install --silent --no-audit --no-fund gcode-toolpath@3 >/dev/null)

ours=$("$build/bench/bench_reader" "$work/program.nc" 1)
theirs=$(node --max-old-space-size=8000 "$here/toolpath_baseline.js" "$work" "$work/program.nc")
echo "$ours"
echo "$theirs"
echo "$ours" "$theirs" | awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^s,?$/) t[++n] = $(i-1) }
  END { printf "ratio: ours %.1f times faster\n", t[2] / t[1] }'
