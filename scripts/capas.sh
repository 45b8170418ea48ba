#!/usr/bin/env bash
# Includes run one way: front ends -> startup -> restore -> sales -> backup, db
# -> lib, and db/ does not include the start-up settings holder. Lists every
# include that runs against that; exit 1 if any.
set -euo pipefail
raiz="$(cd "$(dirname "$0")/.." && pwd)"
cd "$raiz"
nivel() {
  case "$1" in
    lib) echo 0 ;; db | backup) echo 1 ;; sales) echo 2 ;; restore) echo 3 ;;
    startup) echo 4 ;; ventanas | consola) echo 5 ;; *) echo -1 ;;
  esac
}
malas=0
for carpeta in lib db backup sales restore startup ventanas consola; do
  n="$(nivel "$carpeta")"
  for archivo in "$carpeta"/*.h "$carpeta"/*.cpp; do
    [ -f "$archivo" ] || continue
    while IFS= read -r destino; do
      [ "$destino" = "$carpeta" ] && continue
      m="$(nivel "$destino")"
      [ "$m" -lt 0 ] && continue
      if [ "$m" -ge "$n" ]; then
        echo "$archivo incluye $destino/ (capa $m, no inferior a $n)"
        malas=$((malas + 1))
      fi
    done < <(sed -n 's/^#include "\([a-z]*\)\/.*/\1/p' "$archivo")
  done
done
# db/ takes its connection settings as a value, never from the start-up holder.
while IFS= read -r archivo; do echo "$archivo incluye lib/BasesDD.h (db/ recibe la conexión como valor)"; malas=$((malas + 1)); done < <(grep -l '^#include "lib/BasesDD.h"' db/*.h db/*.cpp || true)
[ "$malas" -eq 0 ] || exit 1
echo "capas: ninguna inclusión hacia arriba"
