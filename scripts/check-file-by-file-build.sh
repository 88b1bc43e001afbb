#!/usr/bin/env bash
# Compiles the program's own targets (no tests, no benchmarks) file by file in
# build-files/, with warnings as errors: a file that compiles only because a
# batch-mate of the batched build included what it needs fails here.
# Each file is compiled as its target compiles it, but only checked
# (-fsyntax-only): the objects, the links and the optimiser's warnings are the
# batched build's; what this check looks for is a file that does not compile
# on its own.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
build="$here/build-files"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 \
    -DCMAKE_UNITY_BUILD=OFF -DQUILLMER_WARNINGS_AS_ERRORS=ON \
    -DQUILLMER_BUILD_TESTS=OFF -DQUILLMER_BUILD_BENCH=OFF >/dev/null
cd "$build"

# What the compiles read that the build makes: every target's Qt files (moc,
# uic: its autogen step) and the sources generated into the build folder (rcc,
# the embedded schema). Each is made by its own command alone: asked of the
# build, they would wait for every library their target links with, and so
# compile and link everything first.
generated_sources()
{
    python3 -c '
import json, os
build = os.getcwd() + "/"
for entry in json.load(open("compile_commands.json")):
    if entry["file"].startswith(build) and "_autogen/" not in entry["file"]:
        print(os.path.relpath(entry["file"], build))'
}
# The generated sources first: a Qt step checks that every source of its
# target exists, the generated ones too.
run_each()
{
    while read -r output; do
        ninja -t commands -s "$output"
    done | sort -u | tr '\n' '\0' | xargs -0 -P "$(nproc)" -n 1 bash -c
}
generated_sources | run_each
ninja -t targets all | sed -n 's|^\([^/][^:]*_autogen/timestamp\): CUSTOM_COMMAND$|\1|p' | run_each

# The compile commands, each without its object file, one per line (NUL-ended).
python3 - >"$build/syntax-checks" <<'EOF'
import json, shlex, sys
for entry in json.load(open('compile_commands.json')):
    args = shlex.split(entry['command'])
    if args[0].endswith('ccache'):
        args = args[1:]
    out = args.index('-o')
    del args[out:out + 2]
    args = [a for a in args if a != '-c'] + ['-fsyntax-only']
    sys.stdout.write('cd %s && %s\0' % (shlex.quote(entry['directory']), shlex.join(args)))
EOF
echo "$(tr -cd '\0' <"$build/syntax-checks" | wc -c) files, each on its own"
# Every file is checked, whichever fail; the run fails if any did.
xargs -0 -P "$(nproc)" -n 1 bash -c <"$build/syntax-checks"
