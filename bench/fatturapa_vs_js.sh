#!/usr/bin/env bash
# The FatturaPA reader over 2,000 files the local backend's writer renders, and
# the plain-XML part of the same corpus read by @digitalia/fatturapa, installed
# with npm into a throw-away folder and run as a black box; in-process times only.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANA_BUILD:-$here/build}"
bin="$build/bench/bench_fatturapa_reader"
if [ ! -x "$bin" ]; then
  echo "[bench] $bin missing: cmake --build $build --target bench_fatturapa_reader"
  exit 1
fi
tmp="$(mktemp -d /tmp/brivana-fatturapa.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT

"$bin" --xml "$tmp/xml" | tee "$tmp/brivana.txt"

theirs=""
if (cd "$tmp" && npm init -y >/dev/null 2>&1 && npm install --silent --no-audit --no-fund @digitalia/fatturapa >/dev/null 2>&1); then
  cp "$here/bench/fatturapa_js.js" "$tmp/"
  echo "[bench] @digitalia/fatturapa $(cd "$tmp" && node -p "require('@digitalia/fatturapa/package.json').version"), node $(node --version)"
  if (cd "$tmp" && node fatturapa_js.js "$tmp/xml") | tee "$tmp/peer.txt"; then
    theirs="$tmp/peer.txt"
  else
    echo "[bench] @digitalia/fatturapa did not read the files: our figures alone"
  fi
else
  echo "[bench] npm could not install @digitalia/fatturapa (offline?): our figures alone"
fi

# RESULT <who> xml <files> <bytes> <ms>
figure() { awk -v who="$1" '$1=="RESULT" && $2==who {printf "%.1f %.1f", ($5/1e6)/($6/1000), $6*1000/$4}' "$2"; }
echo
printf '%-24s %10s %14s\n' "parte XML semplice" "MB/s" "µs per file"
read -r ours_mbs ours_us <<<"$(figure brivana "$tmp/brivana.txt")"
printf '%-24s %10s %14s\n' "brivana" "$ours_mbs" "$ours_us"
if [ -n "$theirs" ]; then
  read -r peer_mbs peer_us <<<"$(figure peer "$theirs")"
  printf '%-24s %10s %14s\n' "@digitalia/fatturapa" "$peer_mbs" "$peer_us"
  echo "ratio: $(awk -v a="$ours_mbs" -v b="$peer_mbs" 'BEGIN {printf "%.1fx", a / b}') (goal: >= 100 MB/s of XML and >= 5x the peer)"
fi
