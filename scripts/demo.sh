#!/usr/bin/env bash
# Demo: installs what is needed, builds, prepares a product folder and a
# private database server with demo data under ./demo, and starts the program.
# A second run reuses what the first one left (the build, the product's
# record and Ondaro.ini, the server's data).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
demo="$raiz/demo"
producto="$demo/ondaropremium"
datos="$demo/servidor/datos"
puerto=33061
build="$raiz/build"

"$raiz/scripts/instala.sh"
"$raiz/scripts/compila.sh" "$build"

# The program's scrambling of stored credentials (reversible, not security):
# "@" and the hexadecimal bytes of the text XOR the key "ODW-Ondaro" (ASCII
# texts here).
encripta() {
  local texto="$1" clave="ODW-Ondaro" salida="@" i b k
  for ((i = 0; i < ${#texto}; i++)); do
    printf -v b '%d' "'${texto:i:1}"
    printf -v k '%d' "'${clave:i%${#clave}:1}"
    printf -v salida '%s%02X' "$salida" $((b ^ k))
  done
  printf '%s' "$salida"
}

mkdir -p "$producto" "$datos"
if [ ! -f "$producto/Registro.ini" ]; then
  cat >"$producto/Registro.ini" <<EOF
[ODW]
MySQLServer=127.0.0.1
MySQLPuerto=$puerto
MySQLUsuario=$(encripta root)
MySQLPassword=$(encripta "")
EOF
fi
if [ ! -f "$producto/Ondaro.ini" ]; then
  printf '[Particulares]\r\nUltima empresa=datos1\r\n' >"$producto/Ondaro.ini"
fi

# The program's settings, beside the executable.
cat >"$build/Restaura.ini" <<EOF
[Configuración]
URL de los datos del sistema=$datos
Ruta de Ondaro Rededed=$producto
EOF

# The ODBC driver under the name the program connects with.
"$raiz/scripts/odbc.sh" sistema

if [ -x "$raiz/scripts/demo_datos.sh" ]; then
  "$raiz/scripts/demo_datos.sh" "$datos" "$puerto"
  "$raiz/scripts/demo_respaldos.sh" "$datos" "$demo/respaldos"
  "$raiz/scripts/demo_ventas.sh" "$datos" "$demo/respaldos"
else
  echo "scripts/demo_datos.sh no está: el programa arranca sin servidor ni datos de demostración." >&2
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<EOF
No hay pantalla (ni DISPLAY ni WAYLAND_DISPLAY): el programa no se ha abierto.
Todo está preparado. Para ver las ventanas, ejecute este script desde una sesión
de escritorio, o desde una sesión remota con pantalla (ssh -X, VNC, RDP).
Sin pantalla, restaure con la consola:
  "$build/restaura-consola" --ruta "$raiz/demo/respaldos" --respaldo abr2313G.CAT --modo todo --si
EOF
  exit 3
fi
exec "$build/restaura"
