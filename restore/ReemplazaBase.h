#pragma once
// Putting a restored, verified temporary database in place of the current
// company database: the current files are set aside in "dsh" & name first.
#include <QString>

#include "db/Odbc.h"
#include "lib/VistaRestaura.h"

namespace restaura {

// Sets the current database's files aside in RutaDestino & "dsh" & stActual
// and puts the temporary database's files in their place, by moving them
// within the data directory's file system (no byte is copied, so a full
// disk cannot stop it or its undo): the current tables are locked and
// their sales compared with the sales step's copy, their files move to the
// set-aside folder table by table (the server letting go of each), any
// other entry of the folder (a stray file, a subfolder) goes there too, and
// the restored files go in, each table's definition last. Then the look after
// writing (RevisaTablasPuestas): every table opens, passes its check and
// holds the rows verified in the temporary database. Any failure up to
// there puts the current database back, synced, and says so. Then the
// temporary database is dropped (its "reportes" go to the set-aside folder
// first); when BaseRestaurada names the general database, the files of its
// set-aside folder that its folder lacks are copied back and looked at.
// `cnnGeneral` is the open connection to the general database. True when
// the company was put in place and passed the look (and, for the general
// database, the missing files came back usable).
bool ReemplazaBase(VistaRestaura& vista, ConexionPtr& cnnGeneral, const QString& stActual,
                   const QString& stTemporal);

// While a replacement moves files, a hidden mark in the set-aside folder
// says what moves where. A run that finds the mark (the program ended
// half-way) puts the current database back first, with the same code a
// failed replacement uses, keeping any sale recorded into the restored
// company meanwhile, and says so. False (reported) when that could not be
// done: then nothing must be restored.
bool RecuperaReemplazoInterrumpido(VistaRestaura& vista);

// True while a replacement of the current company that did not finish
// needs its set-aside folder and the temporary database to be put right.
bool ReemplazoPendiente(const QString& rutaDestino);

// A new run of "&Proceder" begins: set-aside folders filled by earlier runs
// may be refreshed again. Within one run a set-aside folder is filled once,
// so that it keeps the database as it stood before the run.
void IniciaApartados();

// Folders of the data directory whose name differs only in case from one
// the run uses (the current company, its set-aside folder, a temporary
// database) are someone else's (a Windows copy, a leftover): they are named
// in a notice before anything is written, and never touched.
void AvisaCarpetasGemelas(VistaRestaura& vista);

}  // namespace restaura
