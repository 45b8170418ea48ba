#pragma once
// The temporary databases ("temporalita" & ordinal) are the restore's own:
// a mark in the folder says so when the restore creates one. Only a folder
// with the mark is emptied, discarded or dropped; any other database of
// that name is someone else's, and is left exactly as it is.
#include <QString>
#include <QStringList>

#include "db/Odbc.h"

namespace restaura {

// The name of the mark inside a temporary database's folder. Its extension
// is one that "Drop database" removes with the tables, so that the mark
// never keeps the folder from being dropped.
QString MarcaDeBaseTemporal();

// Writes the mark into `carpeta`, owned as the data directory `rutaDestino`
// is. Throws Falla.
void MarcaBaseTemporal(const QString& carpeta, const QString& rutaDestino);

// True when `carpeta` is a folder that holds the restore's mark.
bool EsBaseTemporalPropia(const QString& carpeta);

// The message for a database of a temporary database's name that the
// restore did not make: it names the database and says what to do.
QString TextoBaseTemporalAjena(const QString& carpeta);

// Moves an entry of the data directory that a step cannot use (a subfolder
// in a temporary database's folder, a stray file of a company's folder)
// into the set-aside folder `apartado` (created when missing), under its
// name or, when that is taken, its name with " (2)", " (3)"... Nothing is
// deleted. Returns the path it went to. Throws Falla.
QString ApartaEntrada(const QString& ruta, const QString& apartado, const QString& rutaDestino);

// Removes a temporary database of the restore's own (its files, its
// "reportes", its mark and its folder); one without the mark, or a link, is
// left alone. With an open connection the server first lets go of its
// tables. Best effort: whatever stays is emptied by the next run. Returns
// false when the folder is still there.
bool DescartaBaseTemporal(const QString& carpeta, ConexionPtr* cnn = nullptr);

}  // namespace restaura
