#!/usr/bin/env bash
# The one-shot commands against the programs a script would use otherwise, on the same
# machine, with the goals:
#   - `vql pick` of one line out of 10,000,000 from standard input: faster than `shuf -n 1`,
#     with a peak memory that does not grow with the input; `vql pick -n 1000` likewise
#     against `shuf -n 1000`;
#   - all of them in random order (`pick -n 10000000` against `shuf`) and as many picks with
#     --repeat (against `shuf -r -n 10000000`): faster than shuf, with a peak memory no more
#     than shuf's; and `pick -n 100` of 300 lines of 1 MiB: peak memory no more than
#     `shuf -n 100`'s;
#   - `vql table 0 100 1000 10000`: at least 12 times as fast as `shuf -r -i 0-100 -n 10000000`,
#     and through a pipe at most 1.1 times the cost of piping the same bytes with cat;
#   - what ChaCha20 costs, scalar and with vector code, and the fastest against OpenSSL's:
#     at least 0.95 of its speed;
#   - `vql state`, from exec to exit: at most 1.2 times a trivial C program's start-up
#     (median of pairs, each pair run back to back);
#   - `vql coin 1000000`: at least 5 times as fast as `shuf -r -n 1000000 -e Heads Tails`.
# Usage: bench/commands_bench.sh [path/to/vql] [runs] [pairs]
set -euo pipefail
# shellcheck source=bench/measure.sh
. "$(dirname "$0")/measure.sh"
pairs=${3:-31}

# Ten million distinct lines of nine bytes.
seq -f 'w%.0f' 10000000 19999999 >lines
: >empty


printf 'pick from 10,000,000 lines of standard input (%d KiB), best of %d runs\n' \
    "$(($(stat -c %s lines) / 1024))" "$runs"
# vql's figures against shuf's: "vql-ms vql-cpu vql-kb shuf-ms shuf-cpu shuf-kb" for
# compare INPUT "vql arguments" "shuf arguments" LABEL.
compare() {
    local input=$1 vql_args=$2 shuf_args=$3 label=$4
    read -r vql_ms vql_cpu < <(best "$input" "$vql" $vql_args)
    vql_kb=$(peak_kb "$input" "$vql" $vql_args)
    read -r shuf_ms shuf_cpu < <(best "$input" shuf $shuf_args)
    shuf_kb=$(peak_kb "$input" shuf $shuf_args)
    printf '  vql %-22s %6d ms  %6d ms CPU  %7d KiB peak\n' "$vql_args" "$vql_ms" "$vql_cpu" "$vql_kb"
    printf '  shuf %-21s %6d ms  %6d ms CPU  %7d KiB peak\n' "$shuf_args" "$shuf_ms" "$shuf_cpu" "$shuf_kb"
    awk -v v="$vql_ms" -v s="$shuf_ms" -v vc="$vql_cpu" -v sc="$shuf_cpu" -v vk="$vql_kb" \
        -v sk="$shuf_kb" -v ik="$(($(stat -c %s "$input") / 1024))" -v label="$label" 'BEGIN {
        printf "    time: vql / shuf = %.2f (CPU %.2f)  (goal: below 1)\n", v / (s > 0 ? s : 1), vc / (sc > 0 ? sc : 1)
        printf "    peak memory: vql / input = %.2f; vql / shuf = %.2f  (goal: %s)\n", vk / ik, vk / sk, label
    }'
}
for count in 1 1000; do
    compare lines "pick -n $count" "-n $count" "does not grow with the input"
done
compare lines "pick -n 10000000" "" "at most 1"
compare lines "pick -r -n 10000000" "-r -n 10000000" "at most 1"
# 300 lines of 1 MiB, and a sample of 100 of them: memory follows the sample.
long_line=$(head -c $((1 << 20)) /dev/zero | tr '\0' x)
for ((i = 0; i < 300; i++)); do printf '%s%d\n' "$long_line" "$i"; done >long_lines
printf 'pick 100 of 300 lines of 1 MiB, best of %d runs\n' "$runs"
compare long_lines "pick -n 100" "-n 100" "at most 1"
rm long_lines

printf 'table of 10,000 rows of 1,000 values 0 to 100 into /dev/null, best of %d runs\n' "$runs"
read -r table_ms _ < <(best empty "$vql" table 0 100 1000 10000)
read -r shuf_ms _ < <(best empty shuf -r -i 0-100 -n 10000000)
printf '  vql table 0 100 1000 10000:        %6d ms\n' "$table_ms"
printf '  shuf -r -i 0-100 -n 10000000:      %6d ms\n' "$shuf_ms"
awk -v v="$table_ms" -v s="$shuf_ms" 'BEGIN {
    printf "    shuf / vql = %.1f  (goal: at least 12)\n", s / (v > 0 ? v : 1)
}'
"$vql" table 0 100 1000 10000 >table
read -r piped_ms _ < <(best empty sh -c "\"$vql\" table 0 100 1000 10000 | cat")
read -r cat_ms _ < <(best table sh -c 'cat | cat')
printf '  vql table ... | cat:               %6d ms\n' "$piped_ms"
printf '  the same bytes through cat | cat:  %6d ms\n' "$cat_ms"
awk -v v="$piped_ms" -v c="$cat_ms" 'BEGIN {
    printf "    vql / cat = %.2f  (goal: at most 1.1)\n", v / (c > 0 ? c : 1)
}'
rm table

printf 'the random source (bench/chacha20_bench.cpp)\n'
# As vql is built (-O3), and against OpenSSL's own where its headers are there (libssl-dev).
openssl_flags=()
if [[ -e /usr/include/openssl/evp.h ]]; then openssl_flags=(-DVQL_BENCH_OPENSSL -lcrypto); fi
c++ -std=c++20 -O3 -I"$here/.." -o chacha20_bench "$here/chacha20_bench.cpp" \
    "$here/../random/chacha20.cpp" "$here/../console/signals.cpp" \
    "$here/../console/signals_posix.cpp" "${openssl_flags[@]}"
./chacha20_bench

printf '1,000,000 coin flips into /dev/null, best of %d runs\n' "$runs"
read -r coin_ms _ < <(best empty "$vql" coin 1000000)
read -r shuf_ms _ < <(best empty shuf -r -n 1000000 -e Heads Tails)
printf '  vql coin 1000000:                  %6d ms\n' "$coin_ms"
printf '  shuf -r -n 1000000 -e Heads Tails: %6d ms\n' "$shuf_ms"
awk -v v="$coin_ms" -v s="$shuf_ms" 'BEGIN {
    printf "    shuf / vql = %.2f  (goal: at least 5)\n", s / (v > 0 ? v : 1)
}'

# vql state against a trivial C program that prints one line, pair by pair.
printf '#include <stdio.h>\nint main(void) { puts("one line"); return 0; }\n' >trivial.c
cc -O2 -o trivial trivial.c
for ((i = 0; i < pairs + 2; i++)); do
    t=$(./startup_timer --stdin empty ./trivial)
    v=$(./startup_timer --stdin empty "$vql" state)
    # The first two pairs only warm the caches.
    ((i < 2)) || echo "$t $v"
done | awk '{ print $1, $2, $2 / $1 }' >pairs
median() { awk -v c="$1" '{ print $c }' pairs | sort -g | awk '{ x[NR] = $1 } END { print x[int((NR + 1) / 2)] }'; }
printf 'vql state from exec to exit, against a trivial C program (median of %d pairs)\n' "$pairs"
printf '  trivial %5.2f ms, vql state %5.2f ms; ratio %4.2f  (goal: at most 1.2)\n' \
    "$(awk -v t="$(median 1)" 'BEGIN { print t / 1000 }')" \
    "$(awk -v t="$(median 2)" 'BEGIN { print t / 1000 }')" "$(median 3)"
