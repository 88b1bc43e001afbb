#!/usr/bin/env bash
# Compiles the program's own targets (no tests, no benchmarks) file by file in
# build-files/, with warnings as errors: a file that compiles only because a
# batch-mate of the batched build included what it needs fails here.
# Each file is compiled as its target compiles it, but only checked
# (-fsyntax-only): the objects, the links and the optimiser's warnings are the
# batched build's; what this check looks for is a file that does not compile
# on its own. Qt's generated files (moc, uic, rcc) and the project's own are
# made by the build first.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=true
build="$here/build-files"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O0 -DCMAKE_C_FLAGS_RELWITHDEBINFO=-O0 \
    -DCMAKE_UNITY_BUILD=OFF -DQUILLMER_WARNINGS_AS_ERRORS=ON \
    -DQUILLMER_BUILD_TESTS=OFF -DQUILLMER_BUILD_BENCH=OFF >/dev/null

# What the compiles read that the build makes: every target's generated
# files, and the sources generated into the build folder.
cd "$build"
mapfile -t generated < <(
    ninja -t targets all | sed -n 's/^\([A-Za-z0-9_]*_autogen\): phony$/\1/p'
    python3 - <<'EOF'
import json, os
build = os.getcwd() + '/'
for entry in json.load(open('compile_commands.json')):
    if entry['file'].startswith(build):
        print(os.path.relpath(entry['file'], build))
EOF
)
ninja "${generated[@]}" >/dev/null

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
