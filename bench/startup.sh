#!/usr/bin/env bash
# Start-up time: from the start of bin/brivana to the host's line for the first
# painted frame, which on a fresh installation is the login screen. Runs the
# program offscreen N times (default 15) in a throw-away home, with a private
# session bus and an unlocked keyring as scripts/run has, and prints every run
# and the median in milliseconds.
#   bench/startup.sh [N]        BRIVANA_BUILD selects the build folder (default build/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANA_BUILD:-$here/build}"
runs="${1:-15}"
exe="$build/bin/brivana"
[ -x "$exe" ] || { echo "[bench] $exe not built" >&2; exit 1; }

if [ "${BV_BENCH_INNER:-}" != 1 ]; then
  home="$(mktemp -d)"
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
  export BV_BENCH_INNER=1
  exec dbus-run-session -- sh -c \
    'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec bash "$0" "$@"' \
    "${BASH_SOURCE[0]}" "$runs"
fi

export QT_QPA_PLATFORM=offscreen
marker="[host] finestra mostrata al primo fotogramma"
times=()
for i in $(seq 1 "$runs"); do
  elapsed=""
  start=$EPOCHREALTIME
  coproc APP { exec "$exe" 2>&1 >/dev/null; }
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
    echo "[bench] run $i: no first frame within 20 s" >&2
    exit 1
  fi
  times+=("$elapsed")
  echo "run $i: $elapsed ms"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
echo "median of $runs runs: $median ms (process start to the first painted login frame)"
