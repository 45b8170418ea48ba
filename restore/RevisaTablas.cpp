/*
 * Counts the rows of the tables a server lists in a database, and checks a database's tables
 * against such a count. RevisaTablasPuestas flushes tables, takes the server's list, and for each
 * table in that list or in the expected count can run a quick check and then compares the rows.
 * Every problem is kept per table rather than stopping the walk. TextoProblemas turns the problems
 * into one text.
 */
#include "restore/RevisaTablas.h"

#include <set>

namespace restaura {

namespace {

QString Nombre(const QString& base, const QString& tabla) {
  return Identificador(base) + QLatin1Char('.') + Identificador(tabla);
}

// The tables the server lists in `base`, lower-cased.
QStringList TablasListadas(ConexionPtr& cnn, const QString& base) {
  QStringList tablas;
  ResultadoPtr r = Cnn(cnn).Ejecuta(
      QStringLiteral("Select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = %1 order by TABLE_NAME")
          .arg(Cnn(cnn).Literal(base)));
  // A missing result or an empty database gives an empty list; names are lower-cased so they match
  // the keys that CuentaTablas stores.
  if (r && r->Filas() > 0) {
    r->Primero();
    for (const std::vector<QString>& f : r->LeeFilas()) tablas << f.at(0).toLower();
  }
  return tablas;
}

}  // namespace

std::int64_t CuentaTabla(ConexionPtr& cnn, const QString& base, const QString& tabla) {
  ResultadoPtr r = Cnn(cnn).Ejecuta(QStringLiteral("Select count(*) from ") + Nombre(base, tabla));
  // No row of the count is a Falla, which RevisaTablasPuestas records against that table.
  if (!r || r->FinDeDatos()) throw Falla(NumError::FallaProveedor, QStringLiteral("el servidor no dio la cuenta"));
  return r->CampoN(0).Valor().toLongLong();
}

namespace {

// "Check table … quick": empty when the server says the table is sound,
// otherwise its words.
QString Revisa(ConexionPtr& cnn, const QString& base, const QString& tabla) {
  ResultadoPtr r = Cnn(cnn).Ejecuta(QStringLiteral("Check table ") + Nombre(base, tabla) + QStringLiteral(" quick"));
  if (!r) return QStringLiteral("el servidor no respondió a la revisión");
  const int tipo = r->IndiceDe(QStringLiteral("Msg_type"));
  const int texto = r->IndiceDe(QStringLiteral("Msg_text"));
  // A result without the Msg_type or Msg_text columns is told the same as no result.
  if (tipo < 0 || texto < 0) return QStringLiteral("el servidor no respondió a la revisión");
  r->Primero();
  QString error, estado;
  if (!r->FinDeDatos()) {
    for (const std::vector<QString>& f : r->LeeFilas()) {
      const QString& t = f.at(static_cast<size_t>(tipo));
      const QString& m = f.at(static_cast<size_t>(texto));
      // Only the first error row is kept, while a later status row replaces an earlier one.
      if (t.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0 && error.isEmpty()) error = m;
      if (t.compare(QLatin1String("status"), Qt::CaseInsensitive) == 0) estado = m;
    }
  }
  if (!error.isEmpty()) return error;
  // Rows (status, OK) give empty, meaning sound; rows (error, X) then (status, OK) give X, because
  // an error outranks the status.
  if (estado.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0 ||
      estado.compare(QLatin1String("Table is already up to date"), Qt::CaseInsensitive) == 0)
    return {};
  return estado.isEmpty() ? QStringLiteral("la revisión no dijo que esté bien") : estado;
}

}  // namespace

ConteoTablas CuentaTablas(ConexionPtr& cnn, const QString& base) {
  ConteoTablas conteo;
  // A count that throws ends the whole count, so the caller gets no partial map.
  for (const QString& t : TablasListadas(cnn, base)) conteo[t] = CuentaTabla(cnn, base, t);
  return conteo;
}

std::vector<ProblemaTabla> RevisaTablasPuestas(ConexionPtr& cnn, const QString& base,
                                               const ConteoTablas& esperado, Revision revision,
                                               const QStringList& puedenCrecer) {
  std::vector<ProblemaTabla> problemas;
  std::set<QString> listadas;
  try {
    Cnn(cnn).Ejecuta(QStringLiteral("Flush tables"));
    // If the flush or the list fails, every expected table gets that failure, since none can be
    // looked at.
    for (const QString& t : TablasListadas(cnn, base)) listadas.insert(t);
  } catch (const Falla& f) {
    // Without the server's list nothing can be looked at.
    for (const auto& [tabla, filas] : esperado) problemas.push_back({tabla, f.Descripcion()});
    // With nothing expected, the database itself carries the failure, so a failure never yields an
    // empty result.
    if (problemas.empty()) problemas.push_back({base, f.Descripcion()});
    return problemas;
  }
  std::set<QString> todas = listadas;
  // The union reports both tables the count never had and tables the server no longer lists; a
  // std::set walks them in sorted order.
  for (const auto& [tabla, filas] : esperado) todas.insert(tabla);
  QString perdida;  // a lost connection: the rest cannot be looked at either
  for (const QString& tabla : todas) {
    if (!perdida.isEmpty()) {
      problemas.push_back({tabla, perdida});
      continue;
    }
    const auto esperada = esperado.find(tabla);
    if (esperada == esperado.end()) {
      problemas.push_back({tabla, QStringLiteral("no estaba en la base de datos verificada")});
      continue;
    }
    if (!listadas.count(tabla)) {
      problemas.push_back({tabla, QStringLiteral("el servidor no la encuentra")});
      continue;
    }
    try {
      if (revision == Revision::Completa) {
        const QString mal = Revisa(cnn, base, tabla);
        if (!mal.isEmpty()) {
          problemas.push_back({tabla, mal});
          continue;
        }
      }
      const std::int64_t filas = CuentaTabla(cnn, base, tabla);
      const bool crece = puedenCrecer.contains(tabla, Qt::CaseInsensitive);
      // A negative expected count skips the comparison. With 100 expected, 120 rows pass only for
      // a table in puedenCrecer, while 90 rows are always a problem.
      if (esperada->second >= 0 && filas != esperada->second && !(crece && filas > esperada->second))
        problemas.push_back({tabla, QStringLiteral("tiene %1 registros y la base de datos verificada tenía %2")
                                        .arg(filas)
                                        .arg(esperada->second)});
    } catch (const Falla& f) {
      problemas.push_back({tabla, f.Descripcion()});
      const auto* bd = dynamic_cast<const FallaBD*>(&f);
      // Once the server is unreachable, every later table gets this same description without being
      // queried.
      if (bd && bd->Inalcanzable()) perdida = f.Descripcion();
    }
  }
  return problemas;
}

QString TextoProblemas(const std::vector<ProblemaTabla>& problemas) {
  QStringList lineas;
  for (const ProblemaTabla& p : problemas) lineas << QStringLiteral("tabla '%1': %2").arg(p.tabla, p.motivo);
  // The lines are joined with carriage returns; no problems gives an empty text.
  return lineas.join(QLatin1Char('\r'));
}

}  // namespace restaura
