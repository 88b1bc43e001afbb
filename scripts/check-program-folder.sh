#!/usr/bin/env bash
# Checks that a built program folder holds everything the program needs to
# start and to do all its commands (README "The program folder").
#   bash scripts/check-program-folder.sh DIR
set -euo pipefail
dir="${1:?usage: $0 PROGRAM_FOLDER}"

missing=0
require() {
    local kind="$1" name="$2"
    if ! [ "$kind" "$dir/$name" ]; then
        echo "program folder $dir: $name is missing" >&2
        missing=1
    fi
}
# The program and its helper library.
require -x Quillmer
require -f libOstrakon.so
# The stand-ins of the outside libraries and programs.
for library in libKvSkin.so libRaskell.so libMirabond.so libPondrake.so libHollorin.so; do
    require -f "$library"
done
for program in Saldrin Corvello Velcrist Tarlisk Membrel Gostrel Lumvex Fennick; do
    require -x "$program"
done
# The shipped files: the skins, the home picture and the operator's guide.
for file in SoftCrystal.ssk XPCorona.ssk Minimized.ssk bg/KvHome1.bmp QrHelp.html; do
    require -s "$file"
done
[ "$missing" -eq 0 ] || exit 1
echo "program folder $dir: complete"
