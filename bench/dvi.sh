#!/usr/bin/env bash
# patch_dvi_file and patchdvi_check against cp: bench/dvi.sh BUILD
set -euo pipefail
build=${1:?usage: dvi.sh BUILD}
"$build/bin/bench_ruvo_dvi" patch 100 /tmp
"$build/bin/bench_ruvo_dvi" check /tmp
