#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the window need,
# but only those that are missing, so a second run costs a dpkg query.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev rapidjson-dev libpcre2-dev libstb-dev
  libboost1.81-dev libssl-dev openssl libcurl4-openssl-dev
  libsqlite3-dev libsecret-1-dev libjemalloc-dev
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-dejavu-core
  libgl-dev libgles-dev libegl-dev
  xvfb xauth
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  # Node and npm may come from elsewhere than Debian (a NodeSource nodejs
  # carries its own npm and conflicts with Debian's): a working command is
  # enough.
  case "$p" in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  bash "$(dirname "$0")/oidc-setup.sh"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: these packages are missing and there is no sudo: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: done"

# The sign-in tests' identity provider (npm), into build/oidc.
bash "$(dirname "$0")/oidc-setup.sh"
