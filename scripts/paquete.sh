#!/usr/bin/env bash
# Builds the Debian package in a build folder of its own (build-paquete/, or
# the folder given), never in the one the tests use: without the test seams,
# with Debian's hardening flags (dpkg-buildflags, all of them on). Prints the
# package's path.
#   paquete.sh [BUILD_DIR]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$raiz/build-paquete}"
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# From the source folder, so that the flags map its paths in the debug data.
banderas() { (cd "$raiz" && dpkg-buildflags --get "$1"); }
"$raiz/scripts/compila.sh" "$dir" -DRESTAURA_COSTURAS_DE_PRUEBA=OFF \
  "-DCMAKE_CXX_FLAGS=$(banderas CPPFLAGS) $(banderas CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(banderas LDFLAGS)" >&2
rm -f "$dir"/restaura_*.deb
cmake --build "$dir" --target package >&2
paquetes=("$dir"/restaura_*.deb)
[ "${#paquetes[@]}" -eq 1 ] && [ -f "${paquetes[0]}" ] || { echo "paquete.sh: no se generó el paquete en $dir" >&2; exit 1; }
echo "${paquetes[0]}"
