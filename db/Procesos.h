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
  QString sentencia;  // what it runs right now (null when idle)
  QDateTime desde;  // since when in its present state (idle or busy): the
                    // server keeps no time of the connection's start
};

// The other sessions of the server (not `cnn`'s own, not the server's
// threads) whose current database is one of `bases` or starts with one of
// `prefijos`, or whose statement names a table of such a database by its
// full name ("datos1.tickets", from another database or none); names are
// compared without regard to case.
std::vector<ConexionAjena> OtrasConexiones(ConexionPtr& cnn, const QStringList& bases, const QStringList& prefijos);

// Notes `cnn`'s session (before the program closes it) as the program's own:
// the server may still list it for a moment after it is closed, busy with its
// last statement, and it must not pass for someone else's.
void AnotaConexionPropia(ConexionPtr& cnn);

// Whether the process list shows `cnn`'s user the sessions of other users:
// only with the PROCESS privilege (given or through a role); without it the
// server lists the user's own sessions alone.
bool VeOtrosUsuarios(ConexionPtr& cnn);

// One line per connection: user@host, database, state and since when, and
// the statement when that is how it reaches a company.
QString DescribeConexion(const ConexionAjena& c);

}  // namespace restaura
