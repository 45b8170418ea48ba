#!/usr/bin/env bash
# Builds the Debian package in its own build folder (scripts/paquete.sh: no
# test seams, Debian's hardening flags) and checks it without installing it:
# lintian, its files, control fields and maintainer scripts, the manual page
# against the program's own options, the desktop entry and its polkit
# action, the journal's rotation, and the packaged console program run from
# an extracted copy with the settings the package ships.
#   comprueba_paquete.sh [PACKAGE_BUILD_DIR]      (default build-paquete/)
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$raiz/build-paquete}"

fallas=0
falla() {
  echo "FALLA: $*" >&2
  fallas=$((fallas + 1))
}

registro="$(mktemp)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp" "$registro"' EXIT
if ! paquete="$("$raiz/scripts/paquete.sh" "$build" 2>"$registro")"; then
  cat "$registro" >&2
  echo "FALLA: no se pudo construir el paquete" >&2
  exit 1
fi
echo "paquete: $paquete"
version="$(dpkg-parsechangelog -l "$raiz/empaque/changelog" -S Version)"
fecha="$(date -u -d "$(dpkg-parsechangelog -l "$raiz/empaque/changelog" -S Date)" +%F)"

# lintian: no error or warning but those the package's overrides file
# justifies, and no override left that matches nothing.
lintian_salida="$(lintian -I --pedantic "$paquete" 2>&1 | grep -v '^running with root privileges' || true)"
echo "lintian:"
sed 's/^/  /' <<<"$lintian_salida"
if grep -qE '^[EW]: ' <<<"$lintian_salida"; then
  falla "lintian da errores o avisos (arriba)"
fi
if grep -qE 'unused-override|mismatched-override' <<<"$lintian_salida"; then
  falla "el archivo de excepciones de lintian tiene una que ya no corresponde (arriba)"
fi

# Every entry of the package, with its mode, owner and link target.
esperado="$tmp/esperado" real="$tmp/real"
cat >"$esperado" <<'EOF'
drwxr-xr-x root/root ./etc/
drwxr-xr-x root/root ./etc/logrotate.d/
-rw-r--r-- root/root ./etc/logrotate.d/restaura
drwxr-xr-x root/root ./etc/opt/
drwxr-xr-x root/root ./etc/opt/restaura/
-rw-r--r-- root/root ./etc/opt/restaura/Restaura.ini
drwxr-xr-x root/root ./opt/
drwxr-xr-x root/root ./opt/restaura/
lrwxrwxrwx root/root ./opt/restaura/Restaura.ini -> /etc/opt/restaura/Restaura.ini
-rwxr-xr-x root/root ./opt/restaura/restaura
-rwxr-xr-x root/root ./opt/restaura/restaura-consola
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
lrwxrwxrwx root/root ./usr/bin/restaura-consola -> /opt/restaura/restaura-consola
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/applications/
-rw-r--r-- root/root ./usr/share/applications/restaura.desktop
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/restaura/
-rw-r--r-- root/root ./usr/share/doc/restaura/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/restaura/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/restaura/copyright
drwxr-xr-x root/root ./usr/share/icons/
drwxr-xr-x root/root ./usr/share/icons/hicolor/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/
drwxr-xr-x root/root ./usr/share/icons/hicolor/scalable/apps/
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/restaura.svg
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/restaura
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/restaura-consola.1.gz
drwxr-xr-x root/root ./usr/share/polkit-1/
drwxr-xr-x root/root ./usr/share/polkit-1/actions/
-rw-r--r-- root/root ./usr/share/polkit-1/actions/org.ondarorededed.restaura.policy
EOF
dpkg-deb -c "$paquete" | awk '{ $3 = $4 = $5 = ""; print }' | tr -s ' ' >"$real"
if ! diff -u "$esperado" "$real" >&2; then
  falla "los archivos del paquete no son los esperados (arriba, - esperado, + real)"
fi

campo() { dpkg-deb -f "$paquete" "$1"; }
[ "$(campo Package)" = restaura ] || falla "Package: $(campo Package)"
[ "$(campo Version)" = "$version" ] || falla "Version: $(campo Version), no $version (empaque/changelog)"
[ "$(campo Architecture)" = "$(dpkg --print-architecture)" ] || falla "Architecture: $(campo Architecture)"
[ "$(campo Maintainer)" = "$(dpkg-parsechangelog -l "$raiz/empaque/changelog" -S Maintainer)" ] ||
  falla "Maintainer: $(campo Maintainer), no el de empaque/changelog"
# Each dependency by name, whatever version dpkg-shlibdeps put on it.
dependencias=",$(campo Depends | tr -d ' ' | sed 's/([^)]*)//g'),"
for d in libqt6core6 libqt6gui6 libqt6widgets6 libodbc2 qt6-qpa-plugins qt6-translations-l10n \
  unixodbc odbcinst odbc-mariadb pkexec; do
  case "$dependencias" in
    *",$d,"*) ;;
    *) falla "Depends no tiene $d: $(campo Depends)" ;;
  esac
done
[ "$(campo Recommends)" = mariadb-server ] || falla "Recommends: $(campo Recommends)"
[ "$(dpkg-deb -I "$paquete" conffiles)" = "$(printf '/etc/opt/restaura/Restaura.ini\n/etc/logrotate.d/restaura')" ] ||
  falla "conffiles: $(dpkg-deb -I "$paquete" conffiles)"
control="$tmp/control"
dpkg-deb -e "$paquete" "$control"
for s in preinst postinst postrm; do
  [ -x "$control/$s" ] || falla "$s no está o no es ejecutable"
  sh -n "$control/$s" || falla "$s no es un guion sh válido"
done

copia="$tmp/copia"
dpkg-deb -x "$paquete" "$copia"
consola="$copia/opt/restaura/restaura-consola"

# The manual page: every option the packaged program's --help lists is an
# item of its OPCIONES section, and every item there is an option of the
# program; its date is the package's.
manual="$copia/usr/share/man/man1/restaura-consola.1.gz"
gzip -t "$manual" || falla "la página de manual no es gzip"
if ayuda="$("$consola" --help 2>&1)"; then
  opciones_ayuda="$(grep -oE '^ +(-[a-zA-Z],)?--[a-z][a-z-]*' <<<"$ayuda" | grep -oE -- '--[a-z-]+' | sort -u)"
  [ -n "$opciones_ayuda" ] || falla "no se leyeron opciones de --help: $ayuda"
  pagina="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$manual" 2>/dev/null | col -bx)"
  seccion="$(sed -n '/^OPCIONES$/,/^[^ ]/p' <<<"$pagina" | sed '1d;$d')"
  opciones_manual="$(grep -oE '^ {7}(-[a-zA-Z], )?--[a-z][a-z-]*' <<<"$seccion" | grep -oE -- '--[a-z-]+' | sort -u)"
  faltan="$(comm -23 <(echo "$opciones_ayuda") <(echo "$opciones_manual"))"
  sobran="$(comm -13 <(echo "$opciones_ayuda") <(echo "$opciones_manual"))"
  [ -z "$faltan" ] || falla "la página de manual no describe las opciones de --help:" $faltan
  [ -z "$sobran" ] || falla "la página de manual describe opciones que el programa no tiene:" $sobran
  for s in "EL SERVIDOR" "ARCHIVOS" "ESTADO DE SALIDA"; do
    grep -qx "$s" <<<"$pagina" || falla "la página de manual no tiene la sección $s"
  done
  for a in /etc/opt/restaura/Restaura.ini /var/log/restaura/Restaura.log restaura.candado lower_case_table_names \
    MySQLUsuario MySQLPassword GRANT; do
    grep -qF -- "$a" <<<"$pagina" || falla "la página de manual no menciona $a"
  done
else
  falla "restaura-consola --help terminó con error: $ayuda"
fi
grep -qE "^\\.TH RESTAURA-CONSOLA 1 \"$fecha\" " <(zcat "$manual") ||
  falla "la fecha de la página de manual no es la del paquete ($fecha): $(zcat "$manual" | grep '^\.TH')"

# The desktop entry starts the window through pkexec, and the polkit action
# names that very program (otherwise pkexec takes its generic action, which
# drops the display and the window never shows), keeps the display, and asks
# for an administrator's password.
entrada="$copia/usr/share/applications/restaura.desktop"
desktop-file-validate "$entrada" || falla "la entrada de escritorio no es válida"
exec_entrada="$(sed -n 's/^Exec=//p' "$entrada")"
[ "$exec_entrada" = "pkexec /opt/restaura/restaura" ] || falla "la entrada de escritorio ejecuta '$exec_entrada'"
accion="$copia/usr/share/polkit-1/actions/org.ondarorededed.restaura.policy"
xmllint --noout --dtdvalid /usr/share/polkit-1/policyconfig-1.dtd "$accion" ||
  falla "la acción de polkit no sigue la DTD de polkit"
xpath() { xmllint --xpath "string($1)" "$accion"; }
[ "$(xpath '//action/annotate[@key="org.freedesktop.policykit.exec.path"]')" = "${exec_entrada#pkexec }" ] ||
  falla "la acción de polkit no es la del programa que ejecuta la entrada"
[ "$(xpath '//action/annotate[@key="org.freedesktop.policykit.exec.allow_gui"]')" = true ] ||
  falla "la acción de polkit no deja la ventana en la pantalla del usuario (allow_gui)"
for d in allow_any allow_inactive allow_active; do
  [ "$(xpath "//action/defaults/$d")" = auth_admin ] || falla "polkit $d: $(xpath "//action/defaults/$d"), no auth_admin"
done

# The journal's rotation, run for real on a copy pointed at a folder of
# this test, a month after the last one: a journal over 1 MB is rotated, a
# small one is not, and the new file keeps the owner, group and mode of the
# old one, so that the server's group can still write it.
grupo=mysql
getent group "$grupo" >/dev/null || grupo=adm
mkdir -p "$tmp/log"
sed "s|/var/log/restaura/|$tmp/log/|" "$copia/etc/logrotate.d/restaura" >"$tmp/logrotate.conf"
head -c 2000000 /dev/zero >"$tmp/log/Restaura.log"
head -c 1000 /dev/zero >"$tmp/log/Pequena.log"
chown "root:$grupo" "$tmp/log/Restaura.log" "$tmp/log/Pequena.log"
chmod 0660 "$tmp/log/Restaura.log" "$tmp/log/Pequena.log"
hace_meses="$(date -d '-2 months' +%Y-%-m-%-d-%-H:%-M:%-S)"
printf 'logrotate state -- version 2\n"%s" %s\n"%s" %s\n' "$tmp/log/Restaura.log" "$hace_meses" \
  "$tmp/log/Pequena.log" "$hace_meses" >"$tmp/logrotate.estado"
chmod 0600 "$tmp/logrotate.estado"
if logrotate -s "$tmp/logrotate.estado" "$tmp/logrotate.conf"; then
  [ -s "$tmp/log/Restaura.log.1" ] || falla "logrotate no rotó una bitácora de 2 MB"
  [ "$(stat -c '%U:%G %a %s' "$tmp/log/Restaura.log" 2>/dev/null)" = "root:$grupo 660 0" ] ||
    falla "la bitácora nueva no es root:$grupo 660 vacía: $(stat -c '%U:%G %a %s' "$tmp/log/Restaura.log" 2>&1)"
  [ ! -e "$tmp/log/Pequena.log.1" ] || falla "logrotate rotó una bitácora de 1 KB"
else
  falla "logrotate rechazó el archivo del paquete"
fi
rm -f "$tmp/log/"*

# The settings the package ships: the Linux defaults and the journal in
# /var/log/restaura, complete, so that the program never has to write them.
ini="$copia/etc/opt/restaura/Restaura.ini"
grep -qx 'URL de los datos del sistema=/var/lib/mysql' "$ini" || falla "Restaura.ini sin la carpeta de datos /var/lib/mysql"
grep -qx 'Ruta de Ondaro Rededed=/opt/ondaropremium' "$ini" || falla "Restaura.ini sin la ruta /opt/ondaropremium"
grep -qx 'Bitácora=/var/log/restaura/Restaura.log' "$ini" || falla "Restaura.ini sin la bitácora en /var/log/restaura"

# The copy's link beside the programs points at the copy's settings, as the
# installed one points at /etc/opt/restaura.
enlace="$copia/opt/restaura/Restaura.ini"
ln -sfn "$ini" "$enlace"

# A restore started through the link on the PATH reads the settings through
# the link beside the executable. With the shipped settings and no product
# at /opt/ondaropremium it stops at the product path and writes nothing
# (skipped where a product is installed: it would then restore for real).
restaura() {
  "$consola" --ruta "$tmp" --respaldo ninguno.CAT --modo todo </dev/null 2>&1
}
if [ ! -e /opt/ondaropremium/Registro.ini ]; then
  antes="$(md5sum <"$ini")"
  salida="$(restaura)" && falla "una restauración sin producto terminó con 0"
  grep -qF "($enlace)" <<<"$salida" || falla "el programa no leyó Restaura.ini junto a su ejecutable: $salida"
  grep -qF "/opt/ondaropremium" <<<"$salida" || falla "no se usó la ruta del producto de Restaura.ini: $salida"
  [ "$(md5sum <"$ini")" = "$antes" ] || falla "el programa reescribió el Restaura.ini completo"
else
  echo "aviso: hay un producto en /opt/ondaropremium; no se prueba el arranque con la configuración instalada"
fi
# A missing key is written back into the settings the link points at, and
# the link stays.
cat >"$ini" <<EOF
[Configuración]
Ruta de Ondaro Rededed=$tmp/sin-producto
Bitácora=$tmp/log/comprobaciones.log
EOF
salida="$(restaura)" && falla "una restauración sin producto terminó con 0"
grep -qF "$tmp/sin-producto" <<<"$salida" || falla "no se usó la ruta del producto de Restaura.ini: $salida"
grep -qx 'URL de los datos del sistema=/var/lib/mysql' "$ini" || falla "la clave que faltaba no se escribió en Restaura.ini"
[ "$(readlink "$enlace")" = "$ini" ] || falla "escribir la configuración cambió el enlace junto al programa: $(ls -l "$enlace")"

# The journal goes to the file the Bitácora key names.
salida="$("$consola" --ruta "$tmp" --respaldo ninguno.CAT --comprueba </dev/null 2>&1)" &&
  falla "la comprobación de un respaldo que no está terminó con 0"
grep -qF "Comprobación del respaldo" "$tmp/log/comprobaciones.log" 2>/dev/null ||
  falla "la comprobación no escribió en la bitácora de la clave Bitácora: $salida"

if [ "$fallas" -gt 0 ]; then
  echo "$fallas fallas en el paquete" >&2
  exit 1
fi
echo "paquete correcto: lintian, archivos, dependencias, guiones, manual, entrada de escritorio y polkit, logrotate, Restaura.ini"
