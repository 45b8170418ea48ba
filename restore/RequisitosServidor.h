#pragma once
// What a restore needs of the database server, looked at before anything is
// written: that the program's user logs in, and the server's settings that
// the restore relies on (names in lower case; the data directory the
// program writes into is the one the server reads).
#include <QString>

#include "lib/DatosConexion.h"

namespace restaura {

struct RevisionServidor {
  enum class Estado {
    Apto,          // a restore can run against this server
    SinConexion,   // no connection for a reason that is no setting of the server:
                   // nobody answers, the driver cannot be loaded (its words in `texto`)
    NoApto,        // `texto` says what is wrong and what to change
  };
  Estado estado = Estado::NoApto;
  QString texto;
};

// Connects with `datos` to the general database and reads the settings:
// lower_case_table_names must be 1; `rutaDatos` ("URL de los datos del
// sistema") must be the server's datadir, or a mount of it whose database
// folders are exactly the server's databases. Shows nothing; the check of a
// set can call it too.
RevisionServidor RevisaServidor(const DatosConexion& datos, const QString& rutaDatos);

// The restore's look, with Bases()' connection settings, before anything is
// written: what makes the server unfit is shown ("ERROR", ending with
// `fin`), and the result is false. A server out of reach is no reason to
// stop here, nor is a driver that cannot be loaded: the verification's
// connection reports them as it always did (asking whether to retry a server
// out of reach), and looks at the server again once it is in. True when the
// restore may go on.
bool ServidorListoParaRestaurar(const QString& rutaDatos,
                                const QString& fin = QStringLiteral("No se restauró nada."));

}  // namespace restaura
