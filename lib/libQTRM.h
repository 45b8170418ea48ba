#pragma once
// The program's utility class. One instance, reached through libQTRM();
// its members keep no state between calls.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/CuadroPorcentaje.h"

class QObject;

namespace restaura {

class Conexion;
class Resultado;
class Campo;
using ConexionPtr = std::shared_ptr<Conexion>;
using ResultadoPtr = std::shared_ptr<Resultado>;

// Field and value lists: element 0 is the first field. A null QString value
// (QString()) stands for SQL NULL; an empty one ("") for the empty text.
using ListaCampos = std::vector<QString>;
using ListaValores = std::vector<QString>;

// Definitions array of a table: rows 1..n used, row 0 empty; columns 1 name or
// index clause, 2 type, 3 default (column 0 unused).
using Definiciones = std::vector<std::array<QString, 4>>;

// Percentage of `parte` over `total`, rounded to the nearest whole number with
// halves to the even neighbour and capped at 100; 64-bit counts, no overflow.
int PorcentajeRedondeado(std::int64_t parte, std::int64_t total);

class LibQTRM {
 public:
  // ---- Input and progress members ----
  QString AllTrim(const QString& Texto) const;
  void Teclas(int KeyCode) const;
  void Enter(int& Tecla, const QString& Plantilla = QString()) const;
  void BarraPorcentaje(CuadroPorcentaje& PictureBox, int& Porcentaje) const;
  QString Pad(QString& sDato, int inLongitud, QString& sCaracter, int inJust0I1C2D) const;
  // Opens at `inicio` when given (the folder the window names already).
  QString Carpeta(QObject* frmVentana, const QString& inicio = {}) const;
  void CentraVentana(QObject* Ventana) const;

  // ---- File and value members ----
  bool HayArchivo(const QString& Archivo) const;
  QString StrZero(std::int32_t Valor, int Longitud) const;
  QString QuitaComas(const QString& Cantidad) const;
  double mvVal(const QString& Texto) const;
  // The field's value as text, or the empty value of its type when it is null.
  QString NoNull(const Campo& campo) const;
  QString FechaVacia() const;
  // Copies in pieces of at most 15000 bytes; reports its own errors.
  // Returns true when the copy is whole (callers that must know can tell).
  bool Copia(const QString& Origen, const QString& Destino, bool blGraficar,
             CuadroPorcentaje* pctPorc) const;

  // ---- Table and record members ----
  void CierraTabla(ResultadoPtr& rstTabla) const;
  void CierraBdD(ConexionPtr& cnnBdD) const;
  // "Create table" from the definitions, always a MyISAM table; returns the
  // statement, reports its own failure.
  QString CreaTabla(ConexionPtr& cnnBdD, const QString& tabla, const Definiciones& defs) const;
  QString FechaSQL(const QString& stFecha) const;
  QString AgregaRegistro(ConexionPtr& cnnBdD, ResultadoPtr& tipos, const QString& tabla,
                         const ListaCampos& campos, ListaValores& valores) const;
  QString ActualizaRegistro(ConexionPtr& cnnBdD, ResultadoPtr& tipos, const QString& tabla,
                            const ListaCampos& campos, ListaValores& valores,
                            const QString& condicion) const;
  void GrabaMemo(const QString& stLlave, const QString& stContenido, ConexionPtr& cnnBdD,
                 const QString& stTabla, ResultadoPtr& rstTabla) const;
  QString LeerMemo(const QString& stLlave, ConexionPtr& cnnBdD, const QString& stTabla,
                   ResultadoPtr& rstTabla) const;
  std::int32_t LastId(ConexionPtr& Bd, const QString& stTabla, const QString& stCampo) const;
  // Typed value as text: numbers in decimal, yes/no as "1"/"0" (true/false),
  // dates as their text; empty when not found.
  QString LeeDato(QString& sDato, ResultadoPtr& Tabla) const;
  QString GrabaDato(QString& sDato, const QString& vValor, ResultadoPtr& Tabla) const;
  std::int32_t ObtenFolio(QString& sDato, ResultadoPtr& Tabla) const;
  QString IniciaDato(QString& sDato, const QString& sValorDefault, QString& sTipo,
                     const QString& sComentario, ResultadoPtr& Tabla, ConexionPtr& BDD,
                     QString stTabla = QString()) const;
};

// The one instance, created on first use.
const LibQTRM& libQTRM();

}  // namespace restaura
