#!/usr/bin/env bash
# Rebuild benchmark: a table of FILAS rows (1,000,000 by default) whose
# columns differ from the reference is copied the way the structure
# verification rebuilds it, against the server's "Insert into ... select" of
# the same rows, in one run on a private server started here (and stopped at
# the end). The program checks that the rebuilt table holds what the
# row-by-row copy gives and that the bar advanced, and times PasaCampos on a
# sample for scale.
#
#   bench/reconstruccion.sh [BUILD_DIR] [FILAS]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$raiz/build}"
filas="${2:-1000000}"
programa="$build/bench/reconstruccion"
[ -x "$programa" ] || { echo "no está $programa: compile primero (scripts/compila.sh)" >&2; exit 2; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/reconstruccion.XXXXXX")"

termina() {
  "$raiz/scripts/servidor.sh" detiene "$dir" >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap termina EXIT
"$raiz/scripts/servidor.sh" arranca "$dir" >/dev/null
ODBCSYSINI="$dir/odbc" "$programa" "$(cat "$dir/puerto")" "$filas"
