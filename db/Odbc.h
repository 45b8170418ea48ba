#pragma once
// Connection, result set and field over the unixODBC C API, with the type
// codes and error numbers the rest of the program expects (those of ADO).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lib/Errores.h"
#include "lib/libQTRM.h"

namespace restaura {

// Column type codes.
namespace TipoCampo {
constexpr int SmallInt = 2;
constexpr int Integer = 3;
constexpr int Single = 4;
constexpr int Double = 5;
constexpr int TinyInt = 16;
constexpr int UnsignedTinyInt = 17;
constexpr int UnsignedSmallInt = 18;
constexpr int UnsignedInt = 19;
constexpr int BigInt = 20;
constexpr int UnsignedBigInt = 21;
constexpr int Binary = 128;
constexpr int Char = 129;
constexpr int Numeric = 131;  // decimal too
constexpr int DBDate = 133;
constexpr int DBTime = 134;
constexpr int DBTimeStamp = 135;
constexpr int VarChar = 200;
constexpr int LongVarChar = 201;
constexpr int VarBinary = 204;
constexpr int LongVarBinary = 205;
}  // namespace TipoCampo

// The pattern in which dates are read from the server: the short date
// pattern, with the year always in four digits (a two-digit year would come
// back as another century when the value is written again).
QString PatronDeFechaLeida(const QString& patronCorto);

// The codes that go into statements without quotes.
bool EsTipoNumerico(int tipo);

namespace NumError {
constexpr int SinRegistroActual = 3021;     // at the end (or before the start) of the rows
constexpr int ObjetoCerrado = 3704;         // the result set is closed
constexpr int AccesoDenegado = -2147217843; // wrong user or password
constexpr int Integridad = -2147217873;     // duplicate key and the like
}  // namespace NumError

// An error of the database layer: the program's number and the driver's
// description, with the driver's state and native code when there is one.
class FallaBD : public Falla {
 public:
  FallaBD(int numero, const QString& descripcion, const QString& estado = {}, int nativo = 0,
          bool inalcanzable = false)
      : Falla(numero, descripcion), estado_(estado), nativo_(nativo), inalcanzable_(inalcanzable) {}
  const QString& Estado() const { return estado_; }
  int Nativo() const { return nativo_; }
  // The server could not be reached or the connection was lost.
  // (Other failures of the server share its number.)
  bool Inalcanzable() const { return inalcanzable_; }

 private:
  QString estado_;
  int nativo_;
  bool inalcanzable_;
};

class Conexion : public std::enable_shared_from_this<Conexion> {
 public:
  Conexion();
  ~Conexion();
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;

  void Abre(const QString& cadena);
  bool Abierta() const { return abierta_; }
  // Closing a connection that is not open is an error (3709).
  void Cierra();
  const QString& Cadena() const { return cadena_; }

  // Runs a statement. A query gives its rows; any other statement gives null.
  // Repair, optimize, check and analyze run on a connection of their own:
  // the driver crashes on the next statement of a connection that ran one.
  ResultadoPtr Ejecuta(const QString& sql);
  // Rows changed by the last statement that was not a query.
  std::int64_t FilasAfectadas() const { return afectadas_; }

  // A text as a literal for a statement on this connection: quoted, with the
  // characters that the server's mode makes special escaped; null: NULL.
  QString Literal(const QString& valor) const;

  void* Manejador() const { return dbc_; }

 private:
  friend class Resultado;
  void Verifica() const;  // 3709 when not open
  void* dbc_ = nullptr;
  bool abierta_ = false;
  bool barrasEscapan_ = true;
  QString cadena_;
  std::int64_t afectadas_ = 0;
};

// Name or index clause quoted as an identifier; "base.tabla" quotes both parts.
QString Identificador(const QString& nombre);

class Campo {
 public:
  Campo(const Resultado* r, int i) : r_(r), i_(i) {}
  QString Nombre() const;
  // The value as text; a null QString for NULL. 3021 without a current row.
  QString Valor() const;
  bool EsNulo() const { return Valor().isNull(); }
  int Tipo() const;
  int Indice() const { return i_; }

 private:
  const Resultado* r_;
  int i_;
};

// A result set. Opened on a plain read of one table (AbreEn, Abre), it holds
// one piece of rows at a time: a result larger than a piece is read again in
// the order of the table's primary key, a piece after another, as the
// position moves forward (the driver would otherwise keep every row of the
// result in memory). Moving back before the piece held reads from the first
// row again. Any other query, and every result of Conexion::Ejecuta, is read
// whole when it opens, in the server's order.
class Resultado {
 public:
  struct Columna {
    QString nombre;
    int tipo = 0;
  };

  // Opens a query on the connection (3709 when the connection is closed).
  static ResultadoPtr Abre(const ConexionPtr& cnn, const QString& sql);
  // The same on this object, which stays closed when the query fails.
  void AbreEn(const ConexionPtr& cnn, const QString& sql);

  bool Abierto() const { return abierto_; }
  void Cierra();
  bool FinDeDatos() const;           // after the last row (or no rows)
  bool AntesDelPrincipio() const;    // before the first row (or no rows)
  void Siguiente();
  void Anterior();
  void Primero();
  // The rows from the current one to the last, each as its values; the
  // position ends after the last. 3021 when there is no current row.
  std::vector<std::vector<QString>> LeeFilas();
  // How many rows LeeFilas would give (3021 without a current row); the
  // position does not move.
  std::int64_t CuentaRestantes() const;
  // Runs the query again and stands on its first row.
  void Reconsulta();
  // Moves forward from the current row to the first whose column equals the
  // value (texts compared without regard to case); ends after the last.
  bool Busca(const QString& campo, const QString& valor);
  // Writes a value into a column of the current row, in the table and in
  // the rows read (the row is found by all its columns).
  void ActualizaCampo(const QString& campo, const QString& valor);

  int CuentaCampos() const;
  Campo CampoN(int i) const;              // 3265 outside 0..count-1
  Campo CampoDe(const QString& nombre) const;  // case-insensitive, 3265 when absent
  int IndiceDe(const QString& nombre) const;   // -1 when absent
  const std::vector<Columna>& Columnas() const { return columnas_; }
  // Rows of the whole result: counted by the server when they are not all
  // held (once, when first asked).
  std::int64_t Filas() const;
  // Rows held now, and whether they are the whole result.
  std::int64_t FilasEnMemoria() const { return static_cast<std::int64_t>(filas_.size()); }
  bool Completo() const { return base_ == 0 && completo_; }
  std::int64_t Posicion() const { return pos_; }

  const QString& Sentencia() const { return sentencia_; }
  // The table named after "from" in the query, if any.
  const QString& Tabla() const { return tabla_; }
  ConexionPtr Conexion_() const { return cnn_; }

 private:
  friend class Campo;
  friend class Conexion;
  void Verifica() const;
  void VerificaFila() const;
  // Reads the rows of an executed statement; the last `ocultas` columns are
  // the key of the pieces, kept apart from the row's values.
  void Llena(void* sentencia, int ocultas = 0);
  void* EjecutaLectura(const QString& sql, const QString& queHacia);
  bool LeePorTrozos();
  void LeeTrozo();
  void VeA(std::int64_t destino);
  ConexionPtr cnn_;
  QString sentencia_;
  QString tabla_;
  bool abierto_ = false;
  std::vector<Columna> columnas_;
  // Each row kept compactly: its values in UTF-8 one after another, and where
  // each begins (a negative start, ~inicio, marks NULL); one more entry ends
  // the last value.
  struct Fila {
    QByteArray datos;
    std::vector<std::int32_t> inicio;
    QString Valor(size_t i) const;
    static Fila De(const std::vector<QString>& valores);
  };
  std::vector<Fila> filas_;
  std::int64_t pos_ = 0;   // counted from the first row of the result
  std::int64_t base_ = 0;  // the row of the result that filas_[0] is
  bool completo_ = true;   // no row after those held
  // A plain read of one table: its parts, and its primary key once the
  // result turned out larger than a piece.
  struct Lectura {
    bool posible = false;
    QString campos, tabla, condicion;
    QStringList orden;  // the columns of its "order by", lower-cased
    QStringList clave;
    std::vector<QString> ultima;  // key of the last row read
  } lectura_;
  mutable std::int64_t total_ = -1;
};

// The object a variable holds; a variable that holds none is error 91, as
// using an unset object variable is.
Conexion& Cnn(const ConexionPtr& c);
Resultado& Rst(const ResultadoPtr& r);

}  // namespace restaura
