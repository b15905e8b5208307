#!/usr/bin/env bash
# The FatturaPA reader over 2,000 files the local backend's writer renders, and
# three sets of plain XML read by @digitalia/fatturapa in the same run (installed
# with npm into a throw-away folder and run as a black box; in-process times
# only): the plain part of that corpus, 500 files as real issuers' tools write
# them (CRLF, entities, a "&" in a name, a comment, a signature block), and the
# plain files of the golden folders that give a payload, each 50 times.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/npm_peer.sh"
bench_bin bench_fatturapa_reader

golden="$here/tests/core/readers/fixtures/fatture"
mkdir -p "$tmp/golden"
for input in "$golden"/*/input.xml; do
  folder="$(dirname "$input")"
  [ "$(tr -d '[:space:]' < "$folder/expected.json")" = "null" ] && continue
  for i in $(seq -w 1 50); do cp "$input" "$tmp/golden/$(basename "$folder")_$i.xml"; done
done

"$bin" --xml "$tmp/xml" --reale "$tmp/reale" --cartella "$tmp/golden" | tee "$tmp/brivana.txt"
peers=()
for set in xml reale golden; do
  dir="$tmp/$set"
  label="$set"
  [ "$set" = golden ] && label=cartella
  run_peer @digitalia/fatturapa fatturapa_js.js "$dir" "$label"
  [ -n "$theirs" ] && cp "$theirs" "$tmp/peer_$set.txt" && peers+=("$tmp/peer_$set.txt")
done

# RESULT <who> <set> <files> <bytes> <ms>
figure() { awk -v who="$1" -v set="$2" '$1=="RESULT" && $2==who && $3==set {printf "%.1f %.1f", ($5/1e6)/($6/1000), $6*1000/$4}' "${@:3}"; }
echo
printf '%-44s %10s %14s %10s %8s\n' "" "MB/s" "µs per file" "peer MB/s" "ratio"
for pair in "xml:parte XML semplice del corpus" "reale:come dai gestionali (CRLF, entità, firma)" "cartella:file semplici delle cartelle golden"; do
  set="${pair%%:*}"; name="${pair#*:}"
  read -r ours_mbs ours_us <<<"$(figure brivana "$set" "$tmp/brivana.txt")"
  if [ ${#peers[@]} -gt 0 ] && peer="$(figure peer "$set" "${peers[@]}")" && [ -n "$peer" ]; then
    read -r peer_mbs peer_us <<<"$peer"
    printf '%-44s %10s %14s %10s %8s\n' "$name" "$ours_mbs" "$ours_us" "$peer_mbs" \
      "$(awk -v a="$ours_mbs" -v b="$peer_mbs" 'BEGIN {printf "%.1fx", a / b}')"
  else
    printf '%-44s %10s %14s\n' "$name" "$ours_mbs" "$ours_us"
  fi
done
echo "(goal: >= 5x the peer on each set)"
