#!/usr/bin/env bash
# Runs the open/save benchmark: bare editor control against Vantry's open path.
# usage: bench/bench_open.sh [LINES]   (from the build folder)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
lines=${1:-1000000}
prog=${TMPDIR:-/tmp}/pelvane-bench-$lines.T
[ -f "$prog" ] || python3 "$(dirname "$(readlink -f "$0")")/../../bench/make_program.py" "$prog" "$lines" 2>/dev/null \
  || python3 "$src/bench/make_program.py" "$prog" "$lines"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
size=$(stat -c %s "$prog")
echo "file: $prog, $((size / 1024 / 1024)) MB"
for i in 1 2 3; do
  read -r _ bare bare_mb < <("$here/bench_open" bare "$prog" 2>/dev/null)
  read -r _ ours ours_mb save < <("$here/bench_open" vantry "$prog" 2>/dev/null)
  awk -v b="$bare" -v o="$ours" -v bm="$bare_mb" -v om="$ours_mb" -v s="$save" -v sz="$size" 'BEGIN {
    printf "run: bare %.3f s (%.0f MB), vantry open %.3f s (%.0f MB above empty, %.2fx file), ratio %.2f, save %.3f s\n",
      b, bm, o, om, om * 1048576 / sz, o / b, s }'
done
