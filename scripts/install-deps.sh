#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, on Debian 12
# (bookworm) or 13 (trixie). Runs apt-get only when something is missing; uses sudo
# when not root.
set -euo pipefail

# The names that differ between the releases: the fuzzing runtime follows each
# release's default clang.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
case "$codename" in
  bookworm) LLVM=14 ;;
  *) LLVM=19 ;;
esac

PACKAGES=(
  build-essential cmake ninja-build pkg-config g++ clang clang-format clang-tidy
  libgtk-4-dev libwebkitgtk-6.0-dev libsoup-3.0-dev libglib2.0-bin
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev openssl ca-certificates libicu-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libbenchmark-dev
  "libfuzzer-$LLVM-dev" "libclang-rt-$LLVM-dev"
  xvfb xauth dbus dbus-x11 at-spi2-core fonts-dejavu-core fonts-noto-core libgl1-mesa-dri
  gettext imagemagick xdotool python3 python3-dbus desktop-file-utils xdg-utils shared-mime-info
  firefox-esr libnss3-tools
  librsvg2-bin appstream dpkg-dev file weston python3-pyatspi lintian libadwaita-1-dev
  tinyproxy debootstrap libgtk-4-bin
  xfce4-notifyd xfce4-panel xfconf
  orca openbox x11-utils
  hunspell-en-us hunspell-de-de hunspell-fr hunspell-ar
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
