#!/usr/bin/env bash
# Runs tests of vql_tests.exe that need a console. Wine makes a console only when it runs in a
# terminal, so script(1) gives it one; what wine draws there is thrown away, and the tests'
# own report (at most a megabyte or two) is printed.
#   wine_console.sh VQL_TESTS_EXE GTEST_FILTER
# wine and its environment (WINEPREFIX and the like) come from the caller.
set -uo pipefail
tests=$(realpath "$1") filter=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
timeout -s KILL 240 script -qec \
    "ulimit -f 2000; exec wine '$tests' --gtest_filter='$filter' >'$scratch/report' 2>&1" \
    /dev/null </dev/null >/dev/null 2>&1 || status=$?
tr -d '\r' <"$scratch/report"
grep -q '^\[  PASSED  \] [1-9]' "$scratch/report" || status=${status/#0/1}
exit "$status"
