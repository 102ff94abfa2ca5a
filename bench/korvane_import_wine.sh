#!/usr/bin/env bash
# Importing 10,000 and 100,000 values under Wine: Korvane.exe +regf against regedit /s, best
# of 3 (bench/korvane_import_wine.py): bench/korvane_import_wine.sh BUILD
# The Windows build is taken from BUILD-win, made here when MinGW-w64 is installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: korvane_import_wine.sh BUILD}" && pwd)
win="$build-win"
if ! command -v x86_64-w64-mingw32-g++ >/dev/null || ! command -v wine >/dev/null; then
  echo "MinGW-w64 or Wine is not installed: no figures"
  exit 0
fi
if [ ! -f "$win/build.ninja" ]; then
  cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$win" --target Korvane >/dev/null
exec python3 "$here/korvane_import_wine.py" "$win/bin"
