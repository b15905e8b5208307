# Sourced by the benches that set a figure of ours beside an npm package run as
# a black box with node. Gives $here, $build, a throw-away $tmp (removed on exit),
# bench_bin NAME (sets $bin, or stops when the program is not built) and
# run_peer PACKAGE SCRIPT ARGS… (installs PACKAGE into $tmp, runs bench/SCRIPT
# there with ARGS, keeps its output in $tmp/peer.txt and sets $theirs to that
# file; $theirs stays empty, with a line saying why, when npm or the run fails).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BRIVANA_BUILD:-$here/build}"
tmp="$(mktemp -d /tmp/brivana-peer.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
theirs=""

bench_bin() {
  bin="$build/bench/$1"
  if [ ! -x "$bin" ]; then
    echo "[bench] $bin missing: cmake --build $build --target $1"
    exit 1
  fi
  metro
}

# The machine yardstick beside the figures, when it is built.
metro() {
  if [ -x "$build/bench/bench_metro" ]; then "$build/bench/bench_metro"; else echo "[bench] bench_metro not built: no yardstick"; fi
}

run_peer() {
  local package="$1" script="$2"
  shift 2
  if ! command -v npm >/dev/null 2>&1 || ! command -v node >/dev/null 2>&1; then
    echo "[bench] npm and node are not installed (apt-get install npm): our figures alone"
    return 0
  fi
  if ! (cd "$tmp" && npm init -y >/dev/null 2>&1 && npm install --silent --no-audit --no-fund "$package" >/dev/null 2>&1); then
    echo "[bench] npm could not install $package (offline?): our figures alone"
    return 0
  fi
  cp "$here/bench/$script" "$tmp/"
  echo "[bench] $package $(cd "$tmp" && node -p "require('$package/package.json').version"), node $(node --version)"
  if (cd "$tmp" && node "$script" "$@") | tee "$tmp/peer.txt"; then
    theirs="$tmp/peer.txt"
  else
    echo "[bench] $package did not finish: our figures alone"
  fi
}
