#!/usr/bin/env bash
# `vql roll --odds` as a player types it, with the goal: each of 100d6, 4d6kh3, 8d10! and
# 20d20kh10 within 50 ms on one core, from spawn to exit (best of the runs, pinned to one
# core with taskset where there is one), and against the start-up of `vql roll` itself.
# Usage: bench/dice_odds_bench.sh [path/to/vql] [runs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"
: >empty
pin=()
if command -v taskset >/dev/null; then
    pin=(taskset -c 0)
fi

# fastest_us COMMAND...: the fastest of $runs runs, in microseconds from spawn to exit.
fastest_us() {
    local best=
    for ((i = 0; i < runs; i++)); do
        local us
        us=$("${pin[@]}" "$work/startup_timer" --stdin empty "$@" | awk '{ printf "%d", $1 }')
        if [[ -z $best || $us -lt $best ]]; then best=$us; fi
    done
    echo "$best"
}

printf 'vql roll --odds, best of %d runs on one core\n' "$runs"
plain_us=$(fastest_us "$vql" --seed 1 roll 3d6)
printf '  %-22s %8.2f ms\n' "roll 3d6 (start-up)" "$(awk -v u="$plain_us" 'BEGIN { print u / 1000 }')"
for dice in 100d6 4d6kh3 '8d10!' 20d20kh10; do
    us=$(fastest_us "$vql" roll --odds "$dice")
    awk -v d="$dice" -v u="$us" -v p="$plain_us" 'BEGIN {
        printf "  %-22s %8.2f ms  (goal: within 50 ms: %.2f of it; %.1f times the start-up)\n",
            "--odds " d, u / 1000, u / 50000, u / (p > 0 ? p : 1)
    }'
done
