#!/usr/bin/env bash
# Check benchmark: restaura-consola --comprueba reads a 1 GiB backup set of
# five volumes to its end, against the restore's extraction of the same set
# (--modo todo --si, stopped at the structure verification since no server
# listens). The set, the private Restaura.ini, product folder and data
# directory are those of bench/extraccion.sh (run once, kept). The two run in
# turn, RONDAS times each; the medians of the wall times give the ratio.
#
#   bench/comprobacion.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
. "$raiz/bench/comun.sh"
build="${1:-$raiz/build}"
trabajo="${2:-$(mktemp -d "${TMPDIR:-/tmp}/comprobacion.XXXXXX")}"
RONDAS="${RONDAS:-5}"

limpia() { [ "${CONSERVA:-0}" = 1 ] || rm -rf "$trabajo"; }
trap limpia EXIT

# The driver registered in a folder of our own, so that the restore reaches
# the (closed) server port and asks whether to retry, as extraccion.sh expects.
mkdir -p "$trabajo"
"$raiz/scripts/odbc.sh" carpeta "$trabajo/odbc"
export ODBCSYSINI="$trabajo/odbc"
CONSERVA=1 RONDAS=1 "$raiz/bench/extraccion.sh" "$build" "$trabajo" >"$trabajo/extraccion.txt" ||
  { tail -c 2000 "$trabajo/extraccion.txt" >&2; exit 1; }
grep '^Respaldo:' "$trabajo/extraccion.txt"
prog="$trabajo/programa"
set_="$trabajo/respaldo"
suma=$(( $(stat -c %s "$set_"/abr2313E1.0* | paste -sd+ | bc) - 80 ))

corre() {   # corre NOMBRE OPCIONES...: prints "seconds peak_kB"
  local nombre=$1; shift
  /usr/bin/time -f '%e %M' -o "$trabajo/tiempo" "$prog/restaura-consola" --ruta "$set_" \
    --respaldo abr2313G.CAT "$@" >"$trabajo/salida_$nombre.txt" 2>&1 </dev/null || true
  tail -n 1 "$trabajo/tiempo"
}
comprueba() {
  corre comprueba --comprueba
  grep -q '^Se puede restaurar: 1 empresa' "$trabajo/salida_comprueba.txt" ||
    { cat "$trabajo/salida_comprueba.txt" >&2; exit 1; }
}
restaura() {
  corre restaura --modo todo --si
  grep -q 'Porcentaje restaurado: 100%' "$trabajo/salida_restaura.txt" ||
    { tail -c 2000 "$trabajo/salida_restaura.txt" >&2; exit 1; }
}

comprueba >/dev/null   # warm-up: the set in the page cache
: >"$trabajo/t_comprueba"; : >"$trabajo/t_restaura"; : >"$trabajo/m_comprueba"
for r in $(seq "$RONDAS"); do
  read -r s kb < <(comprueba); echo "$s" >>"$trabajo/t_comprueba"; echo "$kb" >>"$trabajo/m_comprueba"
  read -r s kb < <(restaura); echo "$s" >>"$trabajo/t_restaura"
  sync
done

tc=$(mediana <"$trabajo/t_comprueba")
tr=$(mediana <"$trabajo/t_restaura")
pico=$(sort -n "$trabajo/m_comprueba" | tail -1)
awk -v tc="$tc" -v tr="$tr" -v b="$suma" -v pico="$pico" -v n="$RONDAS" 'BEGIN {
  printf "Rondas: %d (mediana del tiempo de reloj)\n", n
  printf "restaura-consola --comprueba: %.2f s  %.0f MB/s\n", tc, b / tc / 1e6
  printf "extracción de la restauración: %.2f s  %.0f MB/s\n", tr, b / tr / 1e6
  printf "Proporción de rendimiento (comprobación / extracción): %.2f\n", tr / tc
  printf "Memoria residente máxima de la comprobación: %.1f MB\n", pico / 1024
}'
