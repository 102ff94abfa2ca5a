#!/usr/bin/env bash
# Peak memory against the size of the input, for the log summary and the SyncTeX and recorder
# conversions, at 1, 10 and 100 times a base size; cat and zcat over the same files are shown
# beside them: bench/memory.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: memory.sh BUILD}
dir=$(mktemp -d /tmp/bench_ruvo_memory.XXXXXX)
trap 'rm -rf "$dir"' EXIT
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
printf '%-12s %6s %10s %12s %12s %8s\n' input scale "MB" "ruvo KiB" "cat/zcat KiB" "x of 1"
declare -A base
fail=0
for scale in 1 10 100; do
    python3 "$here/memory_gen.py" "$dir/$scale" "$scale"
    for mode in log synctex_gz synctex recorder; do
        case $mode in
            log) file=$dir/$scale/doc.log; ref="cat $file" ;;
            synctex_gz) file=$dir/$scale/doc.synctex.gz; ref="zcat $file" ;;
            synctex) file=$dir/$scale/doc.synctex; ref="cat $file" ;;
            recorder) file=$dir/$scale/doc.fls; ref="cat $file" ;;
        esac
        kib=$("$build/bin/bench_ruvo_memory" "$mode" "$file" | tail -n 1)
        refkib=$(peak $ref)
        [ "$scale" = 1 ] && base[$mode]=$kib
        ratio=$(echo "scale=2; $kib / ${base[$mode]}" | bc -l)
        mb=$(echo "scale=1; $(stat -c %s "$file") / 1048576" | bc -l)
        printf '%-12s %6s %10s %12s %12s %8s\n' "$mode" "$scale" "$mb" "$kib" "$refkib" "$ratio"
        if [ "$(echo "$ratio > 1.5" | bc -l)" = 1 ]; then fail=1; fi
    done
    rm -rf "$dir/$scale"
done
if [ $fail = 0 ]; then
    echo "target: peak memory at 10 and 100 times the size within 1.5 times of the smallest: met"
else
    echo "target: peak memory at 10 and 100 times the size within 1.5 times of the smallest: NOT met"
fi
