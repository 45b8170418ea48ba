#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test with ctest: once in
# build/, and once more in build-sanitizadores/, built with the address and
# undefined-behaviour sanitizers (RESTAURA_SANITIZADORES=0 leaves that run
# out). Arguments go to both ctest runs. Exit status 0 only when both pass.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
"$raiz/scripts/instala.sh"
"$raiz/scripts/capas.sh"

# The tests register the ODBC driver in folders of their own; an empty
# system registration makes sure none of them leans on one made by the demo
# or by an installation.
odbc_vacio="$(mktemp -d)"
trap 'rm -rf "$odbc_vacio"' EXIT

# The tests program failures through the test seams, built only on request.
"$raiz/scripts/compila.sh" "$raiz/build" -DRESTAURA_COSTURAS_DE_PRUEBA=ON
# The Debian package is built from a build of its own, without the test
# seams; its test (Paquete.Debian) checks that build's package.
"$raiz/scripts/paquete.sh" "$raiz/build-paquete" >/dev/null
estado=0
(cd "$raiz/build" && ODBCSYSINI="$odbc_vacio" ctest --output-on-failure -j"$(nproc)" "$@") || estado=1

if [ "${RESTAURA_SANITIZADORES:-1}" != 0 ]; then
  "$raiz/scripts/compila.sh" "$raiz/build-sanitizadores" \
    -DRESTAURA_COSTURAS_DE_PRUEBA=ON -DRESTAURA_SANITIZADORES=ON
  # The first finding ends the program that made it (the test fails), with
  # its stack; tests/sanitizadores.supp says why each leak it lists is not ours.
  # The repeated run on the InnoDB server (label innodb) and the package's
  # test (the package is built without the sanitizers) are not repeated here.
  # No strict_string_checks: it also judges the uninstrumented ODBC driver's
  # strndup of a buffer without a closing NUL, which is correct.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$raiz/tests/sanitizadores.supp:print_suppressions=0"
  (cd "$raiz/build-sanitizadores" &&
    ODBCSYSINI="$odbc_vacio" ctest --output-on-failure -j"$(nproc)" -LE innodb -E '^Paquete' "$@") || estado=1
fi
exit "$estado"
