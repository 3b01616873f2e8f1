#!/usr/bin/env bash
# Installs the test identity provider (tests/server/oidc: the npm package
# oidc-provider at the version its lock file names) into DIR, by default
# build/oidc. Does nothing when DIR already holds that install.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/oidc}"
src="$root/tests/server/oidc"
mkdir -p "$dir"
cp "$src/provider.mjs" "$dir/provider.mjs"
if [ -d "$dir/node_modules/oidc-provider" ] && cmp -s "$src/package-lock.json" "$dir/package-lock.json"; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "oidc-setup: npm is missing (scripts/setup.sh installs nodejs and npm)" >&2
  exit 1
fi
cp "$src/package.json" "$src/package-lock.json" "$dir/"
echo "oidc-setup: installing the test identity provider into $dir"
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
