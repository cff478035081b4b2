#!/usr/bin/env bash
# The Windows zip as a user receives it, under wine.
#   windows_package_test.sh BUILD_DIR SOURCE_DIR VERSION
# Makes the zip from BUILD_DIR with CPack, checks what it holds (vql.exe, the bundled song,
# README.txt and LICENSE.txt with Windows line ends, no path of the build machine), unzips it
# into a folder whose name has a space and starts that vql.exe from another folder.
# wine and its environment (WINEPREFIX and the like) come from the caller.
set -uo pipefail
build=$(realpath "$1") source=$(realpath "$2") version=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}

name=vql-$version-windows-x86_64
if ! timeout 300 cpack -G ZIP --config "$build/CPackConfig.cmake" -B "$scratch/out" \
    >"$scratch/log" 2>&1; then
    echo "FAIL cpack:"
    head -c 4000 "$scratch/log"
    exit 1
fi
zip=$scratch/out/$name.zip
[[ -f $zip ]] || { echo "FAIL no $name.zip; made: $(ls "$scratch/out")"; exit 1; }

# Exactly these files, in one folder named as the zip.
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')
wanted="$name/LICENSE.txt $name/README.txt $name/Song.mp3 $name/vql.exe "
[[ $listed == "$wanted" ]] || fail "the zip holds: $listed; wanted: $wanted"

folder="$scratch/unzipped here"
mkdir "$folder"
timeout 60 unzip -q "$zip" -d "$folder" || fail "unzip"
unpacked=$folder/$name

cmp -s "$unpacked/Song.mp3" "$source/assets/Song.mp3" || fail "Song.mp3 is not the bundled song"
for text in README.txt LICENSE.txt; do
    # Every line, the last one too, ends with \r\n, and there is no other \r.
    if grep -qv $'\r$' "$unpacked/$text" || [[ $(tail -c 2 "$unpacked/$text" | od -An -c) != *'\r  \n' ]] ||
        [[ $(tr -cd '\r' <"$unpacked/$text" | wc -c) != $(wc -l <"$unpacked/$text") ]]; then
        fail "$text does not have Windows line ends throughout"
    fi
done
cmp -s <(sed 's/$/\r/' "$source/LICENSE") "$unpacked/LICENSE.txt" || fail "LICENSE.txt is not LICENSE"
grep -q "MIT" "$unpacked/LICENSE.txt" || fail "LICENSE.txt names no licence"
grep -qF "VQL $version for Windows" "$unpacked/README.txt" || fail "README.txt names no version"
for path in "$source" "$build"; do
    # Counted rather than -q, so that the whole file is read.
    if [[ $(grep -acF "$path" "$unpacked/vql.exe") != 0 ]]; then
        fail "vql.exe holds the build machine's path $path"
    fi
done

# Started from another folder, by its full path, the unzipped vql.exe runs its dialogue.
mkdir "$scratch/elsewhere"
status=0
(cd "$scratch/elsewhere" && ulimit -f 1024 &&
    exec timeout 60 wine "$unpacked/vql.exe" <"$source/shell/testdata/start_and_exit.in") \
    >"$scratch/stdout" 2>"$scratch/stderr" || status=$?
if ((status != 0)) || [[ -s $scratch/stderr ]] ||
    ! cmp -s "$scratch/stdout" "$source/shell/testdata/start_and_exit.out"; then
    fail "the unzipped vql.exe from another folder: status $status, standard error:"
    head -c 2000 "$scratch/stderr"
fi

echo "$failures failed"
((failures == 0))
