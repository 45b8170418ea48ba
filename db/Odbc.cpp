/*
 * Connects to the database through ODBC and turns its answers into results the program walks row
 * by row. Conexion opens a driver connection, learns from sql_mode how to quote literals and runs
 * statements; those with columns come back as a Resultado, and table maintenance runs on a
 * connection of its own. Resultado keeps rows as packed UTF-8 and, for a plain select of more than
 * 2000 rows, reads again by ranges of the table's primary key, holding one piece in memory; VeA
 * moves the cursor methods across pieces. Driver errors become FallaBD with the program's numbers.
 */
#include "db/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "lib/Costuras.h"
#include "lib/Regional.h"

namespace restaura {

namespace {

// The fixed Spanish descriptions thrown with the matching NumError numbers when a connection is
// closed, a field is not found, there is no current row or a result is closed.
const QString kDescCerrada = QStringLiteral(
    "No se puede usar la conexión para realizar esta operación. Está cerrada o no es válida "
    "en este contexto.");
const QString kDescSinCampo = QStringLiteral(
    "No se encontró el elemento en la colección correspondiente al nombre o número de "
    "referencia solicitado.");
const QString kDescSinFila = QStringLiteral(
    "BOF o EOF es True, o el registro actual se eliminó. La operación solicitada requiere un "
    "registro actual.");
const QString kDescObjetoCerrado =
    QStringLiteral("No se permite realizar la operación si el objeto está cerrado.");

// One ODBC environment for the whole process, made on the first call (a function-local static,
// initialised once even under threads) and set to ODBC 3 behaviour; every connection handle is
// allocated from it.
SQLHENV Entorno() {
  static SQLHENV env = [] {
    SQLHENV e = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e);
    SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return e;
  }();
  return env;
}

// True for a fixed set of native driver codes and for any SQLSTATE of class 08, the standard class
// of connection errors; callers use it both for the number and for the failure's unreachable flag.
bool EsInalcanzable(const QString& estado, int nativo) {
  switch (nativo) {
    case 2002: case 2003: case 2005: case 2006: case 2013: case 2055:
      return true;
    default:
      return estado.startsWith(QLatin1String("08"));
  }
}

// The program's number for a driver error.
int NumeroDe(const QString& estado, int nativo) {
  // The checks go in this order, so a connection state wins over the others: "08S01" gives
  // ServidorInalcanzable, "28000" AccesoDenegado, "23000" Integridad, "42S02" or "22007"
  // SentenciaRechazada, and anything unmatched the general failure number.
  if (EsInalcanzable(estado, nativo)) return NumError::ServidorInalcanzable;
  if (estado == QLatin1String("28000")) return NumError::AccesoDenegado;
  if (estado.startsWith(QLatin1String("23"))) return NumError::Integridad;
  if (estado.startsWith(QLatin1String("42")) || estado.startsWith(QLatin1String("22")) ||
      estado.startsWith(QLatin1String("37")))
    return NumError::SentenciaRechazada;
  return -2147467259;  // any other failure of the server or the driver
}

// Only the first diagnostic record is read. Without a handle, or when the driver has no record,
// the failure says which action ("conectar", "leer", ...) failed.
FallaBD FallaDeManejador(SQLSMALLINT tipo, SQLHANDLE h, const QString& queHacia) {
  // Five characters of SQLSTATE plus the final zero.
  SQLCHAR estado[6] = {0};
  SQLCHAR texto[2048] = {0};
  SQLINTEGER nativo = 0;
  SQLSMALLINT largo = 0;
  if (h && SQL_SUCCEEDED(SQLGetDiagRecA(tipo, h, 1, estado, &nativo, texto, sizeof texto, &largo))) {
    QString est = QString::fromLatin1(reinterpret_cast<char*>(estado));
    QString desc = QString::fromUtf8(reinterpret_cast<char*>(texto));
    return FallaBD(NumeroDe(est, nativo), desc, est, nativo, EsInalcanzable(est, nativo));
  }
  return FallaBD(NumError::FallaProveedor, QStringLiteral("Error del controlador ODBC al ") + queHacia);
}

// Signed and unsigned are told apart only for the four integer types; SQL_BIT becomes TinyInt and
// any type not listed becomes VarChar, so its value is still read as text.
int TipoDe(SQLSMALLINT tipoSql, bool sinSigno) {
  switch (tipoSql) {
    case SQL_INTEGER: return sinSigno ? TipoCampo::UnsignedInt : TipoCampo::Integer;
    case SQL_SMALLINT: return sinSigno ? TipoCampo::UnsignedSmallInt : TipoCampo::SmallInt;
    case SQL_TINYINT: return sinSigno ? TipoCampo::UnsignedTinyInt : TipoCampo::TinyInt;
    case SQL_BIGINT: return sinSigno ? TipoCampo::UnsignedBigInt : TipoCampo::BigInt;
    case SQL_BIT: return TipoCampo::TinyInt;
    case SQL_VARCHAR: case SQL_WVARCHAR: return TipoCampo::VarChar;
    case SQL_CHAR: case SQL_WCHAR: return TipoCampo::Char;
    case SQL_LONGVARCHAR: case SQL_WLONGVARCHAR: return TipoCampo::LongVarChar;
    case SQL_TYPE_DATE: case SQL_DATE: return TipoCampo::DBDate;
    case SQL_TYPE_TIME: case SQL_TIME: return TipoCampo::DBTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return TipoCampo::DBTimeStamp;
    case SQL_DECIMAL: case SQL_NUMERIC: return TipoCampo::Numeric;
    case SQL_DOUBLE: case SQL_FLOAT: return TipoCampo::Double;
    case SQL_REAL: return TipoCampo::Single;
    case SQL_BINARY: return TipoCampo::Binary;
    case SQL_VARBINARY: return TipoCampo::VarBinary;
    case SQL_LONGVARBINARY: return TipoCampo::LongVarBinary;
    default: return TipoCampo::VarChar;
  }
}

// The whole value of a column as UTF-8 bytes, read in pieces; nullopt for NULL.
std::optional<QByteArray> LeeDato(SQLHSTMT st, SQLUSMALLINT col) {
  // Example: a 10000-byte value comes in three calls: two truncated ones add 4095 bytes each and
  // the last, with an indicator of 1810, adds the rest. An empty value gives an empty array, not
  // nullopt.
  QByteArray todo;
  char buf[4096];
  for (;;) {
    SQLLEN ind = 0;
    SQLRETURN r = SQLGetData(st, col, SQL_C_CHAR, buf, sizeof buf, &ind);
    // SQL_NO_DATA also ends the loop when nothing of the column is left to read.
    if (r == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(r)) throw FallaDeManejador(SQL_HANDLE_STMT, st, QStringLiteral("leer"));
    if (ind == SQL_NULL_DATA) return std::nullopt;
    if (r == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= SQLLEN(sizeof buf))) {
      todo.append(buf, sizeof buf - 1);  // one byte of the buffer holds the final zero
      continue;
    }
    todo.append(buf, static_cast<int>(ind));
    break;
  }
  return todo;
}

// Dates read as the program writes them (the short date pattern), so that
// writing them back reads the same day; a zero date stays "0000-00-00".
QString TextoDeFecha(const QString& iso) {
  QDate d = QDate::fromString(iso, QStringLiteral("yyyy-MM-dd"));
  // Anything that is not a valid yyyy-MM-dd day, such as "0000-00-00", is returned untouched.
  if (!d.isValid()) return iso;
  // Worked out on the first call only, so a later change of the regional pattern is not seen by
  // this process.
  static const QString patron = PatronDeFechaLeida(Regional::PatronFechaCorta());
  return Regional::FormateaFecha(d, patron);
}

// The table a query reads, as written after its "from".
QString TablaDe(const QString& sql) {
  // The first "from" followed by a name, with backquotes removed: "select * from `db`.`t` where x"
  // gives "db.t"; empty when there is none, which makes ActualizaCampo refuse to write.
  static const QRegularExpression re(QStringLiteral("\\bfrom\\s+([^\\s;,()]+)"),
                                     QRegularExpression::CaseInsensitiveOption);
  auto m = re.match(sql);
  return m.hasMatch() ? m.captured(1).remove(QLatin1Char('`')) : QString();
}

// No ";" outside quotes and backquotes, except at the end.
bool UnaSolaSentencia(const QString& sql) {
  // `cierre` is the quote that is open, null outside quotes. Inside single or double quotes a
  // backslash skips the next character, and a doubled closing quote stays inside. "select 'a;b';"
  // is one statement, "select 1; select 2" is not, and an unclosed quote returns false.
  QChar cierre;
  bool fin = false;
  for (int i = 0; i < sql.size(); ++i) {
    QChar c = sql[i];
    if (!cierre.isNull()) {
      if (c == QLatin1Char('\\') && cierre != QLatin1Char('`')) {
        ++i;
      } else if (c == cierre) {
        if (i + 1 < sql.size() && sql[i + 1] == cierre) ++i;
        else cierre = QChar();
      }
      continue;
    }
    if (fin && !c.isSpace() && c != QLatin1Char(';')) return false;
    if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) cierre = c;
    else if (c == QLatin1Char(';')) fin = true;
    else if (c == QLatin1Char('#') || (c == QLatin1Char('-') && sql.mid(i, 2) == QLatin1String("--")) ||
             (c == QLatin1Char('/') && sql.mid(i, 2) == QLatin1String("/*")))
      return false;  // a comment could hide the rest
  }
  return cierre.isNull();
}

// Table maintenance statements (repair, optimize, check, analyze) with an optional
// NO_WRITE_TO_BINLOG or LOCAL, which Ejecuta runs on a connection of their own.
bool EsAdministrativa(const QString& sql) {
  static const QRegularExpression re(
      QStringLiteral("^\\s*(repair|optimize|check|analyze)\\s+(no_write_to_binlog\\s+|local\\s+)?"
                     "tables?\\b"),
      QRegularExpression::CaseInsensitiveOption);
  return re.match(sql).hasMatch();
}

// ---- fault seam ----
#ifdef RESTAURA_COSTURAS_DE_PRUEBA
std::atomic<bool> gProgramada{false};
std::mutex gMutex;
long gFaltan = 0;
long gSentencias = 0;
int gNumero = 0;
QString gDescripcion;

// The atomic flag keeps the mutex off every statement when nothing is programmed. When the
// countdown reaches zero the failure disarms itself and is thrown once, marked unreachable when
// its number is ServidorInalcanzable.
void PasaPorCostura() {
  if (!gProgramada.load(std::memory_order_relaxed)) return;
  std::lock_guard<std::mutex> l(gMutex);
  ++gSentencias;
  if (gFaltan > 0 && --gFaltan == 0) {
    gProgramada = false;
    throw FallaBD(gNumero, gDescripcion, {}, 0, gNumero == NumError::ServidorInalcanzable);
  }
}
#else
void PasaPorCostura() {}
#endif  // RESTAURA_COSTURAS_DE_PRUEBA

// Frees its statement handle on every way out of a scope, thrown failures included.
struct ManejadorSentencia {
  SQLHSTMT st = SQL_NULL_HSTMT;
  ~ManejadorSentencia() {
    if (st) SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
};

}  // namespace

// A short pattern with a two-digit year is widened so that read dates keep four digits: "dd/MM/yy"
// becomes "dd/MM/yyyy", while a pattern that already has "yyyy" is kept as it is.
QString PatronDeFechaLeida(const QString& patronCorto) {
  if (patronCorto.contains(QLatin1String("yyyy"))) return patronCorto;
  QString p = patronCorto;
  return p.replace(QLatin1String("yy"), QLatin1String("yyyy"));
}

// Only these seven types count as numeric; BigInt, the other unsigned types, Numeric and the rest
// do not.
bool EsTipoNumerico(int tipo) {
  switch (tipo) {
    case TipoCampo::SmallInt: case TipoCampo::Integer: case TipoCampo::Single:
    case TipoCampo::Double: case TipoCampo::TinyInt: case TipoCampo::UnsignedSmallInt:
    case TipoCampo::UnsignedInt:
      return true;
    default:
      return false;
  }
}

#ifdef RESTAURA_COSTURAS_DE_PRUEBA
namespace FallaProgramada {
// The `enesima`-th statement from now fails with `numero` and `descripcion`; zero or less disarms
// it. The statement counter restarts either way.
void Programa(int enesima, int numero, const QString& descripcion) {
  std::lock_guard<std::mutex> l(gMutex);
  gFaltan = enesima;
  gSentencias = 0;
  gNumero = numero;
  gDescripcion = descripcion;
  gProgramada = enesima > 0;
}
void ProgramaConexionPerdida(int enesima) {
  Programa(enesima, NumError::ServidorInalcanzable,
           QStringLiteral("[ma-3.1.15]Lost connection to server during query"));
}
void ProgramaRechazo(int enesima) {
  Programa(enesima, NumError::SentenciaRechazada,
           QStringLiteral("[ma-3.1.15]You have an error in your SQL syntax"));
}
void Quita() { Programa(0, 0, {}); }
long Sentencias() {
  std::lock_guard<std::mutex> l(gMutex);
  return gSentencias;
}
}  // namespace FallaProgramada
#endif  // RESTAURA_COSTURAS_DE_PRUEBA

// Each part between dots is backquoted with its own backquotes doubled: "db.ta`b" becomes
// "`db`.`ta``b`". A dot is always a separator, never part of a name.
QString Identificador(const QString& nombre) {
  QStringList partes = nombre.split(QLatin1Char('.'));
  for (QString& p : partes) {
    p.replace(QLatin1String("`"), QLatin1String("``"));
    p = QLatin1Char('`') + p + QLatin1Char('`');
  }
  return partes.join(QLatin1Char('.'));
}

// ---------------------------------------------------------------- Conexion

Conexion::Conexion() = default;

// The handle is freed, disconnecting first only when the connection is open.
Conexion::~Conexion() {
  if (dbc_) {
    if (abierta_) SQLDisconnect(static_cast<SQLHDBC>(dbc_));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
  }
}

void Conexion::Abre(const QString& cadena) {
  if (abierta_) throw FallaBD(NumError::ObjetoAbierto, QStringLiteral("No se permite la operación si el objeto está abierto."));
  cadena_ = cadena;
  // The handle is allocated once and reused when a closed connection is opened again; `cadena_` is
  // kept so that maintenance statements can open their own connection with the same settings.
  if (!dbc_) {
    SQLHDBC h = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Entorno(), &h)))
      throw FallaBD(NumError::FallaProveedor, QStringLiteral("No se pudo preparar la conexión ODBC"));
    dbc_ = h;
  }
  QByteArray c = cadena.toUtf8();
  SQLRETURN r = SQLDriverConnectA(static_cast<SQLHDBC>(dbc_), nullptr,
                                  reinterpret_cast<SQLCHAR*>(c.data()), SQL_NTS, nullptr, 0,
                                  nullptr, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(r)) throw FallaDeManejador(SQL_HANDLE_DBC, dbc_, QStringLiteral("conectar"));
  abierta_ = true;
  // Whether a backslash escapes in literals depends on the server's mode.
  try {
    ManejadorSentencia s;
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &s.st);
    const char* q = "select @@session.sql_mode";
    if (SQL_SUCCEEDED(SQLExecDirectA(s.st, (SQLCHAR*)q, SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(s.st))) {
      auto v = LeeDato(s.st, 1);
      barrasEscapan_ = !(v && v->toUpper().contains("NO_BACKSLASH_ESCAPES"));
    }
  } catch (const FallaBD&) {
  }
}

// Throws on a closed connection; the handle stays allocated for a later Abre.
void Conexion::Cierra() {
  Verifica();
  SQLDisconnect(static_cast<SQLHDBC>(dbc_));
  abierta_ = false;
}

void Conexion::Verifica() const {
  if (!abierta_) throw FallaBD(NumError::ConexionCerrada, kDescCerrada);
}

QString Conexion::Literal(const QString& valor) const {
  // A null QString becomes NULL, while an empty one becomes ''.
  if (valor.isNull()) return QStringLiteral("NULL");
  // Example, with backslash escapes off: "a", NUL, "b" becomes CONCAT('a',CHAR(0 USING
  // utf8mb4),'b'); each piece is quoted by a recursive call, which takes the path below since
  // pieces hold no NUL.
  if (!barrasEscapan_ && valor.contains(QChar(0))) {
    // The server ends a statement at a raw NUL: write it as a function.
    QStringList partes;
    const QStringList trozos = valor.split(QChar(0));
    for (int i = 0; i < trozos.size(); ++i) {
      if (i > 0) partes << QStringLiteral("CHAR(0 USING utf8mb4)");
      partes << Literal(trozos[i]);
    }
    return QStringLiteral("CONCAT(") + partes.join(QLatin1Char(',')) + QLatin1Char(')');
  }
  QString r;
  r.reserve(valor.size() + 2);
  r += QLatin1Char('\'');
  // Single quotes are always doubled (O'Brien gives 'O''Brien'); backslash and NUL are escaped
  // with a backslash only when the server reads backslashes as escapes.
  for (QChar ch : valor) {
    if (ch == QLatin1Char('\'')) {
      r += QLatin1String("''");
    } else if (barrasEscapan_ && ch == QLatin1Char('\\')) {
      r += QLatin1String("\\\\");
    } else if (barrasEscapan_ && ch.unicode() == 0) {
      r += QLatin1String("\\0");
    } else {
      r += ch;
    }
  }
  r += QLatin1Char('\'');
  return r;
}

// A statement without columns returns nullptr and leaves its row count in afectadas_; SQL_NO_DATA,
// as an update that matches nothing may give, is not a failure.
ResultadoPtr Conexion::Ejecuta(const QString& sql) {
  Verifica();
  if (EsAdministrativa(sql)) {
    // The driver gives the rows of these statements only as one of several
    // results, and crashes on the next statement of a connection that ran one
    // alone: run it on a connection of its own, followed by "select 1". That
    // connection takes several statements, so this one must be only one.
    if (!UnaSolaSentencia(sql))
      throw FallaBD(NumError::SentenciaRechazada,
                    QStringLiteral("Se esperaba una sola sentencia: ") + sql);
    // The own connection is opened and closed on each call. Resultado::Abre reads every row before
    // Cierra, since a joined statement is never read by pieces, and Llena drains the result of
    // "select 1". The result then names this connection and the statement as given.
    auto propia = std::make_shared<Conexion>();
    propia->Abre(cadena_ + QStringLiteral("OPTION=67108864;"));
    // Trailing semicolons are removed so that "check table t;" becomes "check table t; select 1".
    QString unida = sql.trimmed();
    while (unida.endsWith(QLatin1Char(';'))) unida = unida.chopped(1).trimmed();
    ResultadoPtr r = Resultado::Abre(propia, unida + QStringLiteral("; select 1"));
    propia->Cierra();
    r->cnn_ = weak_from_this().lock();
    r->sentencia_ = sql;
    return r;
  }
  PasaPorCostura();
  ManejadorSentencia s;
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc_), &s.st);
  QByteArray q = sql.toUtf8();
  SQLRETURN r = SQLExecDirectA(s.st, reinterpret_cast<SQLCHAR*>(q.data()), static_cast<SQLINTEGER>(q.size()));
  if (r != SQL_NO_DATA && !SQL_SUCCEEDED(r))
    throw FallaDeManejador(SQL_HANDLE_STMT, s.st, QStringLiteral("ejecutar"));
  SQLSMALLINT nc = 0;
  SQLNumResultCols(s.st, &nc);
  if (nc == 0) {
    SQLLEN n = 0;
    SQLRowCount(s.st, &n);
    afectadas_ = n;
    return nullptr;
  }
  // A result from Ejecuta holds all its rows at once; only Resultado::Abre reads by pieces.
  auto res = std::make_shared<Resultado>();
  res->cnn_ = weak_from_this().lock();
  res->sentencia_ = sql;
  res->tabla_ = TablaDe(sql);
  res->Llena(s.st);
  return res;
}

// ---------------------------------------------------------------- Campo

QString Campo::Nombre() const { return r_->columnas_.at(i_).nombre; }
int Campo::Tipo() const { return r_->columnas_.at(i_).tipo; }
// Rows are indexed from the start of the piece in memory: position 2005 with base 2000 is
// filas_[5].
QString Campo::Valor() const {
  r_->VerificaFila();
  return r_->filas_[static_cast<size_t>(r_->pos_ - r_->base_)].Valor(static_cast<size_t>(i_));
}

// ---------------------------------------------------------------- Resultado

ResultadoPtr Resultado::Abre(const ConexionPtr& cnn, const QString& sql) {
  auto res = std::make_shared<Resultado>();
  res->AbreEn(cnn, sql);
  return res;
}

namespace {

// Rows of a piece; a result no larger than one is read as the server gives it.
constexpr int kTrozo = 2000;

// The parts of "Select campos from tabla [where condicion] [order by
// columnas]" when the query is nothing else (no limit, grouping, join,
// distinct or second statement): rows that can be read again by ranges of the
// table's key.
bool PartesDeLectura(const QString& sql, QString& campos, QString& tabla, QString& condicion, QStringList& orden) {
  // "Select * from clientes where activo=1 order by t.id" gives campos "*", tabla "clientes",
  // condicion "activo=1" and orden {"id"}. `otraCosa` then rejects any of its words in the fields
  // or the condition, so a subquery using one of them, or a second "from" among the fields, sends
  // the query to a whole read.
  static const QRegularExpression forma(
      QStringLiteral("^\\s*select\\s+(.+?)\\s+from\\s+([^\\s;,()]+)(?:\\s+where\\s+(.+?))?"
                     "(?:\\s+order\\s+by\\s+([\\w`.,\\s]+?))?\\s*;?\\s*$"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression otraCosa(
      QStringLiteral("\\b(order\\s+by|limit|group\\s+by|having|union|join|procedure|into|for\\s+update|"
                     "lock\\s+in|distinct|distinctrow|sql_calc_found_rows|over)\\b"),
      QRegularExpression::CaseInsensitiveOption);
  if (!UnaSolaSentencia(sql)) return false;
  auto m = forma.match(sql);
  if (!m.hasMatch()) return false;
  campos = m.captured(1);
  tabla = m.captured(2);
  condicion = m.captured(3);
  orden.clear();
  for (QString c : m.captured(4).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    c = c.trimmed().remove(QLatin1Char('`'));
    if (c.contains(QRegularExpression(QStringLiteral("\\s")))) {
      // "col asc" keeps the order of the key; anything else does not
      const QStringList partes = c.split(QRegularExpression(QStringLiteral("\\s+")));
      // A descending order, or any other word after the column, cannot be given by the key.
      if (partes.size() != 2 || partes[1].compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0) return false;
      c = partes[0];
    }
    orden << c.section(QLatin1Char('.'), -1).toLower();
  }
  if (campos.contains(otraCosa) || condicion.contains(otraCosa)) return false;
  if (campos.contains(QRegularExpression(QStringLiteral("\\bfrom\\b"), QRegularExpression::CaseInsensitiveOption)))
    return false;
  return true;
}

}  // namespace

// All state is reset before the checks, so a result can be opened again on another statement.
void Resultado::AbreEn(const ConexionPtr& cnn, const QString& sql) {
  abierto_ = false;
  filas_.clear();
  pos_ = 0;
  base_ = 0;
  completo_ = true;
  lectura_ = Lectura{};
  total_ = -1;
  if (!cnn || !cnn->Abierta()) throw FallaBD(NumError::ConexionCerrada, kDescCerrada);
  cnn_ = cnn;
  sentencia_ = sql;
  tabla_ = TablaDe(sql);
  lectura_.posible = PartesDeLectura(sql, lectura_.campos, lectura_.tabla, lectura_.condicion, lectura_.orden);
  Reconsulta();
}

// The caller owns the returned statement handle; on failure it is freed here before the throw. The
// programmed failure counts each read, as it counts statements in Ejecuta.
void* Resultado::EjecutaLectura(const QString& sql, const QString& queHacia) {
  if (!cnn_ || !cnn_->Abierta()) throw FallaBD(NumError::ConexionCerrada, kDescCerrada);
  PasaPorCostura();
  SQLHSTMT st = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(cnn_->dbc_), &st);
  QByteArray q = sql.toUtf8();
  SQLRETURN r = SQLExecDirectA(st, reinterpret_cast<SQLCHAR*>(q.data()), static_cast<SQLINTEGER>(q.size()));
  if (r != SQL_NO_DATA && !SQL_SUCCEEDED(r)) {
    FallaBD f = FallaDeManejador(SQL_HANDLE_STMT, st, queHacia);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    throw f;
  }
  return st;
}

// Example: a table of 5000 rows is first asked for 2001 rows; having more than 2000, it is read
// again by key in pieces of 2000. A table of 1500 rows stays as read, complete. Without a key the
// whole result is read in one go.
void Resultado::Reconsulta() {
  ManejadorSentencia s;
  base_ = 0;
  completo_ = true;
  total_ = -1;
  lectura_.clave.clear();
  lectura_.ultima.clear();
  if (!lectura_.posible) {
    s.st = static_cast<SQLHSTMT>(EjecutaLectura(sentencia_, QStringLiteral("abrir")));
    Llena(s.st);
    return;
  }
  // One row more than a piece tells whether the result fits in one.
  QString sql = sentencia_.trimmed();
  while (sql.endsWith(QLatin1Char(';'))) sql = sql.chopped(1).trimmed();
  s.st = static_cast<SQLHSTMT>(
      EjecutaLectura(sql + QStringLiteral(" limit ") + QString::number(kTrozo + 1), QStringLiteral("abrir")));
  Llena(s.st);
  if (filas_.size() <= static_cast<size_t>(kTrozo)) return;
  if (LeePorTrozos()) return;
  // No primary key to read it by: the whole result, as the server gives it.
  ManejadorSentencia todo;
  todo.st = static_cast<SQLHSTMT>(EjecutaLectura(sentencia_, QStringLiteral("abrir")));
  Llena(todo.st);
}

// Reads the result again from its first row, by pieces in the order of the
// table's primary key. False when the table has none.
bool Resultado::LeePorTrozos() {
  QStringList clave;
  {
    ManejadorSentencia s;
    s.st = static_cast<SQLHSTMT>(EjecutaLectura(
        QStringLiteral("Show keys from ") + Identificador(lectura_.tabla) +
            QStringLiteral(" where Key_name='PRIMARY'"),
        QStringLiteral("abrir")));
    // Column 3 is the key's name, 4 the place in it, 5 the column.
    std::vector<std::pair<int, QString>> partes;
    while (SQL_SUCCEEDED(SQLFetch(s.st))) {
      auto orden = LeeDato(s.st, 4);
      auto columna = LeeDato(s.st, 5);
      if (orden && columna) partes.emplace_back(orden->toInt(), QString::fromUtf8(*columna));
    }
    // Sorted by place in the key, so a key (empresa, folio) keeps that order whatever order the
    // server listed it in.
    std::sort(partes.begin(), partes.end());
    for (const auto& p : partes) clave << p.second;
  }
  if (clave.isEmpty()) return false;
  // An order asked for is kept when the key's order gives it.
  if (lectura_.orden.size() > clave.size()) return false;
  for (int i = 0; i < lectura_.orden.size(); ++i)
    if (lectura_.orden[i] != clave[i].toLower()) return false;
  lectura_.clave = clave;
  lectura_.ultima.clear();
  filas_.clear();
  base_ = 0;
  completo_ = false;
  LeeTrozo();
  return true;
}

// The next piece: the rows after the last one read, in the key's order.
void Resultado::LeeTrozo() {
  // The key columns are appended as hidden columns, so the last row of a piece tells where the
  // next one starts.
  const QStringList& k = lectura_.clave;
  QString ocultas, orden;
  for (int i = 0; i < k.size(); ++i) {
    ocultas += QStringLiteral(", ") + Identificador(k[i]);
    orden += (i ? QStringLiteral(", ") : QString()) + Identificador(k[i]);
  }
  QString despues;
  // With key (a, b) and last values 1 and 5 this gives ((`a`>'1') or (`a`='1' and `b`>'5')), the
  // values as quoted literals of the text the server sent; on the first piece `ultima` is empty
  // and no range is added.
  if (!lectura_.ultima.empty()) {
    // (k1, k2, ...) > (v1, v2, ...) written out, so that the server reads
    // the range by the index
    for (int i = 0; i < k.size(); ++i) {
      QString parte;
      for (int j = 0; j < i; ++j)
        parte += Identificador(k[j]) + QLatin1Char('=') + cnn_->Literal(lectura_.ultima[size_t(j)]) +
                 QStringLiteral(" and ");
      parte += Identificador(k[i]) + QLatin1Char('>') + cnn_->Literal(lectura_.ultima[size_t(i)]);
      despues += (i ? QStringLiteral(" or (") : QStringLiteral("(")) + parte + QLatin1Char(')');
    }
  }
  QString donde;
  if (!lectura_.condicion.isEmpty()) donde = QLatin1Char('(') + lectura_.condicion + QLatin1Char(')');
  if (!despues.isEmpty())
    donde += (donde.isEmpty() ? QString() : QStringLiteral(" and ")) + QLatin1Char('(') + despues + QLatin1Char(')');
  const QString sql = QStringLiteral("Select ") + lectura_.campos + ocultas + QStringLiteral(" from ") +
                      lectura_.tabla + (donde.isEmpty() ? QString() : QStringLiteral(" where ") + donde) +
                      QStringLiteral(" order by ") + orden + QStringLiteral(" limit ") + QString::number(kTrozo);
  // The new piece starts after the rows of the one it replaces: from base 2000 with 2000 rows the
  // next has base 4000.
  const std::int64_t siguiente = base_ + static_cast<std::int64_t>(filas_.size());
  ManejadorSentencia s;
  s.st = static_cast<SQLHSTMT>(EjecutaLectura(sql, QStringLiteral("leer")));
  Llena(s.st, static_cast<int>(k.size()));
  base_ = siguiente;
  // A piece with fewer than 2000 rows is the last; after a full last piece the next read returns
  // none and marks the result complete.
  completo_ = filas_.size() < static_cast<size_t>(kTrozo);
}

// `ocultas` is the count of trailing hidden key columns, read apart from the row and dropped from
// the columns at the end.
void Resultado::Llena(void* sentencia, int ocultas) {
  auto st = static_cast<SQLHSTMT>(sentencia);
  SQLRETURN r;
  std::vector<Columna> cols;
  std::vector<Fila> filas;
  SQLSMALLINT nc = 0;
  SQLNumResultCols(st, &nc);
  const int visibles = std::max(0, nc - ocultas);
  for (SQLUSMALLINT c = 1; c <= nc; ++c) {
    SQLCHAR nombre[512] = {0};
    SQLSMALLINT largo = 0, tipo = 0, decimales = 0, nulos = 0;
    SQLULEN tam = 0;
    SQLDescribeColA(st, c, nombre, sizeof nombre, &largo, &tipo, &tam, &decimales, &nulos);
    SQLLEN sinSigno = SQL_FALSE;
    SQLColAttributeA(st, c, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &sinSigno);
    cols.push_back({QString::fromUtf8(reinterpret_cast<char*>(nombre)),
                    TipoDe(tipo, sinSigno == SQL_TRUE)});
  }
  std::vector<QString> ultima;
  if (nc > 0) {
    for (;;) {
      r = SQLFetch(st);
      if (r == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(r)) throw FallaDeManejador(SQL_HANDLE_STMT, st, QStringLiteral("leer"));
      Fila fila;
      // Each row packs its values as UTF-8 in `datos`; `inicio` holds each value's start and a
      // final end, with a NULL written as the complement of its start. Example: "ab", NULL, "c"
      // gives "abc" and {0, ~2, 2, 3}.
      fila.inicio.reserve(static_cast<size_t>(visibles) + 1);
      for (SQLUSMALLINT c = 1; c <= visibles; ++c) {
        auto v = LeeDato(st, c);
        const auto inicio = static_cast<std::int32_t>(fila.datos.size());
        if (!v) {
          fila.inicio.push_back(~inicio);
          continue;
        }
        fila.inicio.push_back(inicio);
        // Dates are stored as the program shows them, not as the server sends them.
        if (cols[c - 1].tipo == TipoCampo::DBDate)
          fila.datos += TextoDeFecha(QString::fromUtf8(*v)).toUtf8();
        else
          fila.datos += *v;
      }
      fila.inicio.push_back(static_cast<std::int32_t>(fila.datos.size()));
      fila.datos.squeeze();
      filas.push_back(std::move(fila));
      // Overwritten on each row, so only the last row's key is kept; an empty piece keeps the
      // previous one.
      if (ocultas > 0) {
        // the key as the server wrote it, to ask for the rows after it
        ultima.clear();
        for (SQLUSMALLINT c = static_cast<SQLUSMALLINT>(visibles + 1); c <= nc; ++c) {
          auto v = LeeDato(st, c);
          ultima.push_back(v ? QString::fromUtf8(*v) : QString());
        }
      }
    }
  }
  // Further results of the same statement (none unless several were sent).
  while (SQL_SUCCEEDED(SQLMoreResults(st))) {
  }
  cols.resize(static_cast<size_t>(visibles));
  columnas_ = std::move(cols);
  filas_ = std::move(filas);
  if (!ultima.empty()) lectura_.ultima = std::move(ultima);
  // The position goes to the first row of the piece just read.
  pos_ = base_;
  abierto_ = true;
}

void Resultado::Cierra() {
  Verifica();
  abierto_ = false;
  filas_.clear();
  pos_ = 0;
  base_ = 0;
  completo_ = true;
}

void Resultado::Verifica() const {
  if (!abierto_) throw FallaBD(NumError::ObjetoCerrado, kDescObjetoCerrado);
}

void Resultado::VerificaFila() const {
  Verifica();
  // A row is current only when the position falls inside the piece in memory.
  if (pos_ < base_ || pos_ >= base_ + FilasEnMemoria()) throw FallaBD(NumError::SinRegistroActual, kDescSinFila);
}

// Puts the position on a row of the result (or just after the last),
// reading the piece that holds it.
void Resultado::VeA(std::int64_t destino) {
  // Going back before the piece rereads from the first row and moves forward again: from base 4000
  // to row 100 reads the first piece again. Going forward reads piece after piece until the row is
  // in memory or the result ends; the position is then clamped to one past the last row.
  if (destino < base_) {
    Reconsulta();  // the rows before the piece are read again from the first
  }
  while (destino >= base_ + FilasEnMemoria() && !completo_) LeeTrozo();
  pos_ = std::min(destino, base_ + FilasEnMemoria());
}

std::int64_t Resultado::Filas() const {
  // An incomplete result counts its rows with count(*) on the same table and condition, once until
  // Reconsulta resets total_; the larger of that count and the rows already seen is returned.
  if (completo_) return base_ + FilasEnMemoria();
  if (total_ < 0) {
    ManejadorSentencia s;
    SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(cnn_->dbc_), &s.st);
    const QString sql = QStringLiteral("Select count(*) from ") + lectura_.tabla +
                        (lectura_.condicion.isEmpty() ? QString()
                                                      : QStringLiteral(" where (") + lectura_.condicion + QLatin1Char(')'));
    QByteArray q = sql.toUtf8();
    if (!SQL_SUCCEEDED(SQLExecDirectA(s.st, reinterpret_cast<SQLCHAR*>(q.data()), static_cast<SQLINTEGER>(q.size()))) ||
        !SQL_SUCCEEDED(SQLFetch(s.st)))
      throw FallaDeManejador(SQL_HANDLE_STMT, s.st, QStringLiteral("contar"));
    auto v = LeeDato(s.st, 1);
    total_ = v ? v->toLongLong() : 0;
  }
  return std::max(total_, base_ + FilasEnMemoria());
}

bool Resultado::FinDeDatos() const {
  Verifica();
  return pos_ >= base_ + FilasEnMemoria();
}

bool Resultado::AntesDelPrincipio() const {
  Verifica();
  // True after Anterior from the first row (position -1) or when the result has no rows at all.
  return pos_ < 0 || (base_ == 0 && filas_.empty());
}

void Resultado::Siguiente() {
  Verifica();
  if (pos_ >= base_ + FilasEnMemoria()) throw FallaBD(NumError::SinRegistroActual, kDescSinFila);
  VeA(pos_ + 1);
}

void Resultado::Anterior() {
  Verifica();
  if (pos_ < 0) throw FallaBD(NumError::SinRegistroActual, kDescSinFila);
  // From the first row the position goes to -1, before the first, without a read; from -1 any
  // further Anterior throws.
  if (pos_ == 0) {
    pos_ = -1;
    return;
  }
  VeA(pos_ - 1);
}

void Resultado::Primero() {
  Verifica();
  VeA(0);
}

std::vector<std::vector<QString>> Resultado::LeeFilas() {
  VerificaFila();
  std::vector<std::vector<QString>> r;
  // The size is known in advance only for a complete result. Rows are read from the current one to
  // the end, crossing pieces, and the position is left past the last row.
  if (completo_) r.reserve(static_cast<size_t>(base_ + FilasEnMemoria() - pos_));
  while (pos_ < base_ + FilasEnMemoria()) {
    const Fila& f = filas_[static_cast<size_t>(pos_ - base_)];
    std::vector<QString> valores;
    valores.reserve(columnas_.size());
    for (size_t c = 0; c < columnas_.size(); ++c) valores.push_back(f.Valor(c));
    r.push_back(std::move(valores));
    VeA(pos_ + 1);
  }
  return r;
}

std::int64_t Resultado::CuentaRestantes() const {
  VerificaFila();
  // May run a count(*) when the result is incomplete.
  return Filas() - pos_;
}

bool Resultado::Busca(const QString& campo, const QString& valor) {
  // Searches forward from the current row (or the first when before it), comparing without case;
  // the current row is tested first, NULL never matches, and a miss leaves the position past the
  // end.
  int i = IndiceDe(campo);
  if (i < 0) throw FallaBD(NumError::CampoInexistente, kDescSinCampo);
  Verifica();
  if (pos_ < 0) VeA(0);
  while (pos_ < base_ + FilasEnMemoria()) {
    const QString v = filas_[static_cast<size_t>(pos_ - base_)].Valor(static_cast<size_t>(i));
    if (!v.isNull() && v.compare(valor, Qt::CaseInsensitive) == 0) return true;
    VeA(pos_ + 1);
  }
  return false;
}

void Resultado::ActualizaCampo(const QString& campo, const QString& valor) {
  VerificaFila();
  int i = IndiceDe(campo);
  if (i < 0) throw FallaBD(NumError::CampoInexistente, kDescSinCampo);
  if (tabla_.isEmpty())
    throw FallaBD(NumError::SentenciaRechazada,
                  QStringLiteral("No se sabe a qué tabla pertenece el registro"));
  const Fila& fila = filas_[static_cast<size_t>(pos_ - base_)];
  QString donde;
  // Every visible column identifies the row with <=>, MySQL's equality that also matches NULL with
  // NULL; with "limit 1" only one of several identical rows changes.
  for (size_t c = 0; c < columnas_.size(); ++c) {
    if (!donde.isEmpty()) donde += QLatin1String(" and ");
    QString v = fila.Valor(c);
    if (columnas_[c].tipo == TipoCampo::DBDate && !v.isNull()) {
      // the row holds dates as the program shows them
      if (auto d = Regional::LeeFecha(v)) v = d->toString(QStringLiteral("yyyy-MM-dd"));
    }
    donde += Identificador(columnas_[c].nombre) + QLatin1String(" <=> ") + cnn_->Literal(v);
  }
  QString sql = QStringLiteral("Update ") + Identificador(tabla_) + QStringLiteral(" set ") +
                Identificador(columnas_[static_cast<size_t>(i)].nombre) + QLatin1Char('=') +
                cnn_->Literal(valor) + QStringLiteral(" where ") + donde + QStringLiteral(" limit 1");
  cnn_->Ejecuta(sql);
  std::vector<QString> valores;
  for (size_t c = 0; c < columnas_.size(); ++c) valores.push_back(fila.Valor(c));
  valores[static_cast<size_t>(i)] = valor;
  // The row in memory is rebuilt with the new value, so it matches the table without a new read.
  filas_[static_cast<size_t>(pos_ - base_)] = Fila::De(valores);
}

QString Resultado::Fila::Valor(size_t i) const {
  const std::int32_t a = inicio[i];
  if (a < 0) return QString();
  // The end is the next value's start, taken back from its complement when that value is NULL.
  const std::int32_t b = inicio[i + 1] < 0 ? ~inicio[i + 1] : inicio[i + 1];
  QString v = QString::fromUtf8(datos.constData() + a, b - a);
  if (v.isNull()) v = QLatin1String("");  // empty, not NULL
  return v;
}

// The same layout Llena builds, without the date conversion.
Resultado::Fila Resultado::Fila::De(const std::vector<QString>& valores) {
  Fila f;
  for (const QString& v : valores) {
    const auto inicio = static_cast<std::int32_t>(f.datos.size());
    if (v.isNull()) {
      f.inicio.push_back(~inicio);
      continue;
    }
    f.inicio.push_back(inicio);
    f.datos += v.toUtf8();
  }
  f.inicio.push_back(static_cast<std::int32_t>(f.datos.size()));
  return f;
}

int Resultado::CuentaCampos() const {
  Verifica();
  return static_cast<int>(columnas_.size());
}

// The first column whose name matches without case; -1 when none, which callers turn into
// CampoInexistente.
int Resultado::IndiceDe(const QString& nombre) const {
  for (size_t c = 0; c < columnas_.size(); ++c)
    if (columnas_[c].nombre.compare(nombre, Qt::CaseInsensitive) == 0) return static_cast<int>(c);
  return -1;
}

Campo Resultado::CampoN(int i) const {
  Verifica();
  if (i < 0 || i >= static_cast<int>(columnas_.size()))
    throw FallaBD(NumError::CampoInexistente, kDescSinCampo);
  return Campo(this, i);
}

Campo Resultado::CampoDe(const QString& nombre) const {
  Verifica();
  int i = IndiceDe(nombre);
  if (i < 0) throw FallaBD(NumError::CampoInexistente, kDescSinCampo);
  return Campo(this, i);
}

// Unwraps a pointer, throwing ObjetoNoEstablecido for an empty one instead of dereferencing it.
Conexion& Cnn(const ConexionPtr& c) {
  if (!c) throw Falla(NumError::ObjetoNoEstablecido, QStringLiteral("Variable de tipo Object o de bloque With no establecida"));
  return *c;
}

Resultado& Rst(const ResultadoPtr& r) {
  if (!r) throw Falla(NumError::ObjetoNoEstablecido, QStringLiteral("Variable de tipo Object o de bloque With no establecida"));
  return *r;
}

}  // namespace restaura
