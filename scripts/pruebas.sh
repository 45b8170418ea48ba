#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test with ctest.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
"$raiz/scripts/instala.sh"
"$raiz/scripts/capas.sh"
# The tests program failures through the test seams, built only on request.
"$raiz/scripts/compila.sh" "$raiz/build" -DRESTAURA_COSTURAS_DE_PRUEBA=ON
# The Debian package is built from a build of its own, without the test
# seams; its test (Paquete.Debian) checks that build's package.
"$raiz/scripts/paquete.sh" "$raiz/build-paquete" >/dev/null
cd "$raiz/build"
# The tests register the ODBC driver in folders of their own; an empty
# system registration makes sure none of them leans on one made by the demo
# or by an installation.
odbc_vacio="$(mktemp -d)"
trap 'rm -rf "$odbc_vacio"' EXIT
ODBCSYSINI="$odbc_vacio" ctest --output-on-failure -j"$(nproc)" "$@"
