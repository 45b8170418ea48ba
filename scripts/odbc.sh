#!/usr/bin/env bash
# Registers the MariaDB ODBC driver under the name the program connects with,
# "MySQL ODBC 3.51 Driver".
#   odbc.sh sistema      system-wide (odbcinst -i -d), for the demo and real use
#   odbc.sh carpeta DIR  DIR/odbcinst.ini only, for ODBCSYSINI=DIR (nothing in /etc)
set -euo pipefail
NOMBRE="MySQL ODBC 3.51 Driver"
controlador() {
  local c=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so
  [ -f "$c" ] || c="$(find /usr/lib /usr/lib64 -name libmaodbc.so 2>/dev/null | head -n1)"
  [ -n "$c" ] || { echo "no se encontró libmaodbc.so (paquete odbc-mariadb)" >&2; exit 1; }
  echo "$c"
}
case "${1:-}" in
  sistema)
    if odbcinst -q -d -n "$NOMBRE" >/dev/null 2>&1; then exit 0; fi
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    registro="$(mktemp)"
    trap 'rm -f "$registro"' EXIT
    printf '[%s]\nDescription=MariaDB Connector/ODBC\nDriver=%s\n' "$NOMBRE" "$(controlador)" >"$registro"
    $SUDO odbcinst -i -d -f "$registro" >/dev/null
    ;;
  carpeta)
    dir="${2:?falta la carpeta}"
    mkdir -p "$dir"
    printf '[%s]\nDescription=MariaDB Connector/ODBC\nDriver=%s\nUsageCount=1\n' "$NOMBRE" \
      "$(controlador)" >"$dir/odbcinst.ini"
    : >"$dir/odbc.ini"
    ;;
  *)
    echo "uso: $0 sistema | carpeta DIR" >&2
    exit 2
    ;;
esac
