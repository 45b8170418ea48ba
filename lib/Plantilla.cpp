/*
 * Fills multi-placeholder message templates in a single left-to-right scan of the template.
 */
#include "lib/Plantilla.h"

namespace restaura {

QString Rellena(const QString& plantilla,
                std::initializer_list<std::pair<QString, QString>> valores) {
  QString r;
  r.reserve(plantilla.size());
  qsizetype i = 0;
  while (i < plantilla.size()) {
    bool insertado = false;
    for (const auto& [marca, valor] : valores) {
      // An empty marker would match at every position without advancing, so it is skipped.
      if (marca.isEmpty()) continue;
      if (QStringView(plantilla).mid(i).startsWith(marca, Qt::CaseInsensitive)) {
        r += valor;
        i += marca.size();
        insertado = true;
        break;
      }
    }
    if (!insertado) r += plantilla[i++];
  }
  return r;
}

}  // namespace restaura
