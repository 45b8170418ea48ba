#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as $1). Further
# arguments are CMake options (-DNAME=VALUE), applied to an existing build
# folder too.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$raiz/build}"
opciones=("${@:2}")
# Several build folders of one tree share compiled objects through ccache.
export CCACHE_BASEDIR="$raiz" CCACHE_NOHASHDIR=true
generador=()
command -v ninja >/dev/null && generador=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$raiz" -B "$dir" "${generador[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opciones[@]}" >/dev/null
elif [ "${#opciones[@]}" -gt 0 ]; then
  cmake -S "$raiz" -B "$dir" "${opciones[@]}" >/dev/null
fi
cmake --build "$dir" -j"$(nproc)"
