#!/usr/bin/env bash
# Shared by scripts/run and scripts/test: install what is missing, configure, build.
set -euo pipefail

QUORVEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

quorvex_install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^\s*#' "$QUORVEX_ROOT/scripts/packages.txt" | grep -v '^\s*$')
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# quorvex_build PRESET [--target NAME] [cmake -D options...]: configures, then
# builds NAME alone (with what it depends on) or, without it, everything.
quorvex_build() {
    local preset="${1:-default}"
    shift || true
    local target=()
    if [ "${1:-}" = "--target" ]; then
        target=(--target "$2")
        shift 2
    fi
    cd "$QUORVEX_ROOT"
    cmake --preset "$preset" "$@"
    cmake --build --preset "$preset" "${target[@]}"
}

# A failure scrolled far up a long log is easy to miss where only the end of
# the output is kept: repeat what each failed run said of itself (a test that
# passed when run again shows here too).
quorvex_repeat_failures() {
  echo "=== the failed runs, once more ==="
  awk '
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; n = 0; on = 0; seen = 0; next }
    /^Test Failed\./ {
      print name
      # No failure message (a timeout, a crash): the last lines it printed.
      if (n == 0) for (i = (seen > 15 ? seen - 14 : 1); i <= seen; ++i) print "    " tail[i % 15]
      for (i = 1; i <= n; ++i) print "    " lines[i]
      next
    }
    /Failure$|what\(\)|exception|threw|Timeout/ { on = 1 }
    !/^\[ *(OK|RUN|PASSED|-+|=+) *\]/ { tail[++seen % 15] = $0 }
    on && n < 40 && !/^\[ *(OK|RUN|PASSED|-+|=+) *\]/ { lines[++n] = $0 }
  ' "$1/Testing/Temporary/LastTest.log" | cut -c1-300
}
