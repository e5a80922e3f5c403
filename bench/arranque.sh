#!/usr/bin/env bash
# Start-up to the first frame, the program against the bare window, runs
# interleaved (one of each in turn) so that both see the same machine. Each
# run is timed from the launch to the "primer cuadro" time the program writes
# when its first frame is done (its teardown does not count). Prints the
# quartiles of both and the ratio of the medians.
#   DISPLAY=:77 bench/arranque.sh [runs] [build folder]
set -euo pipefail
n=${1:-60}
b=${2:-build-bench}
export PERMUTAL_CARPETA=${PERMUTAL_CARPETA:-/tmp/arranque}
mkdir -p "$PERMUTAL_CARPETA"
"$b/app/permutal" --demo --medir-arranque 2>/dev/null   # the demo database, once
us() {
  local t0 f
  t0=$(date +%s%6N)
  f=$("$@" 2>&1 >/dev/null | sed -n 's/^primer cuadro: //p')
  echo $((f - t0))
}
vacia=(); programa=()
for ((i = 0; i < n; i++)); do
  vacia+=("$(us "$b/bench/ventana_vacia")")
  programa+=("$(us "$b/app/permutal" --demo --medir-arranque)")
done
cuartiles() { printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {printf "%.1f %.1f %.1f", v[int(NR/4)+1]/1000, v[int(NR/2)+1]/1000, v[int(3*NR/4)+1]/1000}'; }
read -r v1 v2 v3 <<<"$(cuartiles "${vacia[@]}")"
read -r p1 p2 p3 <<<"$(cuartiles "${programa[@]}")"
echo "bare window : $v1 / $v2 / $v3 ms (quartiles, launch to first frame)"
echo "permutal    : $p1 / $p2 / $p3 ms"
awk -v a="$p2" -v b="$v2" 'BEGIN {printf "ratio of the medians: %.2fx\n", a / b}'
