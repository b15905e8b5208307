#!/usr/bin/env bash
# Start-up time against the toolkit's floor: from the start of a process to the
# first frame its window shows, for bin/brivana (on a fresh installation that
# frame is the login screen) and for an empty Qt window of the same size
# (bench/bench_empty_window), run in turns N times each (default 15) in one
# throw-away home, with a private session bus and an unlocked keyring as
# scripts/run has. Runs under X: the current display, else a virtual one
# (Xvfb, 96 dpi); offscreen only when neither is there. Prints every run, both
# medians in milliseconds and their ratio.
# The virtual display is kept from resetting when its last client leaves, as a
# desktop session never does: otherwise each program would connect while the
# server rebuilds itself after the one before, and the one that follows a
# program killed outright (the empty window) would wait 30-40 ms longer.
#   bench/startup.sh [N]        BRIVANA_BUILD selects the build folder (default build/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANA_BUILD:-$here/build}"
runs="${1:-15}"
exe="$build/bin/brivana"
floor="$build/bench/bench_empty_window"
for f in "$exe" "$floor"; do
  [ -x "$f" ] || { echo "[bench] $f not built" >&2; exit 1; }
done

if [ "${BV_BENCH_INNER:-}" != 1 ]; then
  home="$(mktemp -d)"
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
  export BV_BENCH_INNER=1
  inner=(dbus-run-session -- sh -c
         'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec bash "$0" "$@"'
         "${BASH_SOURCE[0]}" "$runs")
  if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96 -noreset" "${inner[@]}"
  else
    "${inner[@]}"
  fi
  exit
fi

if [ -n "${DISPLAY:-}" ]; then
  export QT_QPA_PLATFORM=xcb
  where="X display $DISPLAY"
else
  export QT_QPA_PLATFORM=offscreen
  where="offscreen"
fi
[ -x "$build/bench/bench_metro" ] && "$build/bench/bench_metro"
marker="[host] finestra mostrata al primo fotogramma"

# One run: milliseconds from the start of the process to its first-frame line.
measure() {
  local elapsed="" start end line pid
  start=$EPOCHREALTIME
  coproc APP { exec "$1" 2>&1 >/dev/null; }
  pid=$APP_PID
  # Blocks on the program's standard error line by line: the wait costs nothing.
  while IFS= read -r -t 20 -u "${APP[0]}" line; do
    if [[ $line == *"$marker"* ]]; then
      end=$EPOCHREALTIME
      elapsed=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
      break
    fi
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ -z "$elapsed" ]; then
    echo "[bench] $1: no first frame within 20 s" >&2
    exit 1
  fi
  echo "$elapsed"
}

median() {
  printf '%s\n' "$@" | sort -n |
    awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# A first run of each warms the file cache, so neither pays for the disk.
measure "$floor" >/dev/null
measure "$exe" >/dev/null
empty=()
ours=()
for i in $(seq 1 "$runs"); do
  e=$(measure "$floor")
  o=$(measure "$exe")
  empty+=("$e")
  ours+=("$o")
  echo "run $i: empty window $e ms, brivana $o ms"
done
me=$(median "${empty[@]}")
mo=$(median "${ours[@]}")
ratio=$(awk -v a="$mo" -v b="$me" 'BEGIN { printf "%.2f", a / b }')
echo "median of $runs runs ($where): empty Qt window $me ms, brivana $mo ms (process start to the first frame)"
echo "ratio: ${ratio}x the empty window"
