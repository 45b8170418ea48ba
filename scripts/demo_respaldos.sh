#!/usr/bin/env bash
# Demo backup sets: demo_respaldos.sh DATOS DESTINO
# On the demo server that demo_datos.sh started on the data directory DATOS,
# builds the demo company once more under a scratch name, has the server
# write its MyISAM files, and packs them the way the product's backup does
# (general catalog, company catalog, volumes with an 80-byte header) into
# DESTINO:
#   may0113  the company as it stands today, one volume;
#   abr2313  an older version of it (clientes without Correo and one
#            customer fewer, productos without the index ClaveAlterna and
#            other prices, no configuracion table, fewer sales), two volumes.
# Restoring either one ("Restaurar toda la información", or
# restaura-consola --modo todo) replaces datos1, keeping its sales. The
# scratch database is dropped at the end. Idempotent: the sets are written
# afresh every time.
set -euo pipefail
DATOS="${1:?uso: $0 DATOS DESTINO}"
DESTINO="${2:?uso: $0 DATOS DESTINO}"
raiz="$(cd "$(dirname "$0")/.." && pwd)"
esquema="$raiz/scripts/esquema"
DATOS="$(cd "$DATOS" && pwd)"
DIR="$(dirname "$DATOS")"
BASE=demorespaldo

cliente() {
  mariadb --no-defaults --socket="$(readlink -f "$DIR/mysqld.sock")" --user=root --default-character-set=utf8mb4 "$@"
}

trabajo="$(mktemp -d "${TMPDIR:-/tmp}/demo_respaldos.XXXXXX")"
termina() {
  cliente -e "DROP DATABASE IF EXISTS $BASE" >/dev/null 2>&1 || true
  rm -rf "$trabajo"
}
trap termina EXIT

# empaca CODIGO DESCRIPCION VOLUMENES: packs the scratch database's table
# files into the set CODIGO (company suffix 1) in DESTINO.
empaca() {
  local codigo="$1" descripcion="$2" volumenes="$3" base="${1}E1"
  local salida="$trabajo/$codigo" archivo nombre largo total=0
  mkdir -p "$salida"
  : >"$salida/flujo"
  : >"$salida/$base.cat"
  # the table files, in name order: each one a catalog line and its bytes in the stream
  for archivo in $(cd "$DATOS/$BASE" && ls -1 -- *.frm *.MYD *.MYI 2>/dev/null | LC_ALL=C sort); do
    largo=$(stat -c %s "$DATOS/$BASE/$archivo")
    printf '"%s",%d\r\n' "$archivo" "$largo" >>"$salida/$base.cat"
    cat "$DATOS/$BASE/$archivo" >>"$salida/flujo"
    total=$((total + largo))
  done
  : >"$salida/${codigo}G.CAT"
  # volume 1: ten bytes the restore skips, the description in 70 characters,
  # then the stream; the stream is cut evenly among the volumes
  local parte=$(((total + volumenes - 1) / volumenes)) n
  {
    printf '%-10s%-70.70s' "RESPALDO01" "$descripcion"
    dd if="$salida/flujo" bs=1M count="$parte" iflag=count_bytes status=none
  } >"$salida/$base.001"
  for ((n = 2; n <= volumenes; n++)); do
    dd if="$salida/flujo" of="$salida/$base.$(printf '%03d' "$n")" bs=1M skip=$(((n - 1) * parte)) \
      count="$parte" iflag=skip_bytes,count_bytes status=none
  done
  rm -f "$salida/flujo"
  mkdir -p "$DESTINO"
  rm -f "$DESTINO/${codigo}"[GgEe]*
  mv "$salida"/* "$DESTINO/"
}

# Sourced (by demo_ventas.sh): the definitions above only.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

cliente -e "DROP DATABASE IF EXISTS $BASE; CREATE DATABASE $BASE"
{ cliente -N -B --raw duruzerivorar <"$esquema/empresa.sql"; cat "$esquema/datos_demo.sql"; } | cliente "$BASE"
cliente -e "FLUSH TABLES"
empaca may0113 "ABARROTES DEMO, S.A. DE C.V." 1

cliente "$BASE" -e "ALTER TABLE clientes DROP COLUMN Correo; ALTER TABLE productos DROP INDEX ClaveAlterna;
                   DROP TABLE configuracion; DELETE FROM clientes WHERE Cliente = 'C0005';
                   UPDATE productos SET Precio1 = Precio1 - 1; DELETE FROM tickets WHERE Venta > 5;
                   FLUSH TABLES"
empaca abr2313 "ABARROTES DEMO, S.A. DE C.V. (VERSION ANTERIOR)" 2

echo "Respaldos de demostración en $DESTINO: may0113G.CAT (un volumen), abr2313G.CAT (dos volúmenes, versión anterior)"
