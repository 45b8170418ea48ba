#!/usr/bin/env bash
# Demo data on a private server: demo_datos.sh DATOS PUERTO
# Starts the server on the data directory DATOS (its parent holds the socket,
# PID file and log) and port PUERTO, or reuses it when it already runs;
# registers the ODBC driver system-wide; loads the general database
# duruzerivorar with the reference definitions, and creates the demo company
# datos1 with its tables and rows when it does not exist yet. Idempotent.
set -euo pipefail
DATOS="${1:?uso: $0 DATOS PUERTO}"
PUERTO="${2:?uso: $0 DATOS PUERTO}"
raiz="$(cd "$(dirname "$0")/.." && pwd)"
esquema="$raiz/scripts/esquema"
mkdir -p "$DATOS"
DATOS="$(cd "$DATOS" && pwd)"
DIR="$(dirname "$DATOS")"

"$raiz/scripts/servidor.sh" arranca "$DIR" "$PUERTO" "$DATOS"
"$raiz/scripts/odbc.sh" sistema

cliente() {
  mariadb --no-defaults --socket="$(readlink -f "$DIR/mysqld.sock")" --user=root --default-character-set=utf8mb4 "$@"
}

cliente <"$esquema/general.sql"
if [ -z "$(cliente -N -B -e "SHOW DATABASES LIKE 'datos1'")" ]; then
  tablas="$(cliente -N -B --raw duruzerivorar <"$esquema/empresa.sql")"
  cliente -e "CREATE DATABASE datos1"
  # the company is whole or absent: a failure halfway leaves nothing behind
  if ! { printf '%s\n' "$tablas"; cat "$esquema/datos_demo.sql"; } | cliente datos1; then
    cliente -e "DROP DATABASE IF EXISTS datos1"
    exit 1
  fi
fi
echo "Servidor de demostración en 127.0.0.1:$(cat "$DIR/puerto"), datos en $DATOS"
