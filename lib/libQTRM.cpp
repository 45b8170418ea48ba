/*
 * Rounds progress percentages and hands out the one shared LibQTRM, created on first call.
 */
#include "lib/libQTRM.h"

namespace restaura {

int PorcentajeRedondeado(std::int64_t parte, std::int64_t total) {
  if (total <= 0) return parte > 0 ? 100 : 0;
  if (parte <= 0) return 0;
  __int128 n = static_cast<__int128>(parte) * 100;
  __int128 q = n / total;
  __int128 r = n % total;
  // halves go to the even neighbour
  if (2 * r > total || (2 * r == total && (q % 2) == 1)) ++q;
  return q > 100 ? 100 : static_cast<int>(q);
}

const LibQTRM& libQTRM() {
  static const LibQTRM instancia;
  return instancia;
}

}  // namespace restaura
