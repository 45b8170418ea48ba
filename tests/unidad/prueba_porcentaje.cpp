/*
 * Checks that PorcentajeRedondeado rounds part/total to the nearest whole percent with halves
 * going to the even side (1/200 gives 0, 3/200 gives 2, 5/200 gives 2), caps the result at 100,
 * and gives 0 when the total is 0.
 */
#include <gtest/gtest.h>

#include "lib/libQTRM.h"

using restaura::PorcentajeRedondeado;

TEST(PorcentajeRedondeado, RedondeaAlParYTopaEnCien) {
  struct Caso { std::int64_t parte, total; int esperado; };
  const Caso casos[] = {
      {1, 3, 33}, {2, 3, 67}, {1, 200, 0}, {3, 200, 2}, {5, 200, 2}, {7, 200, 4},
      {0, 10, 0}, {10, 10, 100}, {11, 10, 100}, {0, 0, 0},
      // counts beyond 32 bits stay exact
      {std::int64_t{3} << 32, std::int64_t{4} << 32, 75},
      {INT64_MAX / 2, INT64_MAX, 50},
  };
  for (const auto& c : casos)
    EXPECT_EQ(PorcentajeRedondeado(c.parte, c.total), c.esperado) << c.parte << "/" << c.total;
}
