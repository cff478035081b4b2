#!/usr/bin/env bash
# vql roll against rolldice (Debian's package) and npm's @dice-roller/rpg-dice-roller driven
# by node: a million rolls of 3d6 by each (vql: ten million, the package: a hundred thousand,
# scaled), best of
# the runs in CPU time, and the goals of plain dice: `roll 1000000d6 -n 100` (10^8 dice)
# within about 0.15 s of CPU, `roll -s -n 1000 1000000d6` under 16 MiB at its peak.
# Usage: bench/dice_roll_bench.sh [path/to/vql] [runs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"
: >"$work/empty"
rolldice=$(command -v rolldice || echo /usr/games/rolldice)

cpu_ms() { best "$work/empty" "$@" | awk '{ print $2 }'; }

printf 'vql roll, best of %d runs (CPU time)\n' "$runs"
# Ten million, for a time well above the clock's tick; a million is a tenth of it.
ours=$(cpu_ms "$vql" --seed 1 roll 3d6 -n 10000000 | awk '{ print $1 / 10 }')
printf '  %-34s %8.1f ms\n' "vql roll 3d6 -n 1000000" "$ours"
if [[ -x $rolldice ]]; then
    # rolldice takes at most 10000x a DICE: a hundred of them.
    mapfile -t many < <(yes 10000x3d6 | head -n 100)
    theirs=$(cpu_ms "$rolldice" "${many[@]}")
    awk -v o="$ours" -v t="$theirs" 'BEGIN {
        printf "  %-34s %8d ms  (vql %.1f times as fast)\n", "rolldice 100 x 10000x3d6", t, t / (o > 0 ? o : 1) }'
else
    echo "  rolldice is not installed (apt-get install rolldice)"
fi
npm_dir=$here/../build/npm
if command -v node >/dev/null && [[ -d $npm_dir/node_modules/@dice-roller/rpg-dice-roller ]]; then
    cat >"$work/package.mjs" <<'SCRIPT'
import { DiceRoll } from '@dice-roller/rpg-dice-roller';
let sum = 0;
for (let i = 0; i < 100000; i++) sum += new DiceRoll('3d6').total;
console.log(sum);
SCRIPT
    cp "$work/package.mjs" "$npm_dir/.bench-package.mjs"
    theirs=$(cd "$npm_dir" && cpu_ms node .bench-package.mjs)
    rm -f "$npm_dir/.bench-package.mjs"
    awk -v o="$ours" -v t="$theirs" 'BEGIN {
        printf "  %-34s %8d ms  (x10: vql %.0f times as fast)\n", "package, 100000 rolls of 3d6", t, 10 * t / (o > 0 ? o : 1) }'
else
    echo "  the package is not in build/npm (bench/dice_package_compare.py installs it)"
fi
big=$(cpu_ms "$vql" --seed 1 roll 1000000d6 -n 100)
awk -v b="$big" 'BEGIN {
    printf "  %-34s %8d ms  (goal: about 150 ms: %.2f of it)\n", "vql roll 1000000d6 -n 100", b, b / 150 }'
peak=$(peak_kb "$work/empty" "$vql" --seed 1 roll -s -n 1000 1000000d6)
awk -v p="$peak" 'BEGIN {
    printf "  %-34s %8.1f MiB (goal: under 16 MiB: %.2f of it)\n", "peak of roll -s -n 1000 1000000d6", p / 1024, p / 16384 }'
kept=$(peak_kb "$work/empty" "$vql" --seed 1 roll -n 10 1000000d6kh3)
awk -v p="$kept" 'BEGIN {
    printf "  %-34s %8.1f MiB\n", "peak of roll -n 10 1000000d6kh3", p / 1024 }'
