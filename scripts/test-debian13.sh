#!/usr/bin/env bash
# The Debian 13 (trixie) stage: makes a Debian 13 root with debootstrap from Debian's
# packages, installs the project's packages there with scripts/install-deps.sh, builds
# with warnings as errors, and runs the unit, integration and end-to-end tests inside
# it. With --package it then builds, checks, installs and runs the Debian package
# there too (scripts/package-check.sh); --package-only does only that. --prepare only
# makes the root and installs the packages (CI does that beside the Debian 12 build).
# Needs root (or sudo).
#
#   scripts/test-debian13.sh [--prepare | --package | --package-only] [ctest arguments...]
#   scripts/test-debian13.sh --run 'command'   (a command in the root, at this checkout)
#
# The root is kept in $HOLMVIK_DEBIAN13_ROOT (default /var/cache/holmvik/debian13) and
# reused by later runs; the build goes to build-debian13/ in this checkout.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec sudo --preserve-env=CI,HOLMVIK_DEBIAN13_ROOT,HOLMVIK_DEBIAN_MIRROR "$0" "$@"; fi
if [ -z "${HOLMVIK_MOUNT_NS:-}" ]; then
  HOLMVIK_MOUNT_NS=1 exec unshare --mount --propagation private "$0" "$@"
fi
cd "$(dirname "$0")/.."
SRC="$(pwd)"
ROOT="${HOLMVIK_DEBIAN13_ROOT:-/var/cache/holmvik/debian13}"
MIRROR="${HOLMVIK_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
MODE=test
case "${1:-}" in
  --package) MODE=package; shift ;;
  --package-only) MODE=package-only; shift ;;
  --prepare) MODE=prepare; shift ;;
  --run) MODE=run; shift ;;
esac

command -v debootstrap >/dev/null || scripts/install-deps.sh

# A root whose making was cut short is made again.
if [ ! -f "$ROOT/.holmvik-root-ready" ]; then
  rm -rf "$ROOT"
  mkdir -p "$(dirname "$ROOT")"
  debootstrap --variant=minbase trixie "$ROOT" "$MIRROR"
  cat >"$ROOT/etc/apt/sources.list" <<EOF
deb $MIRROR trixie main
deb $MIRROR trixie-updates main
deb ${MIRROR%/debian}/debian-security trixie-security main
EOF
  touch "$ROOT/.holmvik-root-ready"
fi
cp /etc/resolv.conf "$ROOT/etc/resolv.conf"

# The kernel's file systems, and this checkout at /src, in a mount namespace of this
# run's own: they go when it ends, whatever happens, and runs side by side (CI's
# root preparation, a developer's shell) do not take each other's away.
# Mounts inherited from a run beside this one go first (only here).
findmnt -rn -o TARGET | { grep "^$ROOT/" || true; } | sort -r | while read -r m; do umount -l "$m"; done
bind() {
  mkdir -p "$ROOT$2"
  mount "${@:3}" "$1" "$ROOT$2"
}
# The root a mount point of its own: WebKit's sandbox (bubblewrap) remounts "/".
mount --bind "$ROOT" "$ROOT"
bind proc /proc -t proc
bind sysfs /sys -t sysfs
bind /dev /dev --bind
bind /dev/pts /dev/pts --bind
bind shm /dev/shm -t tmpfs
bind run /run -t tmpfs
bind "$SRC" /src --bind

inside() {
  chroot "$ROOT" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOLMVIK_BUILD_DIR=build-debian13 bash -c "cd /src && $1" -- "${@:2}"
}
echo "== Debian $(cat "$ROOT/etc/debian_version") in $ROOT"
inside 'scripts/install-deps.sh'
[ "$MODE" = prepare ] && exit 0
if [ "$MODE" = run ]; then inside "$1"; exit; fi
[ "$MODE" = package-only ] || inside 'scripts/test-all.sh "$@"' "$@"
if [ "$MODE" != test ]; then
  inside 'scripts/package-check.sh build-package-debian13'
fi
