#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# Safe to run again; prints nothing when everything is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang-16 libclang-rt-16-dev lld-16 pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libleveldb-dev libsqlite3-dev zlib1g-dev libminizip-dev
  libssl-dev libcurl4-openssl-dev libpng-dev libjpeg-dev libicu-dev
  duktape-dev libcpp-httplib-dev unicode-data nlohmann-json3-dev
  openssl libsnappy-dev libfreetype-dev fonts-wqy-microhei fonts-liberation2 rapidjson-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
# New packages can replace system headers with files older than the build's precompiled headers,
# which the build then keeps but the compiler refuses: drop them so that they are made again.
rm -f "$(dirname "$0")"/../build*/CMakeFiles/qm_lib_pch.dir/cmake_pch.hxx.pch \
      "$(dirname "$0")"/../build*/tests/CMakeFiles/qm_test_pch.dir/cmake_pch.hxx.pch
