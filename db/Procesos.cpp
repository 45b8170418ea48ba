#include "db/Procesos.h"

namespace restaura {

std::vector<ConexionAjena> OtrasConexiones(ConexionPtr& cnn, const QStringList& bases, const QStringList& prefijos) {
  // The server's own threads have no database, or are not clients.
  ResultadoPtr r = Cnn(cnn).Ejecuta(QStringLiteral(
      "Select ID, USER, HOST, DB, COMMAND, TIME from information_schema.PROCESSLIST "
      "where ID <> CONNECTION_ID() and DB is not null and COMMAND not in ('Daemon', 'Binlog Dump') "
      "order by ID"));
  std::vector<ConexionAjena> lista;
  if (!r || r->Filas() == 0) return lista;
  const QDateTime ahora = QDateTime::currentDateTime();
  r->Primero();
  for (const std::vector<QString>& f : r->LeeFilas()) {
    const QString base = f.at(3);
    bool cuenta = bases.contains(base, Qt::CaseInsensitive);
    for (const QString& p : prefijos) cuenta = cuenta || base.startsWith(p, Qt::CaseInsensitive);
    if (!cuenta) continue;
    ConexionAjena c;
    c.id = f.at(0).toLongLong();
    c.usuario = f.at(1);
    c.host = f.at(2);
    c.base = base;
    c.orden = f.at(4);
    c.desde = ahora.addSecs(-f.at(5).toLongLong());
    lista.push_back(c);
  }
  return lista;
}

QString DescribeConexion(const ConexionAjena& c) {
  const bool inactiva = c.orden.compare(QStringLiteral("Sleep"), Qt::CaseInsensitive) == 0;
  return QStringLiteral("%1@%2 en '%3', %4 desde las %5 (conexión %6)")
      .arg(c.usuario, c.host, c.base,
           inactiva ? QStringLiteral("inactiva") : QStringLiteral("ocupada"),
           c.desde.toString(c.desde.date() == QDate::currentDate() ? QStringLiteral("HH:mm:ss")
                                                                    : QStringLiteral("HH:mm:ss 'del' dd/MM/yyyy")))
      .arg(c.id);
}

}  // namespace restaura
