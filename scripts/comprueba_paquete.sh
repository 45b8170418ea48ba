#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it without
# installing it: its files, its control fields and maintainer scripts, and the
# packaged console program run from an extracted copy (through the link on
# the PATH, with the settings file the package ships).
#   comprueba_paquete.sh [BUILD_DIR]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$raiz/build}" && pwd)"

fallas=0
falla() {
  echo "FALLA: $*" >&2
  fallas=$((fallas + 1))
}

version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
paquete="$build/restaura_${version}_$(dpkg --print-architecture).deb"
rm -f "$paquete"
registro="$(mktemp)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp" "$registro"' EXIT
if ! cmake --build "$build" --target package >"$registro" 2>&1; then
  cat "$registro" >&2
  echo "FALLA: no se pudo construir el paquete" >&2
  exit 1
fi
[ -f "$paquete" ] || { echo "FALLA: no está $paquete" >&2; exit 1; }
echo "paquete: $paquete"

# Every entry of the package, with its mode, owner and link target.
esperado="$tmp/esperado" real="$tmp/real"
cat >"$esperado" <<'EOF'
drwxr-xr-x root/root ./opt/
drwxr-xr-x root/root ./opt/restaura/
-rw-r--r-- root/root ./opt/restaura/Restaura.ini
-rwxr-xr-x root/root ./opt/restaura/restaura
-rwxr-xr-x root/root ./opt/restaura/restaura-consola
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
lrwxrwxrwx root/root ./usr/bin/restaura-consola -> ../../opt/restaura/restaura-consola
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/restaura.desktop
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/restaura.svg
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/restaura-consola.1.gz
EOF
dpkg-deb -c "$paquete" | awk '{ $3 = $4 = $5 = ""; print }' | tr -s ' ' >"$real"
if ! diff -u "$esperado" "$real" >&2; then
  falla "los archivos del paquete no son los esperados (arriba, - esperado, + real)"
fi

campo() { dpkg-deb -f "$paquete" "$1"; }
[ "$(campo Package)" = restaura ] || falla "Package: $(campo Package)"
[ "$(campo Version)" = "$version" ] || falla "Version: $(campo Version), no $version"
[ "$(campo Architecture)" = "$(dpkg --print-architecture)" ] || falla "Architecture: $(campo Architecture)"
# Each dependency by name, whatever version dpkg-shlibdeps put on it.
dependencias=",$(campo Depends | tr -d ' ' | sed 's/([^)]*)//g'),"
for d in libqt6core6 libqt6gui6 libqt6widgets6 libodbc2 qt6-qpa-plugins qt6-translations-l10n \
  unixodbc odbcinst odbc-mariadb; do
  case "$dependencias" in
    *",$d,"*) ;;
    *) falla "Depends no tiene $d: $(campo Depends)" ;;
  esac
done
[ "$(campo Recommends)" = mariadb-server ] || falla "Recommends: $(campo Recommends)"
[ "$(dpkg-deb -I "$paquete" conffiles)" = /opt/restaura/Restaura.ini ] ||
  falla "conffiles: $(dpkg-deb -I "$paquete" conffiles)"
control="$tmp/control"
dpkg-deb -e "$paquete" "$control"
for s in postinst postrm; do
  [ -x "$control/$s" ] || falla "$s no está o no es ejecutable"
  sh -n "$control/$s" || falla "$s no es un guion sh válido"
done

copia="$tmp/copia"
dpkg-deb -x "$paquete" "$copia"
gzip -t "$copia/usr/share/man/man1/restaura-consola.1.gz" || falla "la página de manual no es gzip"
grep -qx 'Exec=/opt/restaura/restaura' "$copia/usr/share/applications/restaura.desktop" ||
  falla "la entrada de escritorio no arranca /opt/restaura/restaura"

# The console program, run through its link on the PATH.
consola="$copia/usr/bin/restaura-consola"
if ayuda="$("$consola" --help 2>&1)"; then
  for t in "Uso" "--ruta" "--respaldo" "--modo" "--si"; do
    grep -qe "$t" <<<"$ayuda" || falla "--help no menciona $t"
  done
else
  falla "restaura-consola --help terminó con error: $ayuda"
fi

# The settings the package ships: the Linux defaults, complete, so that the
# program never has to write them back.
ini="$copia/opt/restaura/Restaura.ini"
grep -qx 'URL de los datos del sistema=/var/lib/mysql' "$ini" || falla "Restaura.ini sin la carpeta de datos /var/lib/mysql"
grep -qx 'Ruta de Ondaro Rededed=/opt/ondaropremium' "$ini" || falla "Restaura.ini sin la ruta /opt/ondaropremium"

# A restore started through the link on the PATH reads the settings beside
# the executable.
# With the shipped file and no product at /opt/ondaropremium it stops at the
# product path and writes nothing (skipped where a product is installed: it
# would then restore for real).
restaura() {
  "$consola" --ruta "$tmp" --respaldo ninguno.CAT --modo todo </dev/null 2>&1
}
if [ ! -e /opt/ondaropremium/Registro.ini ]; then
  antes="$(md5sum <"$ini")"
  salida="$(restaura)" && falla "una restauración sin producto terminó con 0"
  grep -qF "($copia/opt/restaura/Restaura.ini)" <<<"$salida" ||
    falla "el programa no leyó Restaura.ini junto a su ejecutable: $salida"
  grep -qF "/opt/ondaropremium" <<<"$salida" || falla "no se usó la ruta del producto de Restaura.ini: $salida"
  [ "$(md5sum <"$ini")" = "$antes" ] || falla "el programa reescribió el Restaura.ini completo"
else
  echo "aviso: hay un producto en /opt/ondaropremium; no se prueba el arranque con la configuración instalada"
fi
# A missing key is written back.
cat >"$ini" <<EOF
[Configuración]
Ruta de Ondaro Rededed=$tmp/sin-producto
EOF
salida="$(restaura)" && falla "una restauración sin producto terminó con 0"
grep -qF "$tmp/sin-producto" <<<"$salida" || falla "no se usó la ruta del producto de Restaura.ini: $salida"
grep -qx 'URL de los datos del sistema=/var/lib/mysql' "$ini" || falla "la clave que faltaba no se escribió en Restaura.ini"

if [ "$fallas" -gt 0 ]; then
  echo "$fallas fallas en el paquete" >&2
  exit 1
fi
echo "paquete correcto: archivos, dependencias, guiones, restaura-consola --help y Restaura.ini"
