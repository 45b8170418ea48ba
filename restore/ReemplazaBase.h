#pragma once
// Putting a restored, verified temporary database in place of the current
// company database: the current files are set aside in "dsh" & name first.
#include <QString>

#include "db/Odbc.h"
#include "lib/VistaRestaura.h"

namespace restaura {

// Sets the current database's files aside (RutaDestino & "dsh" & stActual),
// drops it, fills a folder of its name with the temporary database's plain
// files and drops the temporary database; its "reportes" go to the set-aside
// folder first. When BaseRestaurada names the general database, the files
// of its set-aside folder that its folder lacks are copied back.
// `cnnGeneral` is the open connection to the general database.
// True when every step succeeded. A set-aside copy that is not whole stops
// everything before the current database is dropped; later failures are
// reported with the place of the former files.
bool ReemplazaBase(VistaRestaura& vista, ConexionPtr& cnnGeneral, const QString& stActual,
                   const QString& stTemporal);

// While the current database is dropped and refilled, a hidden mark in its
// set-aside folder names the files set aside. A run that finds the mark (the
// program ended half-way through a replacement) puts the set-aside files back
// first, with a notice. False (reported) when that could not be done: then
// nothing must be restored.
bool RecuperaReemplazoInterrumpido(VistaRestaura& vista);

// True while a replacement of the current company that did not finish
// needs its set-aside folder and the temporary database to be put right.
bool ReemplazoPendiente(const QString& rutaDestino);

// A new run of "&Proceder" begins: set-aside folders filled by earlier runs
// may be refreshed again. Within one run a set-aside folder is filled once,
// so that it keeps the database as it stood before the run.
void IniciaApartados();

}  // namespace restaura
