#!/usr/bin/env bash
# A private MariaDB server for the tests and the demo; no system service.
#   servidor.sh arranca DIR [PUERTO [DATOS]]  starts it (creating DATOS, by default
#                                             DIR/datos, when absent); writes DIR/puerto
#   servidor.sh detiene DIR                   stops it by its PID and waits for the end
#   servidor.sh nuevo DIR [PUERTO]            stops it, empties DIR/datos, starts afresh
#   servidor.sh estado DIR                    exit 0 when it answers
# DIR holds the socket, the PID file, the log, DIR/tmp (the server's
# temporary files) and DIR/odbc/odbcinst.ini (the driver registration for
# ODBCSYSINI, so that nothing in /etc is touched).
# RESTAURA_MOTOR_PREDETERMINADO names the server's default engine (MyISAM
# unless given; InnoDB is a stock server's).
set -euo pipefail

ORDEN="${1:-}"
DIR="${2:-}"
[ -n "$ORDEN" ] && [ -n "$DIR" ] || { echo "uso: $0 arranca|detiene|nuevo|estado DIR [PUERTO [DATOS]]" >&2; exit 2; }
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
SOCKET="$DIR/mysqld.sock"
# A socket path has at most 107 bytes: a deep DIR gets its socket in /tmp,
# reached through DIR/mysqld.sock all the same.
if [ "${#SOCKET}" -gt 100 ]; then
  SOCKET="/tmp/restaura-$(printf '%s' "$DIR" | md5sum | cut -c1-16).sock"
  ln -sfn "$SOCKET" "$DIR/mysqld.sock"
fi
PIDF="$DIR/mysqld.pid"
LOG="$DIR/error.log"

buscaPrograma() {
  local p
  for p in "$@"; do
    command -v "$p" >/dev/null 2>&1 && { command -v "$p"; return 0; }
    [ -x "/usr/sbin/$p" ] && { echo "/usr/sbin/$p"; return 0; }
  done
  echo "no se encontró $1" >&2
  return 1
}

responde() {
  local admin
  admin="$(buscaPrograma mariadb-admin mysqladmin)"
  "$admin" --no-defaults --socket="$SOCKET" --user=root --connect-timeout=2 ping >/dev/null 2>&1
}

# The PID of the file, when it is still this server (a stale file may name
# another process by now).
pidServidor() {
  local pid
  [ -f "$PIDF" ] || return 1
  pid="$(cat "$PIDF")"
  [ -n "$pid" ] && tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--pid-file=$PIDF" || return 1
  echo "$pid"
}

vivo() {
  pidServidor >/dev/null
}

puertoLibre() {
  # nothing answers on it
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

registraControlador() {
  "$(dirname "$0")/odbc.sh" carpeta "$DIR/odbc"
}

arranca() {
  local puerto="${1:-}" datos="${2:-$DIR/datos}"
  registraControlador
  if vivo && responde; then
    [ -z "$puerto" ] || [ "$(cat "$DIR/puerto" 2>/dev/null)" = "$puerto" ] || {
      echo "el servidor de $DIR ya corre en el puerto $(cat "$DIR/puerto")" >&2; exit 1; }
    return 0
  fi
  mkdir -p "$datos"
  datos="$(cd "$datos" && pwd)"
  if [ ! -d "$datos/mysql" ]; then
    "$(buscaPrograma mariadb-install-db mysql_install_db)" --no-defaults --datadir="$datos" \
      --user=root --auth-root-authentication-method=normal --skip-test-db \
      >"$DIR/instalacion.log" 2>&1 || { cat "$DIR/instalacion.log" >&2; exit 1; }
  fi
  local servidor intentos=0 elegido
  servidor="$(buscaPrograma mariadbd mysqld)"
  # A temporary folder of its own: a server deletes every "#sql" file of its
  # temporary folder when it starts, so with a shared /tmp starting one server
  # takes the files of another server's temporary tables from under it.
  mkdir -p "$DIR/tmp"
  while :; do
    intentos=$((intentos + 1))
    if [ -n "$puerto" ]; then
      elegido="$puerto"
    else
      elegido=$((20000 + RANDOM % 40000))
      puertoLibre "$elegido" || continue
    fi
    rm -f "$PIDF" "$SOCKET"
    "$servidor" --no-defaults --user=root --datadir="$datos" --tmpdir="$DIR/tmp" --socket="$SOCKET" \
      --port="$elegido" --bind-address=127.0.0.1 --pid-file="$PIDF" --log-error="$LOG" \
      --lower-case-table-names=1 --default-storage-engine="${RESTAURA_MOTOR_PREDETERMINADO:-MyISAM}" --sql-mode='' \
      --explicit-defaults-for-timestamp=0 >/dev/null 2>&1 &
    local hijo=$! i
    for i in $(seq 1 300); do
      if responde; then
        echo "$elegido" >"$DIR/puerto"
        return 0
      fi
      kill -0 "$hijo" 2>/dev/null || break
      sleep 0.1
    done
    kill "$hijo" 2>/dev/null || true
    wait "$hijo" 2>/dev/null || true
    # a port taken meanwhile: try another one unless it was given
    if [ -n "$puerto" ] || [ "$intentos" -ge 5 ]; then
      echo "el servidor no arrancó; bitácora $LOG:" >&2
      tail -n 20 "$LOG" >&2 || true
      exit 1
    fi
  done
}

detiene() {
  local pid i
  pid="$(pidServidor)" || { rm -f "$PIDF"; return 0; }
  kill "$pid" 2>/dev/null || { rm -f "$PIDF"; return 0; }
  for i in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || { rm -f "$PIDF"; return 0; }
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
  rm -f "$PIDF"
}

case "$ORDEN" in
  arranca) arranca "${3:-}" "${4:-}" ;;
  detiene) detiene ;;
  nuevo) detiene; rm -rf "$DIR/datos"; arranca "${3:-}" ;;
  estado) vivo && responde ;;
  *) echo "orden desconocida: $ORDEN" >&2; exit 2 ;;
esac
