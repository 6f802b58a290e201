#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and nothing when all are present.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libcurl4-openssl-dev # headers only: libcurl itself is loaded at run time
  libmd-dev
  nlohmann-json3-dev
  libgtest-dev libgmock-dev
  python3 openssl
  zsh fish bash-completion # the completion scripts are tested in real shells
  clang libclang-rt-14-dev # libFuzzer targets
  clang-format clang-tidy # make check
  man-db dpkg-dev # man page check and the Debian package
)

# oauth2-mock-server: tokens and keys for the signature checks' tests made
# by code nobody on the project wrote. It lives in the tree, out of git; the
# tests install it themselves when this could not, and skip without npm.
peers="$(dirname "$0")/../tests/e2e/.peers"
if command -v npm >/dev/null && [ ! -d "$peers/node_modules/oauth2-mock-server" ]; then
  npm install --prefix "$peers" --no-audit --no-fund --silent oauth2-mock-server@8 ||
    echo "Could not install oauth2-mock-server with npm" >&2
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run 'make deps' as root, or install them with apt-get." >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
