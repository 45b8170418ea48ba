/*
 * Hands out the one shared BasesDD, built on first call.
 */
#include "lib/BasesDD.h"

namespace restaura {

BasesDD& Bases() {
  static BasesDD bases;
  return bases;
}

}  // namespace restaura
