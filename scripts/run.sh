#!/usr/bin/env bash
# Installs what is missing, builds Quillmer and starts it from its program folder
# (build/bin). The first start creates a fresh database there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/setup.sh"
bash "$here/scripts/build-program-folder.sh" "$here/build"
exec "$here/build/bin/Quillmer" "$@"
