#pragma once
// The server's process list: who else is connected to the companies'
// databases.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "db/Odbc.h"

namespace restaura {

struct ConexionAjena {
  qint64 id = 0;
  QString usuario, host, base, orden;  // orden: the server's Command ("Sleep", "Query", …)
  QDateTime desde;  // since when in its present state (idle or busy): the
                    // server keeps no time of the connection's start
};

// The other sessions of the server (not `cnn`'s own, not the server's
// threads) whose current database is one of `bases` or starts with one of
// `prefijos` (both compared without regard to case).
std::vector<ConexionAjena> OtrasConexiones(ConexionPtr& cnn, const QStringList& bases, const QStringList& prefijos);

// One line per connection: user@host, database, state and since when.
QString DescribeConexion(const ConexionAjena& c);

}  // namespace restaura
