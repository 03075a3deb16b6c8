#!/usr/bin/env bash
# Installs from Debian's archive what building and testing need and is not yet there.
set -euo pipefail
pkgs=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libcurl4-openssl-dev
      libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
      qt6-translations-l10n libqt6printsupport6
      fonts-dejavu-core xauth locales shared-mime-info desktop-file-utils libglib2.0-bin)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
