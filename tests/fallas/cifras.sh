#!/usr/bin/env bash
# Adds up the outcomes that the fault scenarios wrote into
# <build>/faltas/resultados.tsv (the last line of each scenario counts).
#   bash tests/fallas/cifras.sh [BUILD_DIR]
# Columns of a line: scenario, live company intact or correctly changed
# (1/0), files changed outside the allowed folders, failure reported as
# success (1/0), second run without the fault correct (1/0, "-" when none).
set -euo pipefail
raiz="$(cd "$(dirname "$0")/../.." && pwd)"
archivo="${1:-$raiz/build}/faltas/resultados.tsv"
[ -f "$archivo" ] || { echo "no hay resultados en $archivo: corra antes ctest -R Falta" >&2; exit 1; }
awk -F'\t' '
  { ultima[$1] = $0 }
  END {
    n = 0; bien = 0; fuera = 0; falsos = 0; segundas = 0; segundasBien = 0
    for (e in ultima) {
      split(ultima[e], c, "\t")
      n++
      if (c[2] == 1 && c[5] != "0") bien++
      fuera += c[3]
      falsos += c[4]
      if (c[5] != "-") { segundas++; if (c[5] == 1) segundasBien++ }
      if (c[2] != 1 || c[3] != 0 || c[4] != 0 || c[5] == "0") malos = malos "  " e "\n"
    }
    printf "Escenarios ejecutados:                               %d\n", n
    printf "Empresas vivas intactas o correctamente cambiadas:   %d de %d\n", bien, n
    printf "Archivos escritos fuera de las carpetas permitidas:  %d\n", fuera
    printf "Fallas informadas como éxito:                        %d\n", falsos
    printf "Segundas corridas sin la falla correctas:            %d de %d\n", segundasBien, segundas
    if (malos != "") printf "Escenarios con un resultado incorrecto:\n%s", malos
  }' "$archivo"
