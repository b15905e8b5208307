#!/usr/bin/env bash
# Runs every fuzz target for a while (10 minutes each unless told otherwise):
#   bench/fuzz.sh [seconds] [target...]
# Targets are built by the normal build into $BRIVANA_BUILD/fuzz (fuzz_<name>).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANA_BUILD:-$here/build}"
seconds="${1:-600}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
[ ${#targets[@]} -gt 0 ] || { echo "[fuzz] no targets in $build/fuzz: build first" >&2; exit 1; }
[ -x "$build/bench/bench_metro" ] && "$build/bench/bench_metro"
status=0
for t in "${targets[@]}"; do
  found="$build/fuzz/found_$t"
  mkdir -p "$found"
  echo "[fuzz] $t for $seconds s"
  (cd "$build/fuzz" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
     "./fuzz_$t" -max_total_time="$seconds" -timeout=10 -max_len=65536 "$found" "$here/fuzz/corpus/$t") || status=1
done
exit $status
