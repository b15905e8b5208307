#!/usr/bin/env bash
# Clean build on two cores, as CI has it: configures and builds the whole tree
# the way scripts/build does, into a throw-away folder, with the compiler cache
# off, pinned to two cores, and prints the times and where the build's time
# went. With --suite it then runs every test the way scripts/test does and
# prints the suite's time and its slowest tests too.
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
# Where the build's time went: the seconds of ninja's steps by kind (steps that
# ran side by side each count in full), from the build folder's .ninja_log.
phases() {
  awk -F'\t' '
    /^#/ { next }
    { key = $1 "/" $2; if (key in seen) next; seen[key] = 1; t = ($2 - $1) / 1000; o = $4
      if (o ~ /\.gch$/) k = "precompiled headers"
      else if (o ~ /_autogen\/timestamp$/) k = "moc"
      else if (o ~ /mocs_compilation\.cpp\.o$/) k = "moc output compiled"
      else if (o ~ /-stamp\/[^\/]*-build$/) k = "cross and fuzz builds"
      else if (o ~ /^tests\/.*\.o$/) k = "test sources compiled"
      else if (o ~ /\.o$/) k = "other sources compiled"
      else if (o ~ /\.a$/) k = "static libraries"
      else if (o ~ /^(tests|bin|bench|fuzz)\/|\.so$/) k = "links"
      else k = "other steps"
      sum[k] += t; n[k]++ }
    END { for (k in sum) printf "%.0f\t%s\t%d\n", sum[k], k, n[k] }' "$1/.ninja_log" |
    sort -rn | awk -F'\t' '{ printf "  %-24s %5d steps %6d s\n", $2, $3, $1 }'
}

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
"${pin[@]}" "$build/bench/bench_metro" || true
echo "set-up: $(minutes "$setup_s")"
echo "clean build on $ncores cores ($cores), compiler cache off: $(minutes "$build_s")" \
     "(processor time $(minutes $((c2 - c1))))"
total_s=$((setup_s + build_s))
echo "build steps by kind (seconds of steps, side by side steps each in full):"
phases "$build"

if [ "$suite" = 1 ]; then
  t3=$EPOCHREALTIME
  status=0
  (cd "$build" && QT_QPA_PLATFORM=offscreen "${pin[@]}" ctest --parallel "$ncores" > "$build.suite.log" 2>&1) ||
    status=$?
  t4=$EPOCHREALTIME
  suite_s=$(seconds "$t3" "$t4")
  echo "suite on $ncores cores: $(minutes "$suite_s") ($(grep -E 'tests passed' "$build.suite.log" || echo 'see log'))"
  echo "slowest tests:"
  sed -nE 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$build.suite.log" | sort -rn | head -n 8 |
    awk '{ printf "  %-40s %6.1f s\n", $2, $1 }'
  total_s=$((total_s + suite_s))
  if [ "$status" != 0 ]; then
    echo "[bench] some tests failed: see $build.suite.log" >&2
    keep_logs=1
  fi
fi
echo "total: $(minutes "$total_s")"
rm -f "$build.setup.log"
[ -n "$keep" ] || [ -n "${keep_logs:-}" ] || rm -f "$build.build.log" "$build.suite.log"
