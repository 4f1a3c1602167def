#!/usr/bin/env bash
# Shared by scripts/run and scripts/test: install what is missing, configure, build.
set -euo pipefail

QUORVEX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Which names of scripts/packages.txt this system takes (bookworm, trixie or
# sid), from /etc/os-release, read once. Any Debian newer than trixie takes
# unstable's; another system takes unstable's too, and is told so.
quorvex_detect_release() {
    local id codename
    read -r id codename < <(. /etc/os-release && echo "${ID:-unknown} ${VERSION_CODENAME:-none}")
    case "$id:$codename" in
        debian:bookworm) echo bookworm ;;
        debian:trixie) echo trixie ;;
        debian:*) echo sid ;;
        *)
            echo "quorvex: $id $codename is not a Debian release; taking unstable's package names" >&2
            echo sid
            ;;
    esac
}
QUORVEX_RELEASE="${QUORVEX_RELEASE:-$(quorvex_detect_release)}"

# quorvex_packages [SECTION...]: the names those sections of
# scripts/packages.txt (without one, all of them) give for this release.
quorvex_packages() {
    awk -v release="$QUORVEX_RELEASE" -v wanted="$*" '
        BEGIN { n = split(wanted, asked, " "); for (i = 1; i <= n; ++i) want[asked[i]] = 1 }
        { sub(/#.*/, "") }
        NF == 0 { next }
        /^\[.*\]$/ { section = substr($1, 2, length($1) - 2); known[section] = 1; next }
        n > 0 && !(section in want) { next }
        NF == 1 { print $1; next }
        { for (i = 2; i <= NF; ++i) if ($i == release) { print $1; next } }
        END {
            for (s in want) if (!(s in known)) { print "quorvex: no section [" s "] in scripts/packages.txt" > "/dev/stderr"; exit 1 }
        }
    ' "$QUORVEX_ROOT/scripts/packages.txt" | sort -u
}

# quorvex_install_packages [SECTION...]: installs those of the sections'
# packages (without one, of every section) that are missing (as root, or
# through sudo).
quorvex_install_packages() {
    local wanted missing=()
    wanted=$(quorvex_packages "$@") || return 1
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing for Debian $QUORVEX_RELEASE: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# quorvex_build PRESET [--target NAME] [cmake -D options...]: configures, then
# builds NAME alone (with what it depends on) or, without it, everything. The
# build folder is the preset's, or $QUORVEX_BUILD_DIR when set (the chroots
# of other releases build in build-RELEASE/ of the same checkout).
quorvex_build() {
    local preset="${1:-default}"
    shift || true
    local target=()
    if [ "${1:-}" = "--target" ]; then
        target=(--target "$2")
        shift 2
    fi
    cd "$QUORVEX_ROOT"
    if [ -n "${QUORVEX_BUILD_DIR:-}" ]; then
        cmake --preset "$preset" -B "$QUORVEX_BUILD_DIR" "$@"
        cmake --build "$QUORVEX_BUILD_DIR" "${target[@]}"
    else
        cmake --preset "$preset" "$@"
        cmake --build --preset "$preset" "${target[@]}"
    fi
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

# Chroots of other Debian releases, for scripts/chroot and scripts/test: made
# once with debootstrap, outside the checkout so that a fresh clone (CI) finds
# and reuses them, and made anew only when missing or left half-made.
QUORVEX_CHROOTS="${QUORVEX_CHROOTS:-/var/cache/quorvex/chroots}"
QUORVEX_MIRROR="${QUORVEX_MIRROR:-http://deb.debian.org/debian}"
# Where the checkout appears inside a chroot.
QUORVEX_CHROOT_SRC=/quorvex

# quorvex_chroot_make SUITE: the chroot of SUITE (trixie, sid...), made when
# it does not exist yet.
quorvex_chroot_make() {
    local suite="$1" dir="$QUORVEX_CHROOTS/$1"
    [ -e "$dir/.quorvex-made" ] && return 0
    mkdir -p "$QUORVEX_CHROOTS"
    local old
    for old in "$dir" "$dir.partial"; do
        [ -e "$old" ] || continue
        # Never delete through a mount left behind: that would be the host's /dev.
        if findmnt -rn -o TARGET | grep -q "^$old/"; then
            echo "quorvex: $old is half made and still has mounts; unmount them first" >&2
            return 1
        fi
        rm -rf --one-file-system "$old"
    done
    echo "== making the $suite chroot in $dir"
    debootstrap --variant=minbase "$suite" "$dir.partial" "$QUORVEX_MIRROR"
    # The mirror's index for unstable is often older than its own validity
    # window; apt would refuse it.
    echo 'Acquire::Check-Valid-Until "false";' >"$dir.partial/etc/apt/apt.conf.d/80quorvex"
    touch "$dir.partial/.quorvex-made"
    mv "$dir.partial" "$dir"
}

# quorvex_chroot_mount DIR: what programs inside need (processes, devices, a
# shared-memory tmpfs: sway shares its keymap through it, and crashes without)
# and the checkout. Mounts only what is not mounted yet, so that nothing is
# ever stacked; quorvex_chroot_unmount undoes it.
quorvex_chroot_mount() {
    local dir="$1"
    local -a binds=(/proc /sys /dev /dev/pts)
    for path in "${binds[@]}"; do
        mkdir -p "$dir$path"
        mountpoint -q "$dir$path" || mount --bind "$path" "$dir$path"
        mount --make-private "$dir$path"
    done
    mkdir -p "$dir/dev/shm"
    mountpoint -q "$dir/dev/shm" || mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$dir/dev/shm"
    mkdir -p "$dir$QUORVEX_CHROOT_SRC"
    mountpoint -q "$dir$QUORVEX_CHROOT_SRC" || mount --bind "$QUORVEX_ROOT" "$dir$QUORVEX_CHROOT_SRC"
    mount --make-private "$dir$QUORVEX_CHROOT_SRC"
    cp /etc/resolv.conf "$dir/etc/resolv.conf"
}

# quorvex_chroot_unmount DIR: every mount under DIR, deepest first.
quorvex_chroot_unmount() {
    local dir="$1" target
    findmnt -rn -o TARGET | grep "^$dir/" | sort -r | while read -r target; do
        umount "$target" || umount -l "$target"
    done
}
