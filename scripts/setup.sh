#!/usr/bin/env bash
# Installs what the build needs (Debian 12), then configures and builds into ./build.
# With --configure-only it stops after configuring.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-image-formats-plugins libgl-dev
  libssl-dev libsodium-dev libplist-dev libicu-dev libsqlite3-dev libtiff-dev
  libraw-dev libraw20 libheif-dev libheif1 libde265-dev libzxcvbn-dev libexiv2-dev libturbojpeg0-dev
  shared-mime-info xdg-utils xvfb xauth dbus-daemon
  qt6-translations-l10n desktop-file-utils appstream dpkg-dev file lintian
  git clang-format clang-tidy rsync
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHF_WERROR=ON
[ "${1:-}" = "--configure-only" ] && exit 0
cmake --build build -j"$(nproc)"
