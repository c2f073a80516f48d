#!/usr/bin/env bash
# What installing the package brings onto a machine that runs another desktop: for each
# desktop below, apt simulates installing the desktop alone and then the desktop with
# the package (Recommends included, as apt-get install does by default). What the
# second brings beyond the first is the package's own share, and no desktop
# environment, display manager, window manager or compositor may be among it.
# Nothing is installed; apt only simulates (-s), so any Debian system will do.
#
#   scripts/desktop-pull-check.sh holmvik_*.deb
#   scripts/desktop-pull-check.sh --catches holmvik_*.deb
#       (the same package with GNOME's portal back end recommended first must fail)
set -euo pipefail
fail() { echo "desktop-pull-check: $*" >&2; exit 1; }

if [ "${1:-}" = "--catches" ]; then
  DEB="$(realpath "$2")"
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -R "$DEB" "$work/root"
  sed -i 's/^Recommends: .*/Recommends: xdg-desktop-portal, xdg-desktop-portal-gnome | xdg-desktop-portal-kde | xdg-desktop-portal-gtk/' \
    "$work/root/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$work/root" "$work/gnome-first.deb" >/dev/null
  if "$0" "$work/gnome-first.deb" >"$work/log" 2>&1; then
    cat "$work/log"
    fail "a package that recommends GNOME's portal first passed"
  fi
  grep -E '^desktop-pull-check: .*(gnome-shell|mutter|gdm3)' "$work/log" >/dev/null ||
    { cat "$work/log"; fail "the GNOME-first package failed, but not for pulling in GNOME"; }
  echo "desktop-pull-check: the check catches a package that pulls in GNOME:"
  grep '^desktop-pull-check:' "$work/log" | head -3
  exit 0
fi

DEB="$(realpath "${1:?the package to check}")"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The desktops a user may have, by the package that installs each.
DESKTOPS=(xfce4 openbox sway kde-plasma-desktop gnome-core)
# What makes a desktop of its own: shells, sessions, window managers, compositors,
# display managers and the desktop-specific portal back ends.
DESKTOP_PARTS='^(gnome-shell|gnome-session.*|mutter|gdm3|kwin-.*|plasma-.*|sddm|xfwm4|xfce4-session|xfdesktop4|lightdm|sway|weston|openbox|lxqt-.*|mate-session-manager|cinnamon.*|xdg-desktop-portal-(gnome|kde|wlr|lxqt|xapp))$'

# What a simulated install would do, one "Inst name" or "Remv name" a line, sorted.
adds() {
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -s -q install "$@" 2>&1 |
    sed -n 's/^\(Inst\|Remv\) \([^ ]*\) .*/\1 \2/p' | sort -u
}

status=0
for desktop in "${DESKTOPS[@]}"; do
  if ! apt-cache show "$desktop" >/dev/null 2>&1; then
    echo "$desktop: not in this system's package lists, skipped"
    continue
  fi
  alone="$(adds "$desktop")"
  with="$(adds "$desktop" "$DEB")"
  grep -qx 'Inst holmvik' <<<"$with" || { echo "$with" | tail -5; fail "apt would not install $DEB beside $desktop"; }
  change="$(comm -13 <(echo "$alone") <(echo "$with") | grep -vx 'Inst holmvik' || true)"
  extra="$(sed -n 's/^Inst //p' <<<"$change")"
  removed="$(sed -n 's/^Remv //p' <<<"$change")"
  count="$(grep -c . <<<"$extra" || true)"
  pulled="$(grep -E "$DESKTOP_PARTS" <<<"$extra" || true)"
  echo "$desktop: the package adds $count packages: $(echo $extra)"
  if [ -n "$pulled" ]; then
    echo "desktop-pull-check: on $desktop the package pulls in $(echo $pulled)" >&2
    status=1
  fi
  if [ -n "$removed" ]; then
    echo "desktop-pull-check: on $desktop the package removes $(echo $removed)" >&2
    status=1
  fi
done
[ "$status" -eq 0 ] || exit 1
echo "desktop-pull-check: passed"
