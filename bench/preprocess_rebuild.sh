#!/usr/bin/env bash
# Stage 1 of a document of 200 files, built once and then again unchanged: the rebuild must
# scan nothing and start no CCT tool. Runs in a folder of /tmp, removed afterwards.
set -euo pipefail
build=$(cd "${1:?usage: preprocess_rebuild.sh BUILD}" && pwd)
stage1=$build/bin/bench_ruvo_scan_rebuild
work=$(mktemp -d /tmp/ruvo-bench-rebuild.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
export PATH="$build/bin:$PATH"
export CCT_STANDIN_LOG="$work/tools.log"

# main.tex includes 19 chapters, which include 180 sections between them: 200 files.
{
    echo '\documentclass{book}'
    echo '\begin{document}'
    for c in $(seq 1 19); do echo "\\include{chap$c}"; done
    echo '\end{document}'
} > main.tex
for c in $(seq 1 19); do
    {
        echo "\\chapter{C$c}"
        if [ "$c" -le 18 ]; then for s in $(seq 1 10); do echo "\\input{sec${c}_$s}"; done; fi
    } > chap$c.tex
    if [ "$c" -le 18 ]; then
        for s in $(seq 1 10); do printf 'Text of %s %s.\n%%%% comment\n' "$c" "$s" > sec${c}_$s.tex; done
    fi
done

run() {  # run LABEL TARGET: one Stage 1, then its time, files, scans and tool runs
    rm -f tools.log
    read -r secs entries < <("$stage1" main.tex 2> stage1.err)
    scans=$(grep -c '^+++ ruvoscan: ' stage1.err || true)
    tools=0
    [ -f tools.log ] && tools=$(wc -l < tools.log)
    target=$2
    if [ -n "$target" ]; then
        if [ "$scans" = 0 ] && [ "$tools" = 0 ]; then target="$target: met"; else target="$target: NOT met"; fi
    fi
    printf '%-16s %10.3f %8d %8d %8d  %s\n' "$1" "$secs" "$entries" "$scans" "$tools" "$target"
    last_secs=$secs
}
printf '%-16s %10s %8s %8s %8s  %s\n' "Stage 1" "seconds" "files" "scans" "tools" "target"
run "first build" ""
first_secs=$last_secs
run "rebuild" "0 scans, 0 tools"
printf 'rebuild/first time ratio: %.3f\n' "$(echo "$last_secs / $first_secs" | bc -l)"
