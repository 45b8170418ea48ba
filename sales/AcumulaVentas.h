#pragma once
// Adding the sales kept in a restored temporary database (tickets and their
// lines, point-of-sale returns and their lines) to the current company
// database under new numbers, and dropping the temporary database.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "db/Odbc.h"

namespace restaura {

class VistaRestaura;

// What one pass (tickets, or returns) did.
struct ResumenPasada {
  std::int64_t agregados = 0;          // headers added under a new number
  std::int64_t lineas = 0;             // their lines
  std::int64_t omitidos = 0;           // already merged by an earlier run, complete
  std::int64_t propias = 0;            // the live company's own (same number, same header)
  std::int64_t completados = 0;        // already merged, but missing lines: completed
  std::int64_t lineasCompletadas = 0;  // the lines added to those
  std::int64_t fallidos = 0;           // headers or lines that could not be written
};

struct ResumenAcumulacion {
  QString base;                 // the temporary database
  ResumenPasada ventas;
  ResumenPasada devoluciones;
  bool completa = false;        // both passes ran to their end
  bool temporalBorrada = false;
};

struct OpcionesAcumulacion {
  // Row by row, one statement per query, number and row: the way the merge
  // was first written; slow, kept to check the fast way against.
  bool porRegistro = false;
  // Headers written per group of statements on the fast way.
  int ventasPorBloque = 10000;
};

// Merges the sales of the temporary database `sTemporal` into EmpresaActual()
// on the server Bases().cRuta: tickets first, then returns, in the order of
// their backup numbers; each under the next free number of its counter in
// `sistema` ("Venta" over tickets.Venta, "DevolucionPdV" over
// devolucionpdv.Devolucion), keeping its backup number in Venta2 /
// Devolucion2; lines under the header's new number with their own Partida.
// A sale already merged (a live header with its backup number in Venta2 /
// Devolucion2 and the same date, hour, user and total; dates compared as
// dates, NULLs equal) is not added again; when it lacks some of its lines
// (an earlier merge was cut short), those lines are added. A backup sale
// equal to the live sale of the same number is the company's own: skipped
// and counted apart. Numbers are chosen and headers written with the live
// sales tables locked, so a till selling meanwhile waits.
// Values are copied as they stand, NULL included.
// At the end the "reportes" subfolder of `carpetaTemporal` (the temporary
// database's folder; empty: found from the server) is deleted and the
// temporary database dropped. True when both passes ran to their end, every
// row was written and the temporary database is gone. A row the server
// refuses is reported (as InsertaRegistro reports it), the merge goes on and
// the temporary database is kept, so that running the merge again brings it.
// Any other failure ends the merge where it stands (rows written so far stay,
// a run over the same backup completes them) and reaches the caller as a
// Falla; `resumen` then tells what was done.
bool AcumulaVentas(const QString& sTemporal, const QString& carpetaTemporal,
                   ResumenAcumulacion& resumen, const OpcionesAcumulacion& opciones = {});

// The same for the restore window and the console: the temporary database's
// folder is the view's CarpetaTemporal; a failure is reported the way the
// restore reports its errors ("Error No. ...") and gives false; the view is
// told what the merge did in either case.
bool AcumulaVentas(VistaRestaura& vista, const QString& sTemporal);

// What is said when backup sales are the live company's own ones.
QString TextoPropias(const ResumenAcumulacion& resumen);

// The summary as lines of text, for the console.
QStringList TextoAcumulacion(const ResumenAcumulacion& resumen);

}  // namespace restaura
