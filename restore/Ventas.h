#pragma once
// The step in which the two restore modes treat the sales tables differently.
#include <QString>

#include "db/Odbc.h"
#include "lib/VistaRestaura.h"

namespace restaura {

// Replaces the sales tables' data and definition files of the temporary
// database by those of the current company database (`carpetaActual`); the
// current files are only read. Returns false when a file could not be
// deleted or copied, so that an incomplete temporary database never replaces
// the live one. A file missing in the temporary folder is reported and is no
// failure (older backups lack some tables); a file missing in the current
// database is not copied.
bool ReemplazaVentas(const QString& carpetaTemporal, const QString& carpetaActual);

// Deletes every normal file of `carpeta` except the data and definition files
// of the four sales tables kept by the accumulating mode. Subfolders
// ("reportes") stay. Returns false after the first deletion that fails
// (reported).
bool ApartaVentas(const QString& carpeta);

// The swap of the current database `stActual` (in the data directory
// `rutaDestino`) by a restored one is about to drop it: from here on no sale
// may go into it. Its sales tables are locked against every other
// connection and compared with what the sales step copied into the restored
// database; when they are the same they are dropped while still locked, so
// that a till's sale waits and then fails, rather than being committed into
// a database that is going. False (reported; the current database untouched)
// when sales were recorded during the restore or the lock could not be had.
// Without a copy made by the sales step there is nothing to compare: true.
bool RetiraVentasParaReemplazo(ConexionPtr& cnn, const QString& rutaDestino, const QString& stActual);

// The sales step of a restore in `modo`, on the temporary database folder
// `carpetaTemporal` (ending in "/"); the current database is
// rutaDestino + EmpresaActual().
bool TrataVentas(Modo modo, const QString& carpetaTemporal, const QString& rutaDestino);

}  // namespace restaura
