#pragma once
// Message templates with several placeholders ("XXX", "YYY", ...).
#include <QString>
#include <initializer_list>
#include <utility>

namespace restaura {

// Fills a template in one pass: every placeholder, found without regard to
// case, is replaced by its value, and the text of a value already inserted
// is never searched again (a folder or name holding "YYY" stays as it is).
// Where two placeholders start at the same place, the first listed wins.
QString Rellena(const QString& plantilla,
                std::initializer_list<std::pair<QString, QString>> valores);

}  // namespace restaura
