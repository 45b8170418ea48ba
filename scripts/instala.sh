#!/usr/bin/env bash
# Installs the Debian packages the program, its demo and its tests need.
# Idempotent: quick when everything is already there.
set -euo pipefail
PAQUETES=(
  g++ cmake ninja-build ccache
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libqt6test6
  unixodbc unixodbc-dev odbc-mariadb
  mariadb-server mariadb-client mariadb-test-data
  libgtest-dev libcli11-dev
  xvfb xauth
  dpkg-dev file   # the Debian package: dpkg-shlibdeps, and file for CPack
  lintian   # the package's test runs it
  desktop-file-utils libxml2-utils polkitd   # the package's desktop entry and polkit action (polkit's DTD), checked
  logrotate man-db   # the package's journal rotation and manual page, run by its test
  acl            # setfacl and getfacl: the settings tests give a file an access list
)
faltan=()
for p in "${PAQUETES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltan+=("$p")
done
if [ ${#faltan[@]} -eq 0 ]; then
  exit 0
fi
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# The packaged server must not start as a system service: the program's
# scripts start a private one. The blocking policy is removed however the
# install ends.
if [ ! -e /usr/sbin/policy-rc.d ]; then
  trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
  $SUDO chmod +x /usr/sbin/policy-rc.d
fi
if ! $SUDO apt-get update -qq; then
  echo "aviso: apt-get update falló; se intenta instalar con las listas de paquetes que hay" >&2
fi
$SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=600 "${faltan[@]}"
