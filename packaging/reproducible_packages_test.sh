#!/usr/bin/env bash
# The same commit gives the same packages: clones the sources' last commit twice, into
# folders of different names and depths, runs `./dev package` in each (without
# SOURCE_DATE_EPOCH, in different time zones and with different umasks) and compares the
# two .deb packages, the zip and SHA256SUMS byte for byte.
#   reproducible_packages_test.sh SOURCE_DIR
# Exits 77 when SOURCE_DIR is not a git clone.
set -uo pipefail
source=$(realpath "$1")

if ! git -C "$source" rev-parse --verify -q HEAD >/dev/null; then
    echo "$source is not a git clone with a commit"
    exit 77
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

first=$scratch/a/vql
second=$scratch/somewhere/much/deeper/another-name
mkdir -p "$(dirname "$first")" "$(dirname "$second")"

# package CLONE TZ UMASK: clones and builds the packages; the build's output goes to
# CLONE.log, of which at most 10 MB is kept.
package() {
    local clone=$1 zone=$2 mask=$3
    git clone -q --no-hardlinks "$source" "$clone" || return 1
    (cd "$clone" && umask "$mask" && unset SOURCE_DATE_EPOCH &&
        TZ=$zone timeout 1500 ./dev package </dev/null 2>&1 | head -c 10000000 >"$clone.log")
    local status=${PIPESTATUS[0]}
    if ((status != 0)); then
        echo "FAIL ./dev package in $clone: status $status; its last lines:"
        tail -n 30 "$clone.log"
        return 1
    fi
}

package "$first" UTC 022 || exit 1
package "$second" Pacific/Chatham 002 || exit 1

for file in SHA256SUMS $(cut -d' ' -f3 "$first/build-package/SHA256SUMS"); do
    if [[ ! -f $first/build-package/$file || ! -f $second/build-package/$file ]]; then
        fail "$file is missing from a build"
    elif ! cmp "$first/build-package/$file" "$second/build-package/$file"; then
        fail "$file differs between the two builds; they said:"
        grep -h SOURCE_DATE_EPOCH "$first.log" "$second.log"
    fi
done
[[ -s $first/build-package/SHA256SUMS ]] || fail "SHA256SUMS is empty"
# Both Debian packages and the zip, by the names users are told to fetch.
version=$(sed -n 's/^project(vql VERSION \([^ ]*\) .*/\1/p' "$source/CMakeLists.txt")
for pattern in "vql_${version}_*.deb" "vql-music_${version}_*.deb" "vql-$version-windows-x86_64.zip"; do
    found=0
    while read -r _ name; do
        # shellcheck disable=SC2053 # the pattern is a glob
        [[ $name == $pattern ]] && found=1
    done <"$first/build-package/SHA256SUMS"
    ((found)) || fail "SHA256SUMS lists no $pattern"
done
(cd "$first/build-package" && sha256sum --quiet -c SHA256SUMS) || fail "sha256sum -c SHA256SUMS"

# The summary is what ./dev package ends on: the packages and their checksums.
files=$(wc -l <"$first/build-package/SHA256SUMS")
tail -n $((files + 1)) "$first.log" | sed 's|^build-package/||' >"$scratch/summary"
printf '%s\n' $(cut -d' ' -f3 "$first/build-package/SHA256SUMS") SHA256SUMS |
    cmp -s - "$scratch/summary" || fail "./dev package ends on: $(tail -n 4 "$first.log")"

echo "$failures failed"
((failures == 0))
