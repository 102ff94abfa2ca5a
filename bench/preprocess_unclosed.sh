#!/usr/bin/env bash
# The scanner on sources of unclosed commands ("\input{" without its "}", and "\relax{",
# which the scanner passes over) from 1 MB to 8 MB, against cat on the same files: the time
# must grow in proportion to the size (linear), and an unclosed command may not cost a walk
# of the whole window each. Files live in /tmp.
set -euo pipefail
build=$(cd "${1:?usage: preprocess_unclosed.sh BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scan=$build/bin/bench_ruvo_scan
work=$(mktemp -d /tmp/ruvo-bench-unclosed.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

. "$here/timing.bash"
make_source() {  # TEXT MB
    python3 -c "import sys; t = sys.argv[1]; n = int(sys.argv[2]) * 1048576 // len(t)
sys.stdout.write(t * n)" "$1" "$2" > src.tex
}
scan_copy() { "$scan" src.tex copy.scan > scan.out 2> scan.err; }
cat_copy() { cat src.tex > copy.cat; }

printf '%-22s %6s %10s %10s %10s %12s\n' "source" "MB" "ruvo s" "cat s" "ruvo/cat" "s per MB"
declare -A per_mb
for text in '\input{' '\relax{'; do
    for mb in 1 2 4 8; do
        make_source "$text" "$mb"
        t_scan=$(best3 scan_copy)
        t_cat=$(best3 cat_copy)
        per=$(echo "$t_scan / $mb" | bc -l)
        per_mb["$text$mb"]=$per
        printf '%-22s %6d %10.3f %10.3f %10.1f %12.4f\n' "$text x N" "$mb" "$t_scan" "$t_cat" \
            "$(echo "$t_scan / $t_cat" | bc -l)" "$per"
    done
done
# Linear: the time per MB at 8 MB stays within three times that at 1 MB (quadratic would be
# 8), and an unclosed command costs about what any command costs: 8 MB of "\input{" within
# twenty times 8 MB of "\relax{" (a rescan of the window per command made it a thousand).
growth=$(echo "${per_mb['\input{8']} / ${per_mb['\input{1']}" | bc -l)
versus=$(echo "${per_mb['\input{8']} / ${per_mb['\relax{8']}" | bc -l)
printf 'time per MB, 8 MB against 1 MB of \\input{: %.2f (target <3)\n' "$growth"
printf '8 MB of \\input{ against 8 MB of \\relax{: %.1f (target <20)\n' "$versus"
awk -v g="$growth" -v v="$versus" 'BEGIN { exit !(g < 3 && v < 20) }' && echo "linear: PASS" ||
    echo "linear: FAIL"
