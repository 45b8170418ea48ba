/*
 * Checks and rewrites the file names a restore writes. Each function works on one name and keeps
 * no state.
 */
#include "lib/Nombres.h"

namespace restaura {

bool EsReporte(const QString& nombre) {
  const QString minusculas = nombre.toLower();
  // The tests run on the lower-cased name, so "AUXILIAR.MDB" and "x.RPT.bak" both count as
  // reports.
  return minusculas == QLatin1String("auxiliar.mdb") || minusculas.contains(QLatin1String(".rpt"));
}

bool EsNombreSimple(const QString& nombre) {
  if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..")) return false;
  for (const QChar c : nombre) {
    const char16_t u = c.unicode();
    if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

QString NombreEnBase(const QString& nombre) {
  const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
  // No dot, or only a leading one as in ".frm", leaves the name unchanged. "Ventas.FRM" becomes
  // "ventas.frm" and "Ventas.myd" becomes "ventas.MYD".
  if (punto <= 0) return nombre;
  const QString ext = nombre.mid(punto + 1).toLower();
  const QString tabla = nombre.left(punto).toLower();
  if (ext == QLatin1String("frm")) return tabla + QLatin1String(".frm");
  if (ext == QLatin1String("myd")) return tabla + QLatin1String(".MYD");
  if (ext == QLatin1String("myi")) return tabla + QLatin1String(".MYI");
  return nombre;
}

QString NombreVisible(const QString& nombre) {
  QString r;
  for (const QChar c : nombre) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7f)
      r += QStringLiteral("\\x%1").arg(static_cast<int>(u), 2, 16, QLatin1Char('0'));
    else
      r += c;
  }
  return r;
}

}  // namespace restaura
