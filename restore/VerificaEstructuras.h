#pragma once
// Bringing a restored temporary database up to the reference structure kept
// in `estructuras` of the general database, before it replaces the current
// company database or its sales are merged.
#include <QString>
#include <cstdint>

#include "db/Odbc.h"
#include "db/TempDeODBC.h"
#include "lib/CuadroPorcentaje.h"
#include "lib/VistaRestaura.h"

namespace restaura {

// Repairs every table of the view's CarpetaTemporal, then verifies each table
// of the reference against its definition and rebuilds the ones that differ
// (through the scratch table `tablitatmp`); tables the backup lacks are
// created empty. At the end, in mode ExceptuandoVentas, ReemplazaBase puts
// the temporary database in place of EmpresaActual().
// `stBase` (the temporary database) is lower-cased in the caller's variable.
// True only when every step succeeded. A repair that fails, a rebuild that
// could not copy every row, a connection that did not open: reported, false,
// and the current database is left as it was. Errors of the statements
// themselves (Falla) reach the caller, which reports them.
bool VerificaEstructuras(VistaRestaura& vista, QString& stBase, std::int16_t ordinal);

// Copies every row of `origen` into `destino` (an empty table), column by
// column for the columns both tables have, matched by name: a NULL becomes
// the empty value of its column's type, exactly as the row-by-row copy of
// PasaCampos writes it. When the shared columns have the same types on both
// sides the server copies the rows in a few statements; otherwise they go
// through the program in statements of `filasPorSentencia` rows. `barra`
// (may be null) advances from 0 to 100 on the way. Returns the rows that
// reached `destino`, or -1 after a failure that was reported.
std::int64_t CopiaRegistros(ConexionPtr& cnn, const QString& origen, const QString& destino,
                            CuadroPorcentaje* barra, int filasPorSentencia = 500);

// The reference rows of one table of `estructuras` (the general database's
// connection `general`), as CreaTabla takes them. False after the message
// when they cannot be read.
bool LeeDefinicionesDeReferencia(ConexionPtr& general, const QString& tabla, Definiciones& defs);

// Repairs one table of the folder `carpeta` (ending in "/") of database
// `stBase` the way a restore repairs it: without losing a row its own index
// file counts, and passing "Check table" after it; otherwise not correct,
// with the server's words. The check of a set repairs its scratch copy with
// it, so that both hold to one rule.
Reparacion ReparaTablaSinPerder(ConexionPtr& base, const QString& stBase, const QString& carpeta,
                                 const QString& tabla);

// The same copy, always through the program (the path taken when types
// differ); for tests that hold the two paths side by side.
std::int64_t CopiaRegistrosPorPrograma(ConexionPtr& cnn, const QString& origen,
                                       const QString& destino, CuadroPorcentaje* barra,
                                       int filasPorSentencia = 500);

}  // namespace restaura
