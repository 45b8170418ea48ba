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

// The six sales tables, by name.
QStringList TablasDeVentas();

// The SHA-1 of a file's bytes; null when it cannot be read.
QByteArray HuellaDeArchivo(const QString& ruta);

// The swap of the current database `stActual` (in the data directory
// `rutaDestino`) is about to set it aside, with its tables locked against
// every other connection: its sales files are compared with what the sales
// step copied into the restored database. False (reported; the caller
// leaves the current database as it is) when a sale was recorded or
// changed since then; true when they are the same, or when the sales step
// copied nothing from this database. What the sales step noted is used
// once.
bool VentasSinCambios(const QString& rutaDestino, const QString& stActual);

// The sales step of a restore in `modo`, on the temporary database folder
// `carpetaTemporal` (ending in "/"); the current database is
// rutaDestino + EmpresaActual().
bool TrataVentas(Modo modo, const QString& carpetaTemporal, const QString& rutaDestino);

}  // namespace restaura
