#include "db/Procesos.h"

#include <set>

#include <QRegularExpression>

namespace restaura {

namespace {

// A database named in a statement as the first part of a full table name:
// `datos1`.tickets, DATOS1 . tickets; not "misdatos1.x" nor a column "t.x".
QRegularExpression NombraBase(const QStringList& bases, const QStringList& prefijos) {
  QStringList nombres;
  for (const QString& b : bases)
    if (!b.isEmpty()) nombres << QRegularExpression::escape(b);
  for (const QString& p : prefijos)
    if (!p.isEmpty()) nombres << QRegularExpression::escape(p) + QStringLiteral("[0-9A-Za-z_$]*");
  if (nombres.isEmpty()) return QRegularExpression(QStringLiteral("(?!)"));
  return QRegularExpression(QStringLiteral("(?:^|[^0-9A-Za-z_$.`])`?(?:") + nombres.join(QLatin1Char('|')) +
                                QStringLiteral(")`?\\s*\\.\\s*[`0-9A-Za-z_$]"),
                            QRegularExpression::CaseInsensitiveOption);
}

// Server error: "Access denied; you need (at least one of) the PROCESS
// privilege(s) for this operation".
constexpr int kFaltaPrivilegio = 1227;

}  // namespace

// Sessions of this process that it has closed (see AnotaConexionPropia).
std::set<qint64>& ConexionesPropias() {
  static std::set<qint64> propias;
  return propias;
}

void AnotaConexionPropia(ConexionPtr& cnn) {
  try {
    ResultadoPtr r = Cnn(cnn).Ejecuta(QStringLiteral("Select CONNECTION_ID()"));
    if (r && r->Filas() > 0) {
      r->Primero();
      ConexionesPropias().insert(r->CampoN(0).Valor().toLongLong());
    }
  } catch (const Falla&) {
    // Without its number the session may be listed a moment; nothing else.
  }
}

std::vector<ConexionAjena> OtrasConexiones(ConexionPtr& cnn, const QStringList& bases, const QStringList& prefijos) {
  // The server's own threads are not clients; a client with no current
  // database may still write a company's tables by their full names.
  ResultadoPtr r = Cnn(cnn).Ejecuta(QStringLiteral(
      "Select ID, USER, HOST, DB, COMMAND, TIME, INFO from information_schema.PROCESSLIST "
      "where ID <> CONNECTION_ID() and COMMAND not in ('Daemon', 'Binlog Dump') "
      "order by ID"));
  std::vector<ConexionAjena> lista;
  if (!r || r->Filas() == 0) return lista;
  const QRegularExpression nombra = NombraBase(bases, prefijos);
  const QDateTime ahora = QDateTime::currentDateTime();
  r->Primero();
  for (const std::vector<QString>& f : r->LeeFilas()) {
    const QString base = f.at(3);
    const QString sentencia = f.at(6);
    bool cuenta = !base.isNull() && bases.contains(base, Qt::CaseInsensitive);
    for (const QString& p : prefijos) cuenta = cuenta || (!base.isNull() && base.startsWith(p, Qt::CaseInsensitive));
    cuenta = cuenta || (!sentencia.isNull() && nombra.match(sentencia).hasMatch());
    if (!cuenta) continue;
    if (ConexionesPropias().count(f.at(0).toLongLong()) > 0) continue;
    ConexionAjena c;
    c.id = f.at(0).toLongLong();
    c.usuario = f.at(1);
    c.host = f.at(2);
    c.base = base;
    c.orden = f.at(4);
    c.sentencia = sentencia;
    c.desde = ahora.addSecs(-f.at(5).toLongLong());
    lista.push_back(c);
  }
  return lista;
}

bool VeOtrosUsuarios(ConexionPtr& cnn) {
  // The server's own answer, which counts a privilege held through a role
  // too (information_schema.USER_PRIVILEGES does not).
  try {
    Cnn(cnn).Ejecuta(QStringLiteral("Show engine innodb status"));
  } catch (const FallaBD& f) {
    if (f.Nativo() == kFaltaPrivilegio) return false;
    throw;
  }
  return true;
}

QString DescribeConexion(const ConexionAjena& c) {
  const bool inactiva = c.orden.compare(QStringLiteral("Sleep"), Qt::CaseInsensitive) == 0;
  QString texto =
      QStringLiteral("%1@%2 %3, %4 desde las %5 (conexión %6)")
          .arg(c.usuario, c.host,
               c.base.isNull() ? QStringLiteral("sin base de datos") : QStringLiteral("en '%1'").arg(c.base),
               inactiva ? QStringLiteral("inactiva") : QStringLiteral("ocupada"),
               c.desde.toString(c.desde.date() == QDate::currentDate() ? QStringLiteral("HH:mm:ss")
                                                                        : QStringLiteral("HH:mm:ss 'del' dd/MM/yyyy")))
          .arg(c.id);
  if (!c.sentencia.isNull()) {
    QString s = c.sentencia.simplified();
    if (s.size() > 100) s = s.left(100) + QStringLiteral("…");
    texto += QStringLiteral(": ") + s;
  }
  return texto;
}

}  // namespace restaura
