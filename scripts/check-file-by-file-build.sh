#!/usr/bin/env bash
# Builds the program's own targets (no tests, no benchmarks) file by file in
# build-files/, with warnings as errors: a file that compiles only because a
# batch-mate of the batched build included what it needs fails here.
# Unoptimised: what this build looks for is a file that does not compile on
# its own; the optimiser's warnings are the batched build's to find.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
cmake -S "$here" -B "$here/build-files" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 \
    -DCMAKE_UNITY_BUILD=OFF -DQUILLMER_WARNINGS_AS_ERRORS=ON \
    -DQUILLMER_BUILD_TESTS=OFF -DQUILLMER_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build-files"
