#!/usr/bin/env bash
# Check benchmark: restaura-consola --comprueba reads a 1 GiB backup set of
# five volumes to its end, against the restore's extraction of the same set
# (--modo todo --si, stopped at the structure verification since no server
# listens). The set, the private Restaura.ini, product folder and data
# directory are those of bench/extraccion.sh (run once, kept). The two run in
# turn, RONDAS times each; the medians of the wall times give the ratio.
#
# Then the deeper check (--comprueba --a-fondo) against a whole restore
# (--modo todo --si) of one set of real tables: a private server started here
# writes a company of about 1 GiB (FILAS_CLIENTES and FILAS_PRODUCTOS rows),
# its files are packed into a set of five volumes, and the two run in turn,
# RONDAS_A_FONDO times each (1 by default), on that server. A_FONDO=0 leaves
# this part out.
#
#   bench/comprobacion.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
. "$raiz/bench/comun.sh"
build="${1:-$raiz/build}"
trabajo="${2:-$(mktemp -d "${TMPDIR:-/tmp}/comprobacion.XXXXXX")}"
RONDAS="${RONDAS:-5}"

limpia() {
  "$raiz/scripts/servidor.sh" detiene "$trabajo/servidor" >/dev/null 2>&1 || true
  [ "${CONSERVA:-0}" = 1 ] || rm -rf "$trabajo"
}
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

[ "${A_FONDO:-1}" = 1 ] || exit 0

# --- the deeper check against a whole restore -------------------------------
RONDAS_A_FONDO="${RONDAS_A_FONDO:-1}"
FILAS_CLIENTES="${FILAS_CLIENTES:-2600000}"
FILAS_PRODUCTOS="${FILAS_PRODUCTOS:-1600000}"
servidor="$trabajo/servidor"
"$raiz/scripts/servidor.sh" arranca "$servidor" >/dev/null
puerto="$(cat "$servidor/puerto")"
datos2="$servidor/datos"
sql() { mariadb --no-defaults --socket="$servidor/mysqld.sock" --user=root -N -B "$@"; }
sql <"$raiz/scripts/esquema/general.sql"
tablas="$(sql duruzerivorar <"$raiz/scripts/esquema/empresa.sql")"
for base in fzorigen actual; do
  sql -e "drop database if exists $base; create database $base"
  sql "$base" <<<"$tablas"
done
sql fzorigen <<SQL
insert into clientes (Cliente, Nombre, RFC, Direccion, Telefono, Correo, Credito, Saldo, Alta)
select concat('C', seq), concat('Cliente número ', seq, ' de la prueba de la comprobación a fondo'),
  concat('RFC', seq), concat('Calle ', seq % 997, ' número ', seq, ', colonia de la prueba de rendimiento, CP 0', seq % 9999),
  concat('55', seq), concat('cliente', seq, '@ejemplo.com.mx'), seq % 10000, seq % 777, '2013-04-23'
from seq_1_to_${FILAS_CLIENTES};
insert into productos (Producto, Descrip, Linea, Unidad, Precio1, Precio2, CostoProm, Existencia, IVA, ClaveAlterna)
select concat('P', seq), concat('Artículo ', seq, ' de la prueba de la comprobación a fondo'), concat('L', seq % 50),
  'PZA', seq % 1000, seq % 900, seq / 7, seq % 300, 0.16, concat('A', seq)
from seq_1_to_${FILAS_PRODUCTOS};
flush tables;
SQL
# The set: every file of the company but db.opt, in a catalog, in five
# volumes after the 80-byte header.
set2="$trabajo/respaldo2"
mkdir -p "$set2"
: >"$set2/may0113G.CAT"
: >"$set2/may0113E1.cat"
nombres2=()
for f in $(cd "$datos2/fzorigen" && ls | grep -v '^db\.opt$' | sort); do
  nombres2+=("$f")
  printf '"%s",%d\r\n' "$f" "$(stat -c %s "$datos2/fzorigen/$f")" >>"$set2/may0113E1.cat"
done
suma2=0
for f in "${nombres2[@]}"; do suma2=$(( suma2 + $(stat -c %s "$datos2/fzorigen/$f") )); done
porVolumen=$(( (suma2 + 80 + 4) / 5 ))
(
  printf '%-10s%-70s' RESPALDO01 'EMPRESA DE PRUEBA A FONDO'
  for f in "${nombres2[@]}"; do cat "$datos2/fzorigen/$f"; done
) | split -b "$porVolumen" -d -a 3 --numeric-suffixes=1 - "$set2/may0113E1."
echo "Respaldo de tablas reales: $suma2 bytes en $(ls "$set2"/may0113E1.0* | wc -l) volúmenes ($(sql -e "select concat(sum(table_rows), ' filas') from information_schema.tables where table_schema='fzorigen'"))"

prog2="$trabajo/programa2"
producto2="$trabajo/producto2"
mkdir -p "$prog2" "$producto2"
cp "$build/restaura-consola" "$prog2/"
printf '[Configuración]\nURL de los datos del sistema=%s\nRuta de Ondaro Rededed=%s\n' "$datos2" "$producto2" >"$prog2/Restaura.ini"
printf '[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=%s\r\nMySQLUsuario=root\r\n' "$puerto" >"$producto2/Registro.ini"
printf '[Particulares]\r\nUltima empresa=actual\r\n' >"$producto2/Ondaro.ini"

corre2() {   # corre2 NOMBRE OPCIONES...: prints "seconds peak_kB"
  local nombre=$1; shift
  sync
  /usr/bin/time -f '%e %M' -o "$trabajo/tiempo" "$prog2/restaura-consola" --ruta "$set2" \
    --respaldo may0113G.CAT "$@" >"$trabajo/salida_$nombre.txt" 2>&1 </dev/null || true
  tail -n 1 "$trabajo/tiempo"
}
: >"$trabajo/t_fondo"; : >"$trabajo/t_todo"; : >"$trabajo/m_fondo"
for r in $(seq "$RONDAS_A_FONDO"); do
  read -r s kb < <(corre2 fondo --comprueba --a-fondo)
  grep -q '^Se puede restaurar: 1 empresa' "$trabajo/salida_fondo.txt" ||
    { tail -c 3000 "$trabajo/salida_fondo.txt" >&2; exit 1; }
  echo "$s" >>"$trabajo/t_fondo"; echo "$kb" >>"$trabajo/m_fondo"
  rm -rf "$datos2/dshactual"
  read -r s kb < <(corre2 todo --modo todo --si)
  grep -q 'Restauración efectuada' "$trabajo/salida_todo.txt" ||
    { tail -c 3000 "$trabajo/salida_todo.txt" >&2; exit 1; }
  echo "$s" >>"$trabajo/t_todo"
done
grep ' a fondo: ' "$trabajo/salida_fondo.txt" | tail -1
tf=$(mediana <"$trabajo/t_fondo")
tt=$(mediana <"$trabajo/t_todo")
pico=$(sort -n "$trabajo/m_fondo" | tail -1)
awk -v tf="$tf" -v tt="$tt" -v b="$suma2" -v pico="$pico" -v n="$RONDAS_A_FONDO" 'BEGIN {
  printf "Rondas: %d (mediana del tiempo de reloj)\n", n
  printf "restaura-consola --comprueba --a-fondo: %.2f s  %.0f MB/s\n", tf, b / tf / 1e6
  printf "restauración completa (--modo todo):     %.2f s  %.0f MB/s\n", tt, b / tt / 1e6
  printf "Proporción (restauración / comprobación a fondo): %.2f\n", tt / tf
  printf "Memoria residente máxima de la comprobación a fondo: %.1f MB\n", pico / 1024
}'
