#!/usr/bin/env bash
# The FatturaPA reader over 2,000 files the local backend's writer renders, and
# the plain-XML part of the same corpus read by @digitalia/fatturapa, installed
# with npm into a throw-away folder and run as a black box; in-process times only.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/npm_peer.sh"
bench_bin bench_fatturapa_reader

"$bin" --xml "$tmp/xml" | tee "$tmp/brivana.txt"
run_peer @digitalia/fatturapa fatturapa_js.js "$tmp/xml"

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
