#!/usr/bin/env bash
# The package's life on the machine it runs on, as root: install, an edited
# settings file, upgrade, remove, purge, each step compared with a list of
# the files before it; then the upgrade from a version that kept its
# settings beside the programs (edited and not), and from a link that an
# edit replaced by a file. Every purge must leave the listed folders exactly
# as they were. Meant for a scratch Debian root (debootstrap, a container);
# on a real machine it leaves the machine as it found it when it passes (the
# package must not be installed before). Not part of the test suite: it
# installs packages.
#   ciclo_paquete.sh PACKAGE.deb [OLD_PACKAGE.deb]
# OLD_PACKAGE is a package of the version that kept Restaura.ini in
# /opt/restaura; without it those upgrades are not tried.
set -euo pipefail
nuevo="$(realpath "$1")"
viejo="${2:+$(realpath "$2")}"
[ "$(id -u)" -eq 0 ] || { echo "ciclo_paquete.sh: hace falta root" >&2; exit 2; }
if dpkg-query -W -f='${Status}' restaura 2>/dev/null | grep -qv 'not-installed'; then
  echo "ciclo_paquete.sh: restaura ya está instalado (o sin purgar); purgue antes" >&2
  exit 2
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
fallas=0
falla() {
  echo "FALLA: $*" >&2
  fallas=$((fallas + 1))
}
paso() { echo; echo "== $*"; }

# The folders a package of this kind touches, with mode, owner and link
# target of every entry; the logs of dpkg and apt, which grow with every
# step, left out.
lista() {
  { find /etc /opt /var/log /var/lib/restaura /usr/bin /usr/share/doc /usr/share/applications \
    /usr/share/polkit-1/actions /usr/share/man/man1 /usr/share/lintian/overrides \
    /usr/share/icons/hicolor/scalable/apps -printf '%M %u:%g %p -> %l\n' 2>/dev/null || true; } |
    grep -vE ' /var/log/(dpkg\.log|apt/|alternatives\.log|journal/)| /etc/ld\.so\.cache ' | sort
  echo "odbcinst: $(odbcinst -q -d 2>/dev/null | tr '\n' ' ')"
}
cambios() { diff <(cat "$1") <(lista) | grep '^[<>]' || true; }
# dpkg takes away /etc/opt on purge when it is left empty: no package lists
# that folder of the system, so it counts as this package's, and dpkg removes
# leftover folders after the package's last script has run. Said, not
# counted as a failure.
igual_que() {
  local d
  d="$(cambios "$1" | grep -vx '< drwxr-xr-x root:root /etc/opt -> ' || true)"
  if cambios "$1" | grep -qx '< drwxr-xr-x root:root /etc/opt -> '; then
    echo "aviso: dpkg quitó /etc/opt, vacía, al purgar"
    install -d -m 0755 /etc/opt
  fi
  if [ -n "$d" ]; then
    falla "$2:"
    echo "$d" >&2
  fi
}

# A newer version of the same package: its control file's Version with the
# revision plus one, the files the same.
mas_nuevo="$tmp/mas-nuevo.deb"
dpkg-deb -R "$nuevo" "$tmp/arbol"
version="$(sed -n 's/^Version: //p' "$tmp/arbol/DEBIAN/control")"
siguiente="${version%-*}-$(( ${version##*-} + 1 ))"
sed -i "s/^Version: .*/Version: $siguiente/" "$tmp/arbol/DEBIAN/control"
dpkg-deb -b "$tmp/arbol" "$mas_nuevo" >/dev/null

CONF=/etc/opt/restaura/Restaura.ini
ENLACE=/opt/restaura/Restaura.ini
BITACORA=/var/log/restaura/Restaura.log
grupo_servidor=mysql
getent group "$grupo_servidor" >/dev/null || grupo_servidor=root

lista >"$tmp/antes"

paso "instalación de $version"
dpkg -i "$nuevo"
cambios "$tmp/antes"
[ "$(readlink "$ENLACE")" = "$CONF" ] || falla "$ENLACE no es un enlace a $CONF"
if [ "$grupo_servidor" = mysql ]; then
  [ "$(stat -c '%U:%G %a' "$BITACORA")" = "root:mysql 660" ] || falla "bitácora: $(stat -c '%U:%G %a' "$BITACORA")"
  # A check run as the server's user writes its block into the journal.
  runuser -u mysql -- restaura-consola --ruta /tmp --respaldo ninguno.CAT --comprueba </dev/null >/dev/null 2>&1 || true
  grep -q 'Comprobación del respaldo' "$BITACORA" || falla "una comprobación como mysql no escribió la bitácora"
fi
odbcinst -q -d -n "MySQL ODBC 3.51 Driver" >/dev/null || falla "el controlador ODBC no quedó registrado"

paso "configuración editada (sed -i, que pone un archivo nuevo en su lugar) y actualización a $siguiente"
sed -i 's|^Ruta de Ondaro Rededed=.*|Ruta de Ondaro Rededed=/srv/producto-editado|' "$CONF"
lista >"$tmp/editado"
dpkg -i "$mas_nuevo"
cambios "$tmp/editado"
grep -qx 'Ruta de Ondaro Rededed=/srv/producto-editado' "$CONF" || falla "la actualización perdió la configuración editada"
[ "$(readlink "$ENLACE")" = "$CONF" ] || falla "tras actualizar, $ENLACE no es un enlace a $CONF"
igual_que "$tmp/editado" "la actualización cambió archivos"

paso "desinstalación (remove)"
dpkg -r restaura
cambios "$tmp/antes"
[ -f "$CONF" ] && [ -f /etc/logrotate.d/restaura ] || falla "remove se llevó la configuración"
[ ! -e /opt/restaura ] || falla "remove dejó /opt/restaura: $(ls -A /opt/restaura)"
[ -f "$BITACORA" ] || falla "remove se llevó la bitácora"

paso "purga"
dpkg -P restaura
igual_que "$tmp/antes" "la purga no dejó todo como estaba"

# The programs read a regular file at /opt/restaura/Restaura.ini: whatever
# was there before an upgrade is what must be in /etc afterwards.
desde_archivo() {
  local titulo="$1" instala="$2" edita="$3" espera_dist="$4"
  paso "$titulo"
  dpkg -i "$instala"
  if [ -n "$edita" ]; then
    sed -i 's|^Ruta de Ondaro Rededed=.*|Ruta de Ondaro Rededed=/srv/producto-editado|' "$ENLACE"
  fi
  [ -f "$ENLACE" ] && [ ! -L "$ENLACE" ] || falla "$ENLACE no es un archivo antes de actualizar"
  cp "$ENLACE" "$tmp/en-uso"
  dpkg -i "$mas_nuevo"
  cambios "$tmp/antes"
  [ "$(readlink "$ENLACE")" = "$CONF" ] || falla "tras actualizar, $ENLACE no es un enlace a $CONF"
  if [ -n "$edita" ]; then
    cmp -s "$tmp/en-uso" "$CONF" || falla "$CONF no es la configuración que se usaba"
  else
    grep -q '^Bitácora=' "$CONF" || falla "$CONF no es la del paquete"
  fi
  if [ -n "$espera_dist" ]; then
    [ -f "$CONF.dpkg-dist" ] || falla "no quedó la configuración del paquete en $CONF.dpkg-dist"
  else
    [ ! -e "$CONF.dpkg-dist" ] || falla "quedó $CONF.dpkg-dist sin motivo"
  fi
  [ ! -e /opt/restaura/Restaura.ini.dpkg-restaura ] || falla "quedó el archivo apartado por preinst"
  dpkg -P restaura
  igual_que "$tmp/antes" "la purga no dejó todo como estaba"
}
if [ -n "$viejo" ]; then
  desde_archivo "actualización desde la versión anterior, con su configuración editada" "$viejo" si si
  desde_archivo "actualización desde la versión anterior, sin editar su configuración" "$viejo" "" ""
fi
desde_archivo "un sed -i sobre el enlace lo cambió por un archivo; actualización" "$nuevo" si si

echo
if [ "$fallas" -gt 0 ]; then
  echo "$fallas fallas" >&2
  exit 1
fi
echo "ciclo correcto: instalación, actualización con la configuración editada, remove y purga"
