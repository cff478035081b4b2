#!/usr/bin/env bash
# The list picker on 10,000,000 words against `shuf -n1` on the same words: time and peak
# memory, with the goals: at least as fast as shuf, and a peak of at most 1.5 times the
# input size plus 20 MB.
# Usage: bench/list_bench.sh [path/to/vql] [runs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"
export SDL_AUDIODRIVER=dummy

# Ten million distinct words of nine bytes, one a line, and the dialogue that picks one.
seq -f 'w%.0f' 10000000 19999999 >words
{
    printf '6\n'
    cat words
    printf 'done\n9\n'
} >dialogue


read -r vql_ms vql_cpu < <(best dialogue "$vql")
vql_kb=$(peak_kb dialogue "$vql")
read -r shuf_ms shuf_cpu < <(best words shuf -n1)
shuf_kb=$(peak_kb words shuf -n1)
input_kb=$(($(stat -c %s words) / 1024))

printf 'pick one of 10,000,000 words (%d KiB), best of %d runs\n' "$input_kb" "$runs"
printf '  vql:  %6d ms  %6d ms CPU  %7d KiB peak\n' "$vql_ms" "$vql_cpu" "$vql_kb"
printf '  shuf: %6d ms  %6d ms CPU  %7d KiB peak  (shuf -n1)\n' "$shuf_ms" "$shuf_cpu" "$shuf_kb"
awk -v v="$vql_ms" -v s="$shuf_ms" -v vc="$vql_cpu" -v sc="$shuf_cpu" -v vk="$vql_kb" \
    -v sk="$shuf_kb" -v ik="$input_kb" 'BEGIN {
    printf "  time: vql / shuf = %.2f (CPU %.2f)  (goal: at most 1)\n", v / (s > 0 ? s : 1), vc / (sc > 0 ? sc : 1)
    printf "  peak memory: vql / shuf = %.1f; vql / input = %.2f; vql / (1.5 x input + 20 MB) = %.2f  (goal: at most 1)\n",
        vk / sk, vk / ik, vk / (1.5 * ik + 20 * 1024)
}'
