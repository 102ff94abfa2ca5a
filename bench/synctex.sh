#!/usr/bin/env bash
# The SyncTeX conversion of a 300-page document against one TeX run of it: bench/synctex.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: synctex.sh BUILD}
if ! command -v latex >/dev/null 2>&1; then
  echo "synctex.sh: SKIPPED: latex (TeX Live) is not installed"
  exit 0
fi
dir=$(mktemp -d /tmp/bench_ruvo_synctex.XXXXXX)
trap 'rm -rf "$dir"' EXIT
python3 "$here/synctex_gen.py" "$dir" 23
"$build/bin/bench_ruvo_synctex" "$dir"
