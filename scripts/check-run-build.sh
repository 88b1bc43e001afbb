#!/usr/bin/env bash
# Builds the program folder as `scripts/run.sh` does (only the target it
# names) in a fresh build folder, then checks that the folder holds
# everything: a part that only a build of every target makes is found here.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$(mktemp -d /tmp/quillmer-run-build.XXXXXX)"
trap 'rm -rf "$build"' EXIT
# Paths taken relative to the project: the compiler cache serves what the
# other builds compiled already.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
bash "$here/scripts/build-program-folder.sh" "$build"
bash "$here/scripts/check-program-folder.sh" "$build/bin"
