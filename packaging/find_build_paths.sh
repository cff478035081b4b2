#!/usr/bin/env bash
# Whether packaged files hold a path of the machine that built them.
#   find_build_paths.sh FILE_OR_FOLDER PATH...
# Looks through FILE_OR_FOLDER (a folder with everything below it) for the first 8 bytes of
# each PATH: an optimizing compiler may store a string that begins with a path as 8- and
# 16-byte immediates, so the whole path need not be there in one piece, but its first piece
# always is. Later pieces are not looked for: one such as "-windows" of a build folder may
# stand in the package's own names.
# Prints each piece found with the file that holds it, and exits with status 0 when there is
# one, 1 when there is none.
set -u
where=$1
shift
pieces=$(mktemp)
trap 'rm -f "$pieces"' EXIT
for path in "$@"; do
    printf '%s\n' "${path:0:8}"
done >"$pieces"
[[ -s $pieces ]] || exit 1
# The status is the last grep's: whether any line came through.
grep -raoF -f "$pieces" "$where" | sort -u | head -20 | grep .
