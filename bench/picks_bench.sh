#!/usr/bin/env bash
# Pick's forms for scripts beside shuf, with their goals: -f as fast as standard input with
# flat memory; -w within 2 times `shuf -n 1` on the same lines; a full shuffle of -i faster
# than `shuf -i`; -z and -o no slower than without them.
# Usage: bench/picks_bench.sh [path/to/vql] [runs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"

# Ten million lines, the same with a weight before each, and with NUL in place of line ends.
seq -f 'entry %.0f' 0 9999999 >lines
awk '{ print NR % 1000 " " $0 }' lines >weighted
tr '\n' '\0' <lines >zeros
: >empty

# ratio NAME A B GOAL: prints A / B against its goal.
ratio() {
    awk -v name="$1" -v a="$2" -v b="$3" -v goal="$4" \
        'BEGIN { printf "  %s = %.2f  (goal: %s)\n", name, a / (b > 0 ? b : 1), goal }'
}

input_kb=$(($(stat -c %s lines) / 1024))
printf '10,000,000 lines (%d KiB), best of %d runs; wall ms, CPU ms, peak KiB\n' "$input_kb" "$runs"

read -r stdin_ms stdin_cpu < <(best lines "$vql" pick -n 1000)
stdin_kb=$(peak_kb lines "$vql" pick -n 1000)
read -r file_ms file_cpu < <(best empty "$vql" pick -n 1000 -f lines)
file_kb=$(peak_kb empty "$vql" pick -n 1000 -f lines)
read -r shufn_ms shufn_cpu < <(best lines shuf -n 1000)
printf 'pick -n 1000 < lines:    %6d %6d %7d\n' "$stdin_ms" "$stdin_cpu" "$stdin_kb"
printf 'pick -n 1000 -f lines:   %6d %6d %7d\n' "$file_ms" "$file_cpu" "$file_kb"
printf 'shuf -n 1000 < lines:    %6d %6d\n' "$shufn_ms" "$shufn_cpu"
ratio "time: -f / standard input" "$file_ms" "$stdin_ms" "at most 1"
ratio "peak: -f / standard input" "$file_kb" "$stdin_kb" "at most 1"

read -r weighted_ms weighted_cpu < <(best empty "$vql" pick -w -f weighted)
weighted_kb=$(peak_kb empty "$vql" pick -w -f weighted)
read -r shuf1_ms shuf1_cpu < <(best weighted shuf -n 1)
printf 'pick -w -f weighted:     %6d %6d %7d\n' "$weighted_ms" "$weighted_cpu" "$weighted_kb"
printf 'shuf -n 1 < weighted:    %6d %6d\n' "$shuf1_ms" "$shuf1_cpu"
ratio "time: pick -w / shuf -n 1" "$weighted_ms" "$shuf1_ms" "at most 2"

read -r range_ms range_cpu < <(best empty "$vql" pick -i 1-1000000 -n 1000000)
read -r shufi_ms shufi_cpu < <(best empty shuf -i 1-1000000)
read -r wide_ms wide_cpu < <(best empty "$vql" pick -i 0-9223372036854775807 -n 1000000)
wide_kb=$(peak_kb empty "$vql" pick -i 0-9223372036854775807 -n 1000000)
printf 'pick -i 1-1000000 -n 1000000: %6d %6d\n' "$range_ms" "$range_cpu"
printf 'shuf -i 1-1000000:            %6d %6d\n' "$shufi_ms" "$shufi_cpu"
printf 'pick -i 0-2^63-1 -n 1000000:  %6d %6d %7d\n' "$wide_ms" "$wide_cpu" "$wide_kb"
ratio "time: pick -i / shuf -i" "$range_ms" "$shufi_ms" "below 1"

# A million of the lines, each way; the file is written in both, through a shell in both.
read -r plain_ms plain_cpu < <(best lines sh -c "exec '$vql' pick -n 1000000 >out")
read -r zero_ms zero_cpu < <(best zeros sh -c "exec '$vql' pick -z -n 1000000 >out")
read -r output_ms output_cpu < <(best lines sh -c "exec '$vql' pick -n 1000000 -o out")
printf 'pick -n 1000000 >out:    %6d %6d\n' "$plain_ms" "$plain_cpu"
printf 'pick -z -n 1000000 >out: %6d %6d\n' "$zero_ms" "$zero_cpu"
printf 'pick -n 1000000 -o out:  %6d %6d\n' "$output_ms" "$output_cpu"
ratio "time: -z / without" "$zero_ms" "$plain_ms" "at most 1"
ratio "time: -o / without" "$output_ms" "$plain_ms" "at most 1"
