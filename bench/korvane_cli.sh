#!/usr/bin/env bash
# Korvane from process start to exit (one edit, a 50,000-value import), natively and under
# Wine, against the sqlite3 shell and Wine's reg add / regedit /s: bench/korvane_cli.sh BUILD
# The Windows build is taken from BUILD-win, made here when MinGW-w64 is installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: korvane_cli.sh BUILD}" && pwd)
win="$build-win"
if command -v x86_64-w64-mingw32-g++ >/dev/null && command -v wine >/dev/null; then
  if [ ! -f "$win/build.ninja" ]; then
    cmake -S "$root" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  fi
  cmake --build "$win" --target Korvane >/dev/null
fi
exec python3 "$here/korvane_cli.py" "$build/bin" "$win/bin"
