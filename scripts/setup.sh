#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build ccache pkg-config clang libclang-rt-14-dev
  qtbase5-dev qtmultimedia5-dev
  libssl-dev openssl libsqlite3-dev nlohmann-json3-dev libasio-dev libutfcpp-dev
  libfreeimage-dev zlib1g-dev libdeflate-dev libbz2-dev libcurl4-openssl-dev libarchive-dev libpcre2-dev
  libngtcp2-dev libngtcp2-crypto-gnutls-dev libgnutls28-dev
  libldap-dev slapd ldap-utils
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool libx11-dev fonts-dejavu-core traceroute ncompress bzip2 time locales
  curl python3-pyftpdlib python3-openssl
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  # slapd is only started privately by the tests: the package must not set up
  # (or start) a system directory server of its own.
  echo "slapd slapd/no_configuration boolean true" | $SUDO debconf-set-selections
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi

# The cloud API runs in the locale en_US.UTF-8 (it falls back to C.UTF-8).
if ! locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8'; then
  echo "setup: generating the locale en_US.UTF-8"
  $SUDO sed -i 's/^# *\(en_US\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^en_US\.UTF-8 UTF-8' /etc/locale.gen || echo 'en_US.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi

# The interface tests check that numbers ignore a German locale.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "setup: generating the locale de_DE.UTF-8"
  $SUDO sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
