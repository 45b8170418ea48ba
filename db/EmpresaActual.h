#pragma once
// The server's side of the current company (lib/EmpresaActual.h): the
// spelling under which the server keeps it.
#include "db/Odbc.h"
#include "lib/EmpresaActual.h"

namespace restaura {

// Where the restore first talks to the server: the spelling of the current
// company that "Show databases" lists (a database that does not exist yet
// keeps the lower-case name). Errors of the statement reach the caller.
void ConfirmaEmpresaActual(ConexionPtr& cnn);

}  // namespace restaura
