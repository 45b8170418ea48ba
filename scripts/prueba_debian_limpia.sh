#!/usr/bin/env bash
# The package on a minimal Debian made with debootstrap, as an administrator
# would meet it:
#   1. its life: install, edited settings, upgrade, remove, purge
#      (scripts/ciclo_paquete.sh);
#   2. Debian's stock MariaDB prepared as the README's "Instalar" section says,
#      and the demo sets restored against it, as root and as the server's
#      user;
#   3. the desktop entry's command run by a desktop user on a virtual display,
#      with the system bus and polkit running.
# Not part of the test suite: it needs root, debootstrap and the Debian
# archive (a few minutes the first time; the root is kept for the next run).
# Parts 2 and 3 run in a network namespace of their own, so that the server's
# port and the display are this root's only.
#   prueba_debian_limpia.sh PACKAGE.deb [OLD_PACKAGE.deb] [ROOT_DIR]
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
paquete="$(realpath "$1")"
viejo="${2:+$(realpath "$2")}"
R="${3:-/var/tmp/restaura-debian}"
MIRROR="${MIRROR:-http://deb.debian.org/debian}"
[ "$(id -u)" -eq 0 ] || { echo "hace falta root" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "hace falta debootstrap (apt-get install debootstrap)" >&2; exit 2; }

if [ ! -x "$R/usr/bin/apt-get" ]; then
  debootstrap --variant=minbase bookworm "$R" "$MIRROR"
fi
montados=()
monta() { mount "$@"; montados=("${@: -1}" "${montados[@]}"); }
desmonta() { for m in "${montados[@]}"; do umount "$m" || true; done; }
trap desmonta EXIT
monta -t proc proc "$R/proc"
monta --bind /dev "$R/dev"
monta --bind /dev/pts "$R/dev/pts"
cp /etc/resolv.conf "$R/etc/resolv.conf"
[ -s "$R/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$R/etc/hosts"
# services are started by hand below, never by package installs
printf '#!/bin/sh\nexit 101\n' >"$R/usr/sbin/policy-rc.d"
chmod +x "$R/usr/sbin/policy-rc.d"

rm -rf "$R/tmp/restaura" && mkdir -p "$R/tmp/restaura"
cp -r "$raiz/scripts" "$R/tmp/restaura/"
cp "$paquete" "$R/tmp/restaura/nuevo.deb"
[ -z "$viejo" ] || cp "$viejo" "$R/tmp/restaura/viejo.deb"

# The package's dependencies come from the package itself; what the checks
# below use besides.
chroot "$R" sh -c 'export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends /tmp/restaura/nuevo.deb mariadb-server mariadb-client \
    iproute2 procps logrotate dbus xvfb x11-utils xauth >/dev/null
  dpkg -P restaura >/dev/null
  install -d -m 0755 /etc/opt   # as base-files leaves it; the purge above took it away'

echo "===== 1. la vida del paquete"
chroot "$R" bash /tmp/restaura/scripts/ciclo_paquete.sh /tmp/restaura/nuevo.deb ${viejo:+/tmp/restaura/viejo.deb}

echo "===== 2. un servidor MariaDB de Debian preparado como dice el README"
cat >"$R/tmp/restaura/servidor.sh" <<'FIN'
set -euo pipefail
ip link set lo up
export LC_ALL=C.UTF-8
demo=/tmp/restaura/demo
rm -rf "$demo"
# the demo's company and sets, written by a private server
bash /tmp/restaura/scripts/demo_datos.sh "$demo/servidor/datos" 33061 >/dev/null
bash /tmp/restaura/scripts/demo_respaldos.sh "$demo/servidor/datos" "$demo/respaldos" >/dev/null
bash /tmp/restaura/scripts/demo_ventas.sh "$demo/servidor/datos" "$demo/respaldos" >/dev/null
bash /tmp/restaura/scripts/servidor.sh detiene "$demo/servidor"
dpkg -i /tmp/restaura/nuevo.deb >/dev/null

cat >/etc/mysql/mariadb.conf.d/60-restaura.cnf <<'CNF'
[mysqld]
lower_case_table_names = 1
default_storage_engine = MyISAM
CNF
install -d -o mysql -g mysql /run/mysqld
rm -rf /var/lib/mysql/{datos1,dshdatos1,temporalita1,duruzerivorar,restaura.candado}
for b in duruzerivorar datos1; do    # the product's databases
  cp -a "$demo/servidor/datos/$b" /var/lib/mysql/
  chown -R mysql:mysql "/var/lib/mysql/$b"
done
/usr/sbin/mariadbd --user=mysql >/tmp/restaura/mariadbd.log 2>&1 &
for i in $(seq 60); do mariadb-admin ping >/dev/null 2>&1 && break; sleep 0.5; done
mariadb <<'SQL'
DROP USER IF EXISTS 'restaura'@'localhost';
CREATE USER 'restaura'@'localhost' IDENTIFIED BY 'contraseña';
GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER,
  CREATE TEMPORARY TABLES, LOCK TABLES, RELOAD, PROCESS
  ON *.* TO 'restaura'@'localhost';
SQL
mkdir -p /opt/ondaropremium
printf '[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=3306\r\nMySQLUsuario=restaura\r\nMySQLPassword=contraseña\r\n' \
  >/opt/ondaropremium/Registro.ini
printf '[Particulares]\r\nUltima empresa=datos1\r\n' >/opt/ondaropremium/Ondaro.ini
mariadb -h 127.0.0.1 -P 3306 -u restaura -pcontraseña -e \
  'select @@lower_case_table_names, @@default_storage_engine, @@datadir; show grants'
fallas=0
restaura() {
  local quien="$1"; shift
  if runuser -u "$quien" -- restaura-consola --ruta "$demo/respaldos" "$@" --si </dev/null >/tmp/restaura/salida.txt 2>&1 &&
    grep -q 'Restauración efectuada' /tmp/restaura/salida.txt; then
    echo "$quien $*: Restauración efectuada"
  else
    echo "FALLA: $quien $*:"; tail -5 /tmp/restaura/salida.txt; fallas=$((fallas + 1))
  fi
}
restaura root --respaldo abr2313G.CAT --modo todo
restaura mysql --respaldo may0213G.CAT --modo ventas
restaura mysql --respaldo may0113G.CAT --modo todo
grep -E '^(===|Usuario|Fin)' /var/log/restaura/Restaura.log | tail -9
find /var/lib/mysql/datos1 -name '*.ibd' | grep -q . && { echo "FALLA: tablas InnoDB en datos1"; fallas=$((fallas + 1)); }
mariadb-admin shutdown
wait
dpkg -P restaura >/dev/null
rm -rf /opt/ondaropremium /etc/mysql/mariadb.conf.d/60-restaura.cnf
exit "$fallas"
FIN
unshare -n chroot "$R" bash /tmp/restaura/servidor.sh

echo "===== 3. la entrada de escritorio: pkexec en la pantalla del usuario"
cat >"$R/tmp/restaura/pkexec.sh" <<'FIN'
set -uo pipefail
ip link set lo up
id prueba >/dev/null 2>&1 || useradd -m prueba
dpkg -i /tmp/restaura/nuevo.deb >/dev/null
# a product folder, so that the start-up opens the main window
mkdir -p /opt/ondaropremium
printf '[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=3306\r\n' >/opt/ondaropremium/Registro.ini
printf '[Particulares]\r\nUltima empresa=datos1\r\n' >/opt/ondaropremium/Ondaro.ini
mkdir -p /run/dbus && rm -f /run/dbus/pid
dbus-daemon --system --fork
/usr/lib/polkit-1/polkitd --no-debug >/tmp/restaura/polkitd.log 2>&1 &
su prueba -c 'touch ~/.Xauthority; xauth add :99 . $(mcookie)'
Xvfb :99 -auth /home/prueba/.Xauthority -screen 0 1024x768x24 >/tmp/restaura/xvfb.log 2>&1 &
sleep 3
orden="$(sed -n 's/^Exec=//p' /usr/share/applications/restaura.desktop)"
como_usuario() { su prueba -c "cd ~; DISPLAY=:99 XAUTHORITY=/home/prueba/.Xauthority $1"; }
fallas=0
# Without an administrator's password (no agent to type it into) it is refused.
if como_usuario "timeout 20 $orden" </dev/null >/tmp/restaura/sin-permiso.txt 2>&1; then
  echo "FALLA: pkexec abrió la ventana sin contraseña"; fallas=$((fallas + 1))
else
  echo "sin contraseña: se niega ($(tail -1 /tmp/restaura/sin-permiso.txt))"
fi
# A rule answers yes for this package's action only, standing in for the
# password: pkexec picks that action only when the program is the one the
# action names, and only then keeps the display.
cat >/etc/polkit-1/rules.d/50-prueba-restaura.rules <<'JS'
polkit.addRule(function(action, subject) {
  if (action.id == "org.ondarorededed.restaura" && subject.user == "prueba")
    return polkit.Result.YES;
});
JS
sleep 2
como_usuario "$orden" </dev/null >/tmp/restaura/ventana.txt 2>&1 &
ventana=""
for i in $(seq 30); do
  sleep 1
  ventana="$(DISPLAY=:99 XAUTHORITY=/home/prueba/.Xauthority xwininfo -root -tree 2>/dev/null | grep -o '"Restauración especial[^"]*"' || true)"
  [ -n "$ventana" ] && break
done
if [ -n "$ventana" ] && [ "$(ps -o user= -C restaura | head -1)" = root ]; then
  echo "con la acción del paquete: la ventana $ventana, de root, en la pantalla de prueba"
else
  echo "FALLA: no se vio la ventana de root en la pantalla del usuario"; cat /tmp/restaura/ventana.txt; fallas=$((fallas + 1))
fi
pkill -x restaura; pkill -x Xvfb; pkill -x polkitd; pkill -x dbus-daemon
rm -f /etc/polkit-1/rules.d/50-prueba-restaura.rules
dpkg -P restaura >/dev/null
rm -rf /opt/ondaropremium
exit "$fallas"
FIN
# a process namespace too, so that the pkill above ends this root's processes only
unshare -n --pid --fork --mount-proc="$R/proc" chroot "$R" bash /tmp/restaura/pkexec.sh
echo "prueba en Debian limpia correcta"
