#!/usr/bin/env bash
# Installs what is missing, builds dominod and starts a local server on
# 127.0.0.1:4200 (web API) and 4201 (game) with the data folder
# build/serve-data, guests allowed to play. Arguments go to dominod (try
# --help); later ones win, e.g. scripts/serve.sh --port 0 --ws-port 0.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset dev >/dev/null
cmake --build --preset dev --target dominod
mkdir -p build/serve-data
exec build/dev/apps/dominod --data-dir build/serve-data --guests-play "$@"
