#!/usr/bin/env bash
# The application's real window over a generated company year (default 10,000
# invoices): bench/bench_finestra_reale run under xcb on a virtual X display
# (Xvfb, 1920x1080, 96 dpi, kept from resetting), in one throw-away home with a
# private session bus and an unlocked keyring as scripts/run has. It signs in
# with keys, times the Return key to the painted home, clicks every sidebar
# entry in turn and times each step to its data in and painted; counts the
# bytes of every answer through a proxy of its own process against the year's
# issued invoices and register read once; takes the resident memory after the
# tour. Prints every step with its goal and PASS/FAIL, and the yardstick; a
# step that does not end within its time-out (60 s) is printed as a FAIL line
# and the tour goes on. --diretto leaves the proxy out (times without its hop).
#   bench/finestra_reale.sh [<invoices>] [--entro S] [--diretto]
#                            BRIVANA_BUILD selects the build folder (default build/)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANA_BUILD:-$here/build}"
exe="$build/bench/bench_finestra_reale"
[ -x "$exe" ] || { echo "[bench] $exe not built" >&2; exit 1; }
command -v xvfb-run >/dev/null 2>&1 || { echo "[bench] xvfb-run is not installed" >&2; exit 1; }

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
export QT_QPA_PLATFORM=xcb
unset DISPLAY WAYLAND_DISPLAY
xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96 -noreset" \
  dbus-run-session -- sh -c \
  'printf pw | gnome-keyring-daemon --unlock --components=secrets >/dev/null; exec "$0" "$@"' \
  "$exe" "$@"
