#pragma once
// The look after writing: once a company's files are in place, every table
// of it is opened by the server and counted, and compared with what was
// verified before. A replacement reports success only after this look; an
// undo of a replacement looks the same way at what it put back.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

#include "db/Odbc.h"

namespace restaura {

// Rows of each table of a database, by table name in lower case (views and
// tables alike), as "Select count(*)" gives them.
using ConteoTablas = std::map<QString, std::int64_t>;

// Counts every table the server lists in `base` (information_schema). A
// statement that fails throws Falla: a database whose tables cannot all be
// counted has nothing to compare a copy with.
ConteoTablas CuentaTablas(ConexionPtr& cnn, const QString& base);
// The rows of one table. Throws Falla.
std::int64_t CuentaTabla(ConexionPtr& cnn, const QString& base, const QString& tabla);

// A table that failed the look, and why (the server's words when it gave
// any).
struct ProblemaTabla {
  QString tabla;
  QString motivo;
};

enum class Revision {
  // "Check table … quick" and a count. The check may write the table's
  // index header (the server notes that it checked it).
  Completa,
  // Only opened and counted: nothing of the table's files changes (for
  // files that must come back exactly as they were).
  SoloConteo,
};

// The look after writing at `base`: the server first lets go of every table
// it holds open (Flush tables), so that it opens the files now in place;
// then every table of `esperado`, and every other table the server lists in
// `base`, is opened (checked, with Revision::Completa) and counted.
// A table of `esperado` that is missing, does not open, fails its check or
// holds another number of rows is a problem; so is a table that `esperado`
// does not name (it was not verified). A table in `puedenCrecer` may hold
// more rows than expected (the sales tables, which a till may write once
// they are in place), never fewer. A negative count in `esperado` is not
// compared (the table must only open).
// Returns the problems, none when the database is as expected. No statement
// error escapes: a failure of the server, a lost connection included, is a
// problem of the table being looked at (and of every table after it).
std::vector<ProblemaTabla> RevisaTablasPuestas(ConexionPtr& cnn, const QString& base,
                                               const ConteoTablas& esperado, Revision revision,
                                               const QStringList& puedenCrecer = {});

// The problems, one line each: "tabla 'x': motivo".
QString TextoProblemas(const std::vector<ProblemaTabla>& problemas);

}  // namespace restaura
