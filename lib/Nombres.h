#pragma once
// Names of the files a restore writes: which are reports, which catalog
// entries may be written at all, and the spelling the database server needs.
#include <QString>

namespace restaura {

// A report file of a backup ("auxiliar.mdb", or ".rpt" anywhere in the name):
// it goes to the "reportes" subfolder of the temporary database.
bool EsReporte(const QString& nombre);

// True when `nombre` is a plain file name that can be written inside a folder
// and nowhere else: not empty, no "/" or "\", not "." or "..", no control
// characters.
bool EsNombreSimple(const QString& nombre);

// The name under which a file is written into a database folder: the server
// only finds a table whose files are the lower-case table name followed by
// ".frm", ".MYD" or ".MYI". Other names are kept as they are.
QString NombreEnBase(const QString& nombre);

// A name as it can be shown in a message: control characters as "\xNN".
QString NombreVisible(const QString& nombre);

}  // namespace restaura
