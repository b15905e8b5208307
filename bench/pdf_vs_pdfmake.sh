#!/usr/bin/env bash
# The invoice PDF against pdfmake: the same 10-row and 300-row invoices, each
# builder timed in its own process over 50 runs, medians side by side.
# pdfmake is installed with npm into a throw-away folder and run as a black box.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/npm_peer.sh"
bench_bin bench_fattura_pdf

QT_QPA_PLATFORM=offscreen "$bin" --payload "$tmp/payload" | tee "$tmp/brivana.txt"
run_peer pdfmake pdfmake_fattura.js "$tmp/payload" "$build/bin/data/fonts" 50

echo
printf '%-10s %14s %14s %8s %s\n' "righe" "genera (ms)" "pdfmake (ms)" "ratio" "goal"
for n in 10 300; do
  ours="$(awk -v n="$n" '$1=="RESULT" && $2=="brivana" && $3==n {print $4}' "$tmp/brivana.txt")"
  peer="-"; ratio="-"
  if [ -n "$theirs" ]; then
    peer="$(awk -v n="$n" '$1=="RESULT" && $2=="pdfmake" && $3==n {print $4}' "$theirs")"
    ratio="$(awk -v a="$peer" -v b="$ours" 'BEGIN {printf "%.1fx", a / b}')"
  fi
  goal="< 15 ms"; [ "$n" = 300 ] && goal="< 150 ms"
  printf '%-10s %14s %14s %8s %s\n' "$n" "$ours" "$peer" "$ratio" "$goal, >= 5x pdfmake"
done
