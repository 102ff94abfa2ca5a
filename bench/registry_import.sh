#!/usr/bin/env bash
# Importing a generated 50,000-value .reg file: Korvane's embedded registry against Wine's
# regedit importing the same file into Wine's registry (when Wine is installed).
# bench/registry_import.sh BUILD
set -euo pipefail
build=${1:?usage: registry_import.sh BUILD}
values=50000
work=$(mktemp -d /tmp/korvane-bench-reg-XXXXXX)
trap 'rm -rf "$work"' EXIT

line=$("$build/bin/bench_korvane_reg_import" "$values" "$work/bench.reg")
store_seconds=$(cut -f3 <<<"$line")
store_rate=$(cut -f4 <<<"$line")

store_ok=$(awk -v r="$store_rate" 'BEGIN { print (r >= 100000) ? "met" : "NOT met" }')
printf '%-22s %10s %12s %14s  %s\n' tool values seconds values/s target
printf '%-22s %10s %12s %14s  %s\n' "korvane store" "$values" "$store_seconds" "$store_rate" \
    ">= 100000 values/s: $store_ok"

if command -v wine >/dev/null 2>&1; then
    export WINEPREFIX="$work/wine" WINEDEBUG=-all
    unset DISPLAY
    timeout 300 wineboot -i >/dev/null 2>&1 || true
    start=$(date +%s.%N)
    if timeout 600 wine regedit /S "Z:${work//\//\\}\\bench.reg" >/dev/null 2>&1; then
        end=$(date +%s.%N)
        wine_seconds=$(echo "$end - $start" | bc -l)
        wine_rate=$(echo "$values / $wine_seconds" | bc -l)
        printf '%-22s %10s %12.3f %14.0f\n' "wine regedit" "$values" "$wine_seconds" "$wine_rate"
        printf 'ratio (store rate / regedit rate): %.2f\n' "$(echo "$store_rate / $wine_rate" | bc -l)"
    else
        echo "wine regedit failed; no ratio"
    fi
    wineserver -k >/dev/null 2>&1 || true
else
    echo "wine is not installed; no ratio"
fi
