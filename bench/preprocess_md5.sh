#!/usr/bin/env bash
# comp_md5 against md5sum on a 500 MB file. The file lives in /tmp and is removed afterwards.
set -euo pipefail
build=$(cd "${1:?usage: preprocess_md5.sh BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
md5=$build/bin/bench_ruvo_md5
work=$(mktemp -d /tmp/ruvo-bench-md5.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c 500M /dev/urandom > job.aux
cat job.aux > /dev/null

. "$here/timing.bash"
quiet() { "$@" > /dev/null; }
t_ref=$(best3 quiet md5sum job.aux)
t_ruvo=$(best3 quiet "$md5" job.aux)
ratio=$(echo "$t_ref / $t_ruvo" | bc -l)
verdict=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.9) ? "met" : "NOT met" }')
printf '%-32s %10s %10s %8s  %s\n' "measure (processes, best of 3)" "ruvo s" "md5sum s" "ratio" "target"
printf '%-32s %10.3f %10.3f %8.2f  %s\n' "comp_md5 on 500 MB" "$t_ruvo" "$t_ref" "$ratio" ">= 0.90 of md5sum: $verdict"
