#!/usr/bin/env bash
# Scanner throughput against cat on a 200 MB generated source, and its peak memory from a
# 1 MB to a 1 GB source. Generated files live in /tmp and are removed afterwards.
set -euo pipefail
build=$(cd "${1:?usage: preprocess_scan.sh BUILD}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scan=$build/bin/bench_ruvo_scan
work=$(mktemp -d /tmp/ruvo-bench-scan.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p figs
for i in 0 1 2 3 4 5 6; do echo "chapter $i" > chap$i.tex; done
for i in 0 1 2 3 4; do echo "%!PS" > figs/f$i.eps; done

. "$here/timing.bash"
cat_copy() { cat src.tex > copy.cat; }
scan_copy() { "$scan" src.tex copy.scan > scan.out; }

python3 "$here/preprocess_gen.py" src.tex 200
cat src.tex > /dev/null  # into the page cache
t_cat=$(best3 cat_copy)
t_scan=$(best3 scan_copy)
size=$(stat -c %s src.tex)
ratio=$(echo "$t_cat / $t_scan" | bc -l)
rm -f copy.cat copy.scan

verdict() { awk -v ok="$1" 'BEGIN { print ok ? "met" : "NOT met" }'; }
printf '%-40s %12s %12s %8s  %s\n' "measure (processes, best of 3)" "ruvo" "cat" "ratio" "target"
printf '%-40s %10.1f/s %10.1f/s %8.2f  %s\n' "scan_source throughput (MB, 200 MB)" \
    "$(echo "$size / 1048576 / $t_scan" | bc -l)" "$(echo "$size / 1048576 / $t_cat" | bc -l)" \
    "$ratio" ">= 0.50 of cat: $(verdict "$(echo "$ratio >= 0.5" | bc -l)")"

for mb in 1 64 1024; do
    python3 "$here/preprocess_gen.py" src.tex "$mb"
    read -r _ rss _ < <("$scan" src.tex copy.scan)
    printf '%-40s %9d KB %12s %8s  %s\n' "scan_source peak RSS, $mb MB source" "$rss" "-" "-" \
        "< 16384 KB: $(verdict "$((rss < 16384))")"
    rm -f copy.scan src.tex
done
