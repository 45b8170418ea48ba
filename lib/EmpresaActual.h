#pragma once
// The current company: the product names it (Ondaro.ini, "Ultima empresa"),
// the server keeps it under its own name. Every step of a restore takes the
// name from here, so that folders, statements and messages all use the one
// the server uses. The server is asked for its spelling once, by
// ConfirmaEmpresaActual (db/EmpresaActual.h).
#include <QString>
#include <QStringList>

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
// name), one of the server's own databases, or the product's general
// database. The restore and the check of a set both hold to it.
QString RazonEmpresaInvalida(const QString& nombre);

// Why a restore cannot run over the product's current company, in the words
// the restore and the check of a set both use; empty when it can.
QString TextoEmpresaInvalida();

// Checks the product's current company before anything is written; when it
// cannot be used, says why (a critical message) and returns false.
bool RevisaEmpresaActual();

// Takes the server's spelling of the current company from the databases it
// lists whose names differ from EmpresaActual() only in case (none when the
// server runs with lower-case names): the product's own spelling when it is
// among them, else the only one; otherwise the name stays as it is.
void AnotaEmpresaDelServidor(const QStringList& parecidas);

}  // namespace restaura
