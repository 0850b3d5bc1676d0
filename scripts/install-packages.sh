#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (run as root).
# Safe to run again: does nothing when everything is present.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config dpkg-dev git ca-certificates debian-archive-keyring
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-tools binutils-mingw-w64-i686
  nasm
  libjpeg62-turbo-dev libmpg123-dev nlohmann-json3-dev libgtest-dev googletest
  wine wine32:i386 xvfb xauth x11-utils imagemagick
  pulseaudio pulseaudio-utils sox lame
  locales fonts-wqy-microhei fontconfig python3
  clang libclang-rt-14-dev
)

missing=()
have_i386=0
dpkg --print-foreign-architectures | grep -qx i386 && have_i386=1
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ] || [ "$have_i386" = 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  [ "$have_i386" = 1 ] || dpkg --add-architecture i386
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${PKGS[@]}"
fi

# Wine's ANSI code page follows the locale: zh_CN.UTF-8 gives code page 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
