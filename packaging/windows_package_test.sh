#!/usr/bin/env bash
# The Windows zip as a user receives it, under wine.
#   windows_package_test.sh BUILD_DIR SOURCE_DIR VERSION MODE
# Makes the zip from BUILD_DIR with CPack and unzips it into a folder whose name has a space,
# an apostrophe and a letter outside ASCII. Then
# MODE contents: checks what it holds (vql.exe, the bundled song, README.txt and LICENSE.txt
#                with Windows line ends, no path of the build machine) and that its vql.exe,
#                started from another folder, runs the dialogue;
# MODE sound:    its vql.exe, started from another folder without a song, is heard playing
#                the song beside it, through a PulseAudio server of the test's own;
# MODE hardening: its vql.exe has ASLR with high entropy and DEP in its PE header and imports
#                only DLLs every Windows has (no libssp DLL), and the build's vql.exe has the
#                stack protector linked in. VQL_OBJDUMP and VQL_NM name the cross binutils'
#                objdump and nm; wine is not used.
# wine and its environment (WINEPREFIX and the like; for sound, DLL overrides that leave
# winepulse.drv and winegstreamer on) come from the caller.
set -uo pipefail
build=$(realpath "$1") source=$(realpath "$2") version=$3 mode=$4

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

folder="$scratch/Jörg's downloads"
mkdir "$folder" "$scratch/elsewhere"
timeout 60 unzip -q "$zip" -d "$folder" || fail "unzip"
unpacked=$folder/$name

if [[ $mode == sound ]]; then
    source "$source/testing/pulse_audio_fixture.sh"
    trap 'pulse_audio_stop; rm -rf "$scratch"' EXIT
    pulse_audio_start 60 || exit 1
    mkfifo "$scratch/input"
    (cd "$scratch/elsewhere" && exec timeout -s KILL 60 wine "$unpacked/vql.exe" \
        < <(exec cat "$scratch/input") > >(exec head -c 1000000 >"$scratch/stdout") \
        2> >(exec head -c 100000 >"$scratch/stderr")) &
    vql=$!
    exec {typing}>"$scratch/input"
    pulse_audio_wait_for_sound 20 ||
        fail "no song within 20 s: $(audible_stretches "$PULSE_AUDIO_RECORDING")"
    printf '9\n' >&"$typing"
    exec {typing}>&-
    status=0
    wait "$vql" || status=$?
    ((status == 0)) || fail "status $status"
    echo "$failures failed"
    ((failures == 0))
    exit
fi

if [[ $mode == hardening ]]; then
    header=$("$VQL_OBJDUMP" -p "$unpacked/vql.exe") || fail "objdump cannot read vql.exe"
    characteristics=$(awk '$1 == "DllCharacteristics" { print $2 }' <<<"$header")
    for flag in HIGH_ENTROPY_VA:0x20 DYNAMIC_BASE:0x40 NX_COMPAT:0x100; do
        ((0x${characteristics:-0} & ${flag#*:})) ||
            fail "vql.exe lacks ${flag%:*} (DllCharacteristics ${characteristics:-none})"
    done
    imports=$(awk '/DLL Name:/ { print tolower($3) }' <<<"$header")
    grep -qx kernel32.dll <<<"$imports" || fail "no imports found in: $header"
    for dll in $imports; do
        case $dll in
            kernel32.dll | advapi32.dll | msvcrt.dll | user32.dll | winmm.dll) ;;
            *) fail "vql.exe imports $dll, which not every Windows has" ;;
        esac
    done
    # The zip's copy is stripped; the build's has the symbols of what was linked in.
    symbols=$("$VQL_NM" "$build/vql.exe") || fail "nm cannot read the build's vql.exe"
    grep -q ' T __stack_chk_fail$' <<<"$symbols" || fail "no stack protector in vql.exe"
    grep -q ' __stack_chk_guard$' <<<"$symbols" || fail "no stack protector's guard in vql.exe"
    echo "$failures failed"
    ((failures == 0))
    exit
fi

# Exactly these files, in one folder named as the zip.
listed=$(unzip -Z1 "$zip" | grep -v '/$' | sort | tr '\n' ' ')
wanted="$name/LICENSE.txt $name/README.txt $name/Song.mp3 $name/vql.exe "
[[ $listed == "$wanted" ]] || fail "the zip holds: $listed; wanted: $wanted"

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
if found=$("$source/packaging/find_build_paths.sh" "$unpacked" "$source" "$build"); then
    fail "the zip holds pieces of the build machine's paths: $found"
fi

# Started from another folder, by its full path, the unzipped vql.exe runs its dialogue.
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
