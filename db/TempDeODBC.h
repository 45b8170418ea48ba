#pragma once
// The SQL routines of the restore engine and the sales accumulation. They take
// the connection (and result sets) from their caller and keep no state.
// Arguments that a routine normalises are changed in the caller's variable.
#include <QString>
#include <cstdint>
#include <vector>

#include "db/Odbc.h"
#include "lib/DatosConexion.h"
#include "lib/libQTRM.h"

namespace restaura {

// The connection string for the settings and a database; without SERVER
// when the server text is blank, without PORT when the port is blank or 0,
// user root when the user is blank.
QString CadenaConexion(const DatosConexion& datos, const QString& stBase);

// Opens cnnBdD on the database (empty: "duruzerivorar"; lower-cased in the
// caller's variable). An unreachable server asks whether to retry (No ends
// the program); any other failure is reported and leaves the connection
// closed.
void ConectaBdD(ConexionPtr& cnnBdD, const DatosConexion& datos, QString& stBase);

// "Select <campos> from <tabla>": the table name (up to the first blank) is
// lower-cased and an empty field list becomes "*", both in the caller's
// variables. True when at least one row came back. A closed connection ends
// the program after its message; other failures are reported, result false.
bool AbreTabla(ResultadoPtr& rstTabla, ConexionPtr& cnnBdD, QString& stTabla, QString& stCampos);

// Rows from the current one to the end; the result set then stands on its
// first row. 0 on any failure.
std::int32_t CuentaFilas(ResultadoPtr& rstTabla);

// "Select count(*)" of a table. Failures reach the caller (Falla).
std::int32_t CuentaRegistros(ConexionPtr& cnnBdD, const QString& stTabla);

// Inserts one row; the types result set gives each column's type, which
// decides how its value is written (dates through FechaSQL, "now" as NOW()).
// Date values are replaced in the caller's list by what was written. Returns
// the statement; failures are reported with their messages.
QString InsertaRegistro(ConexionPtr& cnnBdD, ResultadoPtr& rstTipos, const QString& stTabla,
                        const ListaCampos& campos, ListaValores& valores);

// Copies the current row of the source into the table, column by column for
// the columns whose names the target result set also has.
void PasaCampos(ResultadoPtr& rstOrigen, ResultadoPtr& rstDestino, ConexionPtr& cnnBdD,
                const QString& stTabla);

// The next free number of a counter of `sistema`, skipping numbers that the
// table's column already holds, and stored back in `sistema`. The column is
// upper-cased and the table lower-cased in the caller's variables. Failures
// reach the caller (Falla).
std::int32_t SiguienteFolio(ConexionPtr& cnnBdD, const QString& stContador, QString& stTabla,
                            QString& stCampo);

// Same columns (by name, in any order: type, null, default, extra).
bool ComparaEstructura(ConexionPtr& cnnBdD, const QString& stTabla1, const QString& stTabla2);
// Same indexes, row by row in the server's order.
bool ComparaIndices(ConexionPtr& cnnBdD, const QString& stTabla1, const QString& stTabla2);

// Every "XXX" of the template, found without regard to case, replaced.
QString Reemplaza(const QString& stPlantilla, const QString& stValor);

// What a "Repair table" (or a "Check table") reported.
struct Reparacion {
  std::vector<std::vector<QString>> filas;  // Table, Op, Msg_type, Msg_text
  // No "error" row, no "Operation failed", no record skipped on the way (an
  // "info" row, a warning other than the count of rows found) and no row
  // lost.
  bool correcta = false;
  // "Number of rows changed from X to Y" with Y below X: the repair left out
  // rows that the index file counted (a repair from the definition always
  // starts from 0).
  bool perdioFilas = false;
  std::int64_t filasAntes = -1, filasDespues = -1;  // X and Y, when the server said them
  QString mensaje;  // the message that tells the failure, else the last one
};
// Repairs a table: from its data and definition files (`desdeDefinicion`,
// "use_frm": the index file is built anew), or with its own index file (the
// plain repair, which keeps every row a sound index file counts and upgrades
// a table an older server wrote). The statement runs on a connection of its
// own (see Conexion::Ejecuta), so cnnBdD stays usable. Failures of the
// statement itself reach the caller (Falla).
Reparacion ReparaTabla(ConexionPtr& cnnBdD, const QString& stBase, const QString& stTabla,
                       bool desdeDefinicion = true);
// Reads the outcome from a repair's (or check's) rows.
Reparacion LeeReparacion(Resultado& rst);

// How a value of a column of the given type goes into a statement: quoted
// and escaped, as a number, NULL, NOW() or a date for the server. `valor`
// becomes the value as written (for dates: the server's date or "NOW()").
QString ValorSQL(const Conexion& cnn, int tipo, QString& valor);

}  // namespace restaura
