#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test with ctest.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
"$raiz/scripts/instala.sh"
"$raiz/scripts/compila.sh" "$raiz/build"
cd "$raiz/build"
ctest --output-on-failure -j"$(nproc)" "$@"
