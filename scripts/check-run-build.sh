#!/usr/bin/env bash
# Builds the program folder as `scripts/run.sh` does (only the target it
# names) in a fresh build folder, then checks that the folder holds
# everything: a part that only a build of every target makes is found here.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
# Fresh, but inside the project beside build/: the compiler cache takes paths
# below the project relative to the build folder, so a folder one level down
# compiles to the same commands as build/ and is served what the plain build
# compiled. A folder elsewhere (a temporary one in /tmp) names its generated
# headers by absolute paths and misses the cache for every file.
build="$here/build-run"
rm -rf "$build"
trap 'rm -rf "$build"' EXIT
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
bash "$here/scripts/build-program-folder.sh" "$build"
bash "$here/scripts/check-program-folder.sh" "$build/bin"
