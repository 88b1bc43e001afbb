#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test offscreen.
#   bash scripts/test.sh               the normal build (the stand-alone
#                                      edition), in build/
#   bash scripts/test.sh --network     the network edition, in build-net/,
#                                      against a throw-away PostgreSQL cluster
#                                      (scripts/pg-cluster.sh) that is started
#                                      for the run and always stopped again
#   bash scripts/test.sh --sanitizers  the same with AddressSanitizer and
#                                      UndefinedBehaviorSanitizer, in build-asan/;
#                                      any sanitizer report fails its test
#   bash scripts/test.sh --x11         the normal build's widget tests (label
#                                      "gui"), each on an X server of its own
#                                      (Xvfb) instead of offscreen: real focus,
#                                      activation and lock keys; the other
#                                      tests would run as the plain run ran them
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"

# The two editions' builds differ in one file: with paths taken relative to
# the project, ccache gives build-net/ what build/ compiled already.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true

build="$here/build"
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
only=()
case "${1:-}" in
"")
    ;;
--x11)
    # Each widget test program starts its own Xvfb and switches itself to it
    # (tests/support/KvTestDisplay.cpp); the rest stay offscreen.
    export QUILLMER_TEST_X11=1
    only=(-L gui)
    ;;
--network)
    build="$here/build-net"
    # The tests' own code optimised here, unlike elsewhere: the product's
    # inline and template functions a test uses run from the test's copy.
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMER_EDITION=NETWORK -DQUILLMER_TEST_CODE_OPTIMISATION=-O1)
    ;;
--sanitizers)
    build="$here/build-asan"
    # Unoptimised, with line tables only: the instrumented build compiles in
    # half the time it takes at -O1 (its tests ran no slower on two cores), and
    # reports still name files and lines.
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -g1 -DNDEBUG"
             -DQUILLMER_SANITIZE=ON -DQUILLMER_BUILD_BENCH=OFF
             # A process per test program, not per case: an instrumented
             # process costs a quarter of a second to start and end.
             -DQUILLMER_TESTS_WHOLE_PROGRAMS=ON)
    # Also in force while the build lists the tests of each test program.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
    ;;
*)
    echo "usage: $0 [--network | --sanitizers | --x11]" >&2
    exit 2
    ;;
esac

cmake -S "$here" -B "$build" -G Ninja "${options[@]}" -DQUILLMER_BUILD_TESTS=ON >/dev/null
cmake --build "$build"
bash "$here/scripts/check-program-folder.sh" "$build/bin"

if [ "${1:-}" = "--network" ]; then
    # The server of the tests labelled "network"; stopped on every way out.
    cluster="$(mktemp -d /tmp/quillmer-pg.XXXXXX)"
    trap 'bash "$here/scripts/pg-cluster.sh" stop "$cluster"' EXIT
    # Started from a folder only its owner may enter (as root's home is): the
    # server's programs run as postgres and must not care where they were
    # started from. Whatever they say on the error stream fails the run.
    private="$(mktemp -d)"
    chmod 700 "$private"
    if ! (cd "$private" && bash "$here/scripts/pg-cluster.sh" start "$cluster" >/dev/null 2>"$private/said") ||
        [ -s "$private/said" ]; then
        cat "$private/said" >&2
        exit 1
    fi
    rm -rf "$private"
    QUILLMER_TEST_PG="$(cat "$cluster/conninfo")"
    export QUILLMER_TEST_PG
fi

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 600 ${only[@]+"${only[@]}"}
