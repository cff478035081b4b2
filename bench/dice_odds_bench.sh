#!/usr/bin/env bash
# `vql roll --odds` as a player types it, with the goals: each of today's forms (100d6,
# 4d6kh3, 8d10!, 20d20kh10) within 50 ms on one core, and each form of the dice language's
# table (roll groups, arithmetic, functions, min and max, penetrating, unique and fudge dice,
# keeps of exploding dice, two keeps, not equal, rerolls) within 100 ms; from spawn to exit
# (best of the runs, pinned to one core with taskset where there is one), and against the
# start-up of `vql roll` itself.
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

# report GOAL_MS DICE...: each DICE's time against the goal and the start-up.
report() {
    local goal=$1
    shift
    for dice in "$@"; do
        us=$(fastest_us "$vql" roll --odds "$dice")
        awk -v d="$dice" -v u="$us" -v p="$plain_us" -v g="$goal" 'BEGIN {
            printf "  %-26s %8.2f ms  (goal: within %d ms: %.2f of it; %.1f times the start-up)\n",
                "--odds " d, u / 1000, g, u / (g * 1000), u / (p > 0 ? p : 1)
        }'
    done
}

printf 'vql roll --odds, best of %d runs on one core\n' "$runs"
plain_us=$(fastest_us "$vql" --seed 1 roll 3d6)
printf '  %-26s %8.2f ms\n' "roll 3d6 (start-up)" "$(awk -v u="$plain_us" 'BEGIN { print u / 1000 }')"
report 50 100d6 4d6kh3 '8d10!' 20d20kh10
printf 'the dice language\n'
report 100 '{4d6, 2d10, d4}' '{4d6,2d10}k1' '{3d20+5}>40' '4d6d1 + 5' '20d4 + 999d10' \
    '(2d6+3)*2' '1d6+2*3' '4d8*(5+2d10)' '2d10/d20' 'd15%2' '3d20^4' '(4-2)d10' '3d(2*6)' \
    '1d20+-5' 'round(4d10/3)' 'abs(4d10-25)' 'min(4d6, 2d10)' 'max(4d6, 2d10)' \
    'sqrt(4d6)' '4d6 # fire damage' '2d10 [cold]' '2d20cs' '4d10cs>7' '2d20cf' '4d6s' \
    '4d6sa' '4d6sd' '4d6min3' '4d6max3' '2d6!p' '2d6!!p' '4d10!p<=3' '2d10u' '2d10uo' \
    '4d6u' 'dF.1' 'dF.2' '5d10!k2' '4d6!d1' '3d10k1dh1' '4d10dh1dl2' '2d6<>4' '2d6!<>4' \
    '2d6!=4' 'd6r' 'd6ro' 7 '4d6kh3>=5'
