#!/usr/bin/env bash
# Installs the Debian packages Kivaro builds, runs and tests with; does nothing when all are present.
set -euo pipefail

packages=(
  cmake g++ pkg-config qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-svg-dev
  qt6-image-formats-plugins libsqlitecpp-dev libsqlite3-dev libdeflate-dev zlib1g-dev
  libzip-dev libarchive-dev libgs-dev libgs10 ghostscript fonts-noto-cjk
)
case "${1:-}" in
  --tests) packages+=(xvfb xauth imagemagick poppler-utils desktop-file-utils appstream) ;;
  --clang) packages+=(clang) ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
