#!/usr/bin/env bash
# Clean build on two cores, as CI has it: configures and builds the whole tree
# the way scripts/build does, into a throw-away folder, with the compiler cache
# off, pinned to two cores, and prints the times. With --suite it then runs
# every test the way scripts/test does and prints the suite's time too.
#   bench/build_time.sh [--suite] [--cores LIST] [--keep DIR]
#     --cores LIST   CPUs to pin to (taskset list, default 0,1)
#     --keep DIR     build into DIR and leave it there (default: a temporary folder)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cores="0,1"
suite=0
keep=""
while [ $# -gt 0 ]; do
  case "$1" in
    --suite) suite=1 ;;
    --cores) cores="$2"; shift ;;
    --keep) keep="$2"; shift ;;
    *) echo "usage: bench/build_time.sh [--suite] [--cores LIST] [--keep DIR]" >&2; exit 2 ;;
  esac
  shift
done
command -v taskset >/dev/null || { echo "[bench] taskset (util-linux) is missing" >&2; exit 1; }

if [ -n "$keep" ]; then
  build="$keep"
  rm -rf "$build"
else
  build="$(mktemp -d "${TMPDIR:-/tmp}/brivana-build-time.XXXXXX")"
  trap 'rm -rf "$build"' EXIT
fi
export CCACHE_DISABLE=1 BRIVANA_BUILD="$build"
pin=(taskset -c "$cores")
ncores="$("${pin[@]}" nproc)"

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.0f", b - a }'; }
# Processor time of everything this script has waited for, in seconds: on a
# busy machine it tells the work apart from the waiting.
cpu() {
  times > "$build.times"
  awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.0f", t }' \
    "$build.times"
  rm -f "$build.times"
}
minutes() { awk -v s="$1" 'BEGIN { printf "%d min %02d s", s / 60, s % 60 }'; }

# The fonts the screen tests draw with come from the set-up step; a copy from
# the default build folder spares it the download.
if [ -d "$here/build/bin/data/fonts" ] && [ "$here/build" != "$build" ]; then
  mkdir -p "$build/bin/data"
  cp -r "$here/build/bin/data/fonts" "$build/bin/data/"
fi
t0=$EPOCHREALTIME
"${pin[@]}" bash "$here/scripts/setup" > "$build.setup.log" 2>&1 || { cat "$build.setup.log" >&2; exit 1; }
t1=$EPOCHREALTIME
c1=$(cpu)
"${pin[@]}" bash "$here/scripts/build" > "$build.build.log" 2>&1 || { tail -n 40 "$build.build.log" >&2; exit 1; }
t2=$EPOCHREALTIME
c2=$(cpu)
setup_s=$(seconds "$t0" "$t1")
build_s=$(seconds "$t1" "$t2")
echo "set-up: $(minutes "$setup_s")"
echo "clean build on $ncores cores ($cores), compiler cache off: $(minutes "$build_s")" \
     "(processor time $(minutes $((c2 - c1))))"
total_s=$((setup_s + build_s))

if [ "$suite" = 1 ]; then
  t3=$EPOCHREALTIME
  status=0
  (cd "$build" && QT_QPA_PLATFORM=offscreen "${pin[@]}" ctest --parallel "$ncores" > "$build.suite.log" 2>&1) ||
    status=$?
  t4=$EPOCHREALTIME
  suite_s=$(seconds "$t3" "$t4")
  echo "suite on $ncores cores: $(minutes "$suite_s") ($(grep -E 'tests passed' "$build.suite.log" || echo 'see log'))"
  total_s=$((total_s + suite_s))
  if [ "$status" != 0 ]; then
    echo "[bench] some tests failed: see $build.suite.log" >&2
    keep_logs=1
  fi
fi
echo "total: $(minutes "$total_s")"
rm -f "$build.setup.log"
[ -n "$keep" ] || [ -n "${keep_logs:-}" ] || rm -f "$build.build.log" "$build.suite.log"
