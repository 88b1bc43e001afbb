#!/usr/bin/env bash
# Builds the network edition exactly as the README tells an administrator to
# (the commands of its section "A counter of the network edition", tests off),
# then checks the program folder it made. The commands run in a copy of the
# project, so the build-net/ of `scripts/test.sh --network` stays as it is.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

# The first sh block of the section, its comments dropped.
commands="$(awk '
    /^## A counter of the network edition/ { section = 1; next }
    section && /^## / { exit }
    section && /^```sh/ { block = 1; next }
    block && /^```/ { exit }
    block { sub(/[[:space:]]+#.*$/, ""); if (length($0)) print }
' "$here/README.md")"
if [ -z "$commands" ]; then
    echo "README.md: no build commands in \"A counter of the network edition\"" >&2
    exit 1
fi

copy="$(mktemp -d /tmp/quillmer-readme-build.XXXXXX)"
trap 'rm -rf "$copy"' EXIT
# The project's files as they are now (changes not yet committed included),
# without the build folders.
(cd "$here" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 -I{} sh -c '[ -e "$1" ] && cp --parents -P "$1" "$2" || true' sh {} "$copy")

# Paths taken relative to the copy: the compiler cache serves what the other
# builds compiled already.
export CCACHE_BASEDIR="$copy" CCACHE_NOHASHDIR=true
cd "$copy"
while IFS= read -r command; do
    echo "== $command"
    bash -c "$command"
done <<<"$commands"
bash "$here/scripts/check-program-folder.sh" "$copy/build-net/bin"
