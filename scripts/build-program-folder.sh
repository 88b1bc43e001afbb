#!/usr/bin/env bash
# Builds the program folder as `scripts/run.sh` does: the target
# `program_folder` and nothing else, in BUILD (default build/), whose bin/ is
# then the program folder.
#   bash scripts/build-program-folder.sh [BUILD]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target program_folder
