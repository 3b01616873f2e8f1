#!/usr/bin/env bash
# Installs what is missing, builds the client and starts it. Arguments go to
# domino (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target domino
exec build/dev/apps/domino "$@"
