#!/usr/bin/env bash
# The invoice PDF against pdfmake: the same 10-row and 300-row invoices, each
# builder timed in its own process over 50 runs, medians side by side.
# pdfmake is installed with npm into a throw-away folder and run as a black box.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANA_BUILD:-$here/build}"
bin="$build/bench/bench_fattura_pdf"
if [ ! -x "$bin" ]; then
  echo "[bench] $bin missing: cmake --build $build --target bench_fattura_pdf"
  exit 1
fi
tmp="$(mktemp -d /tmp/brivana-pdfmake.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT

QT_QPA_PLATFORM=offscreen "$bin" --payload "$tmp/payload" | tee "$tmp/brivana.txt"

theirs=""
if (cd "$tmp" && npm init -y >/dev/null 2>&1 && npm install --silent --no-audit --no-fund pdfmake >/dev/null 2>&1); then
  cp "$here/bench/pdfmake_fattura.js" "$tmp/"
  echo "[bench] pdfmake $(cd "$tmp" && node -p "require('pdfmake/package.json').version"), node $(node --version)"
  if (cd "$tmp" && node pdfmake_fattura.js "$tmp/payload" "$build/bin/data/fonts" 50) | tee "$tmp/pdfmake.txt"; then
    theirs="$tmp/pdfmake.txt"
  else
    echo "[bench] pdfmake did not build the documents: our figures alone"
  fi
else
  echo "[bench] npm could not install pdfmake (offline?): our figures alone"
fi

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
  printf '%-10s %14s %14s %8s %s\n' "$n" "$ours" "$peer" "$ratio" "$goal, >= 3x pdfmake"
done
