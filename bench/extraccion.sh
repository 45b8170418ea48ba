#!/usr/bin/env bash
# Extraction benchmark: restaura-consola restores a 1 GiB backup set of five
# volumes into a temporary database, against cat copying the same volumes
# into a file on the same disk. The two run in turn, RONDAS times each; the
# medians of the wall times give the throughput ratio (restore over cat), and
# /usr/bin/time gives the restore's peak resident memory.
#
#   bench/extraccion.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR holds restaura-consola (default: build/ of this tree). WORK_DIR
# (default: a new folder under $TMPDIR) receives the set, a private
# Restaura.ini and product folder, and the data directory; it is removed at
# the end unless CONSERVA=1. No database server is started: the product
# record names a closed port, so each restore extracts the whole set, runs
# its sales step, and stops at the structure verification (its "retry?"
# question gets No). What is timed is therefore the extraction itself; the
# 600 ms pause that follows only a company restored to the end is not in it.
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
. "$raiz/bench/comun.sh"
build="${1:-$raiz/build}"
trabajo="${2:-$(mktemp -d "${TMPDIR:-/tmp}/extraccion.XXXXXX")}"
RONDAS="${RONDAS:-5}"
TOTAL="${TOTAL:-1073741824}"   # bytes of the data stream
VOLUMENES=5

consola="$build/restaura-consola"
[ -x "$consola" ] || { echo "no está $consola: compile primero (scripts/compila.sh)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "hace falta /usr/bin/time (paquete time)" >&2; exit 2; }

limpia() { [ "${CONSERVA:-0}" = 1 ] || rm -rf "$trabajo"; }
trap limpia EXIT

set_="$trabajo/respaldo"
prog="$trabajo/programa"
datos="$trabajo/datos"
producto="$trabajo/producto"
mkdir -p "$set_" "$prog" "$datos/actual" "$producto" "$trabajo/fuentes" "$trabajo/cat"

# --- the private installation -------------------------------------------
# The driver registered in a folder of this run, as the tests do: nothing
# registered system-wide is needed.
"$raiz/scripts/odbc.sh" carpeta "$trabajo/odbc"
export ODBCSYSINI="$trabajo/odbc"
cp "$consola" "$prog/"
printf '[Configuración]\nURL de los datos del sistema=%s\nRuta de Ondaro Rededed=%s\n' "$datos" "$producto" \
  >"$prog/Restaura.ini"
printf '[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=1\r\n' >"$producto/Registro.ini"
printf '[Particulares]\r\nUltima empresa=actual\r\n' >"$producto/Ondaro.ini"

# --- the backup set ------------------------------------------------------
# A few large tables, small sales tables (those the restore replaces by the
# current ones) and a report file.
ventas=(tickets ticketsdetalle ticketscomprobacion tckpendientes devolucionpdv devolucionpdvdet)
grandes=$(( (TOTAL - 6 * 3 * 4096 - 65536) ))
declare -a nombres largos
agrega() { nombres+=("$1"); largos+=("$2"); head -c "$2" /dev/urandom >"$trabajo/fuentes/$1"; }
agrega movimientos.myd $(( grandes / 2 ))
agrega clientes.myd $(( grandes / 4 ))
agrega productos.myd $(( grandes - grandes / 2 - grandes / 4 - 8192 ))
agrega movimientos.myi 8192
for t in "${ventas[@]}"; do
  for e in myd frm myi; do agrega "$t.$e" 4096; done
  printf 'actual %s\n' "$t" >"$datos/actual/$t.MYD"
  printf 'actual %s\n' "$t" >"$datos/actual/$t.frm"
done
agrega AUXILIAR.MDB 65536
suma=0
for l in "${largos[@]}"; do suma=$(( suma + l )); done

base=abr2313E1
: >"$set_/abr2313G.CAT"
catalogo="$set_/$base.cat"
: >"$catalogo"
for i in "${!nombres[@]}"; do printf '"%s",%d\r\n' "${nombres[$i]}" "${largos[$i]}" >>"$catalogo"; done
# Volume 1 begins with the 80-byte header; the stream is cut into five
# volumes of (almost) equal length.
porVolumen=$(( (suma + 80 + VOLUMENES - 1) / VOLUMENES ))
(
  printf '%-10s%-70s' RESPALDO01 'EMPRESA DE PRUEBA DE RENDIMIENTO'
  for n in "${nombres[@]}"; do cat "$trabajo/fuentes/$n"; done
) | split -b "$porVolumen" -d -a 3 --numeric-suffixes=1 - "$set_/$base."
rm -rf "$trabajo/fuentes"
volumenes=("$set_/$base".0*)
[ "${#volumenes[@]}" -eq "$VOLUMENES" ] || { echo "se esperaban $VOLUMENES volúmenes" >&2; exit 1; }
echo "Respaldo: $suma bytes de datos en ${#volumenes[@]} volúmenes ($(du -sh "$set_" | cut -f1))"

# --- the runs --------------------------------------------------------------
restaura() {
  /usr/bin/time -f '%e %M' -o "$trabajo/tiempo" \
    "$prog/restaura-consola" --ruta "$set_" --respaldo abr2313G.CAT --modo todo --si \
    >"$trabajo/salida.txt" 2>&1 </dev/null || true   # ends with 1 at the verification
  # time writes "Command exited with non-zero status 1" before its figures
  read -r seg kb < <(tail -n 1 "$trabajo/tiempo")
  { grep -q 'Porcentaje restaurado: 100%' "$trabajo/salida.txt" &&
    grep -q 'No hay conexión con el servidor' "$trabajo/salida.txt"; } || { cat "$trabajo/salida.txt" >&2; exit 1; }
  echo "$seg $kb"
}
copia() {
  /usr/bin/time -f '%e %M' -o "$trabajo/tiempo" sh -c 'cat "$@" >"$0"' "$trabajo/cat/flujo" "${volumenes[@]}"
  read -r seg kb <"$trabajo/tiempo"
  echo "$seg $kb"
}

restaura >/dev/null; copia >/dev/null   # warm-up: the set in the page cache
: >"$trabajo/t_restaura"; : >"$trabajo/t_cat"; : >"$trabajo/m_restaura"
for r in $(seq "$RONDAS"); do
  read -r s kb < <(restaura); echo "$s" >>"$trabajo/t_restaura"; echo "$kb" >>"$trabajo/m_restaura"
  read -r s kb < <(copia); echo "$s" >>"$trabajo/t_cat"
  sync
done

# The restored files are the set's files, byte for byte.
t="$datos/temporalita1"
cmp -s <(cat "$t/movimientos.MYD" "$t/clientes.MYD") <(head -c $(( grandes / 2 + grandes / 4 )) <(tail -c +81 "${volumenes[0]}"; cat "${volumenes[@]:1}")) \
  || { echo "¡los archivos restaurados no son los del respaldo!" >&2; exit 1; }

tr=$(mediana <"$trabajo/t_restaura")
tc=$(mediana <"$trabajo/t_cat")
pico=$(sort -n "$trabajo/m_restaura" | tail -1)
awk -v tr="$tr" -v tc="$tc" -v b="$suma" -v pico="$pico" -v n="$RONDAS" 'BEGIN {
  printf "Rondas: %d (mediana del tiempo de reloj)\n", n
  printf "restaura-consola: %.2f s  %.0f MB/s\n", tr, b / tr / 1e6
  printf "cat:              %.2f s  %.0f MB/s\n", tc, b / tc / 1e6
  printf "Proporción de rendimiento (restaura / cat): %.2f\n", tc / tr
  printf "Memoria residente máxima de restaura-consola: %.1f MB\n", pico / 1024
}'
