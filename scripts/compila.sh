#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $1).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$raiz/build}"
# Several build folders of one tree share compiled objects through ccache.
export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=true
generador=()
command -v ninja >/dev/null && generador=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$raiz" -B "$dir" "${generador[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$dir" -j"$(nproc)"
