#!/usr/bin/env bash
# Sales merge benchmark: the merge of a backup's sales (TICKETS tickets with
# 2.5 lines each on average, DEVOLUCIONES returns with one line each) into a
# company of the same size, against the server copying the same rows into an
# identical company with "Insert into ... select". Both run on a private
# server started here, one after the other, in one run; the ratio of the two
# wall times is printed, with the merge's peak resident memory. With
# POR_REGISTRO=n the row-by-row way is also timed over n tickets, in a
# process of its own (its peak memory printed too), and scaled up.
#
#   bench/acumulacion.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR holds bench/bench-acumulacion (default: build/ of this tree).
# WORK_DIR (default: a new folder under $TMPDIR) holds the server and its
# data; it is removed at the end unless CONSERVA=1. With REPETICIONES=n the
# whole run is made n times (each on a fresh server) and the median ratio
# and the largest peak memory are printed: one run varies by some ±0.2.
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
. "$raiz/bench/comun.sh"
if [ "${REPETICIONES:-1}" -gt 1 ]; then
  n="$REPETICIONES"
  proporciones=() memorias=()
  for ((i = 1; i <= n; i++)); do
    salida="$(REPETICIONES=1 POR_REGISTRO=0 bash "$0" "${1:-}")"
    echo "$salida" | grep -E '^(acumulación|insert into|el mismo|proporción|memoria)'
    proporciones+=("$(sed -n 's/^proporción.*: //p' <<<"$salida")")
    memorias+=("$(sed -n 's/^memoria residente máxima: \([0-9.]*\) MB$/\1/p' <<<"$salida")")
  done
  echo "proporciones: ${proporciones[*]}"
  echo "mediana de la proporción: $(printf '%s\n' "${proporciones[@]}" | mediana)"
  echo "memoria residente máxima, la mayor: $(printf '%s\n' "${memorias[@]}" | sort -n | tail -1) MB"
  exit 0
fi
build="${1:-$raiz/build}"
trabajo="${2:-$(mktemp -d "${TMPDIR:-/tmp}/acumulacion.XXXXXX")}"
TICKETS="${TICKETS:-100000}"
DEVOLUCIONES="${DEVOLUCIONES:-10000}"
POR_REGISTRO="${POR_REGISTRO:-0}"

programa="$build/bench/bench-acumulacion"
[ -x "$programa" ] || { echo "no está $programa: compile primero (scripts/compila.sh)" >&2; exit 2; }

servidor="$trabajo/servidor"
limpia() {
  "$raiz/scripts/servidor.sh" detiene "$servidor" >/dev/null 2>&1 || true
  [ "${CONSERVA:-0}" = 1 ] || rm -rf "$trabajo"
}
trap limpia EXIT

"$raiz/scripts/servidor.sh" arranca "$servidor"
puerto="$(cat "$servidor/puerto")"
sql() { mariadb --no-defaults --socket="$servidor/mysqld.sock" --user=root -N -B "$@"; }

# The reference definitions, and from them the company's tables.
sql <"$raiz/scripts/esquema/general.sql"
tablas="$(sql duruzerivorar <"$raiz/scripts/esquema/empresa.sql")"
ventas="$(grep -E '^CREATE TABLE `(tickets|ticketsdetalle|devolucionpdv|devolucionpdvdet)` ' <<<"$tablas")"

# Rows of one day, numbered from 1: ticket v has 2 lines when v is odd, 3
# when even; return d names ticket 2d.
llena() {  # base fecha
  sql "$1" <<SQL
insert into tickets (Venta, Fecha, Hora, Usuario, Facturada, Descuento, Autorizo, Efectivo, TC, Tarjeta, Banco,
  Nombre, Vendedor, Total, IVA, Adicional, Cliente, Venta2, Caja)
select seq, '$2', sec_to_time(seq % 86400), 'cajero', seq % 2, 0.5, 'gerente', seq * 1.25, 17.5, 0, 'Banco',
  concat('Cliente ''', seq, ''' Peña'), 'vendedor', seq * 1.25, seq * 0.2, 0, concat('C', seq % 1000), 0, 1
from seq_1_to_${TICKETS};
insert into ticketsdetalle (Venta, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario, Descuento,
  CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Estatus, Suprimida, Devueltos, ClaveAlterna)
select t.seq, p.seq, '$2', '12:00:00', concat('P', (t.seq * 7 + p.seq) % 5000), 'Artículo de prueba', p.seq,
  9.99, 'cajero', 0, 5.5, 9.99, 0.16, 0, 1.6, 0, 'A', 0, 0, ''
from seq_1_to_${TICKETS} t join seq_1_to_3 p on p.seq <= 2 + (t.seq % 2 = 0);
insert into devolucionpdv (Devolucion, Fecha, Hora, Usuario, Descuento, Autorizo, Vendedor, Total, IVA, Adicional,
  Ticket, Devolucion2)
select seq, '$2', '13:00:00', 'cajero', 0, 'gerente', 'vendedor', 9.99, 1.6, 0, seq * 2, 0
from seq_1_to_${DEVOLUCIONES};
insert into devolucionpdvdet (Devolucion, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario,
  Descuento, CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Ticket, PartidaTicket)
select seq, 1, '$2', '13:00:00', 'P1', 'Devuelto', 1, 9.99, 'cajero', 0, 5.5, 9.99, 0.16, 0, 1.6, 0, seq * 2, 1
from seq_1_to_${DEVOLUCIONES};
SQL
}

echo "Preparando: dos empresas y dos respaldos de $TICKETS tickets y $DEVOLUCIONES devoluciones..."
for k in 1 2; do
  sql -e "create database benchviva$k; create database temporalita$k;"
  sql "benchviva$k" <<<"$tablas"
  sql "temporalita$k" <<<"$ventas"
  llena "benchviva$k" 2013-04-22
  sql "benchviva$k" -e "insert into sistema (Dato, Contenido) values ('Venta', '$TICKETS'), ('DevolucionPdV', '$DEVOLUCIONES')"
  llena "temporalita$k" 2013-04-23
done
sql -e "flush tables"

salida="$(ODBCSYSINI="$servidor/odbc" "$programa" "$puerto" benchviva1 temporalita1 benchviva2 temporalita2)"
echo "$salida"

# The merge left exactly the backup's rows, numbered after the company's.
revisa() { [ "$(sql benchviva1 -e "$1")" = "$2" ] || { echo "resultado inesperado: $1" >&2; exit 1; }; }
revisa "select count(*), min(Venta), max(Venta), sum(Venta2 = Venta - $TICKETS) from tickets where Venta > $TICKETS" \
  "$TICKETS	$((TICKETS + 1))	$((TICKETS * 2))	$TICKETS"
revisa "select count(*) from ticketsdetalle where Venta > $TICKETS" "$(( TICKETS * 5 / 2 ))"
revisa "select count(*) from devolucionpdv where Devolucion > $DEVOLUCIONES" "$DEVOLUCIONES"
revisa "select Contenido from sistema where Dato = 'Venta'" "$((TICKETS * 2))"
echo "Resultado revisado: tickets, partidas, devoluciones y contador como se esperaba."

# The row-by-row way in a process of its own: its peak memory is its own.
if [ "$POR_REGISTRO" -gt 0 ]; then
  copia="$(sed -n 's/^insert into \.\.\. select: *\([0-9.]*\) s$/\1/p' <<<"$salida")"
  SOLO_POR_REGISTRO=1 COPIA_SEGUNDOS="$copia" ODBCSYSINI="$servidor/odbc" \
    "$programa" "$puerto" benchviva1 temporalita1 benchviva2 temporalita2 "$POR_REGISTRO"
fi
