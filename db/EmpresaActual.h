#pragma once
// The current company: the product names it (Ondaro.ini, "Ultima empresa"),
// the server keeps it under its own name. Every step of a restore takes the
// name from here, so that folders, statements and messages all use the one
// the server uses.
#include <QString>

#include "db/Odbc.h"

namespace restaura {

// The current company's database name as the server keeps it: the product's
// name in lower case (the server runs with lower-case table names), or the
// spelling "Show databases" gave once ConfirmaEmpresaActual ran. Empty when
// the product's name cannot be used (see RevisaEmpresaActual).
QString EmpresaActual();

// Why the product's name cannot be the current company of a restore, or
// empty when it can: it must be a plain name of letters, digits and "_"
// (a space, an accent or any other character lives in a folder whose name
// the server encodes, which the program does not write), and must not be a
// name the restore uses for itself ("temporalita" & a number, "dsh" & a
// name) or one of the server's own databases.
QString RazonEmpresaInvalida(const QString& nombre);

// Checks the product's current company before anything is written; when it
// cannot be used, says why (a critical message) and returns false.
bool RevisaEmpresaActual();

// Where the restore first talks to the server: the spelling of the current
// company that "Show databases" lists (a database that does not exist yet
// keeps the lower-case name). Errors of the statement reach the caller.
void ConfirmaEmpresaActual(ConexionPtr& cnn);

}  // namespace restaura
