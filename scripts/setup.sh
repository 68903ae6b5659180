#!/usr/bin/env bash
# Installs every Debian package the tree needs. Safe to run again.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils firebird3.0-server
  libssl-dev openssl
  libxml2-dev libxml2-utils libxslt1-dev libxmlsec1-dev libxmlsec1-openssl xmlsec1
  libcurl4-openssl-dev
  zlib1g-dev
  libp11-dev libp11-kit-dev softhsm2
  qt6-base-dev libqt6gui6 libjpeg62-turbo libqt6svg6 qt6-image-formats-plugins libgl-dev
  libqrencode-dev libzint-dev zbar-tools
  libcups2-dev cups cups-bsd
  poppler-utils python3 procps
  clang
  xvfb x11-apps
  faketime
)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo -E); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # The Firebird server package must not start a service during install.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | "${SUDO[@]}" tee /usr/sbin/policy-rc.d >/dev/null
    "${SUDO[@]}" chmod +x /usr/sbin/policy-rc.d
    trap 'rm -f /usr/sbin/policy-rc.d 2>/dev/null || sudo rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
