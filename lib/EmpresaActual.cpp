#include "lib/EmpresaActual.h"

#include <QRegularExpression>

#include "lib/BasesDD.h"
#include "lib/Interfaz.h"
#include "lib/Nombres.h"
#include "lib/Plantilla.h"

namespace restaura {

namespace {

// The product's name and the server's spelling of it, once confirmed.
struct Confirmada {
  QString delProducto;
  QString delServidor;
};

Confirmada& Confirmacion() {
  static Confirmada c;
  return c;
}

}  // namespace

QString RazonEmpresaInvalida(const QString& nombre) {
  if (nombre.isEmpty()) return QStringLiteral("el producto no indica la empresa actual");
  // Lower-case letters, digits and "_" name their folder as they stand;
  // the server encodes any other character in the folder's name.
  static const QRegularExpression simple(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
  if (!simple.match(nombre).hasMatch())
    return QStringLiteral("el nombre tiene espacios, acentos u otros caracteres que no son letras, "
                          "números o \"_\"");
  const QString m = nombre.toLower();
  static const QRegularExpression temporal(QStringLiteral("^temporalita[0-9]*$"));
  if (temporal.match(m).hasMatch() || m.startsWith(QLatin1String("dsh")))
    return QStringLiteral("es un nombre que la restauración usa para sus propias bases de datos");
  for (const char* propia : {"mysql", "information_schema", "performance_schema", "sys"})
    if (m == QLatin1String(propia)) return QStringLiteral("es una base de datos del propio servidor");
  // Every later run reads its reference definitions from there: replaced by
  // a company's backup, no restore could run again.
  if (m == QLatin1String("duruzerivorar"))
    return QStringLiteral("es la base de datos general del producto, no la de una empresa");
  return {};
}

QString EmpresaActual() {
  const QString& producto = Bases().cMiBase;
  if (!RazonEmpresaInvalida(producto).isEmpty()) return {};
  const Confirmada& c = Confirmacion();
  if (c.delProducto == producto && !c.delServidor.isEmpty()) return c.delServidor;
  return producto.toLower();
}

QString TextoEmpresaInvalida() {
  const QString razon = RazonEmpresaInvalida(Bases().cMiBase);
  if (razon.isEmpty()) return {};
  return Rellena(QStringLiteral("No se puede restaurar sobre la empresa actual ('XXX'): YYY"),
                 {{QStringLiteral("XXX"), NombreVisible(Bases().cMiBase)}, {QStringLiteral("YYY"), razon}});
}

bool RevisaEmpresaActual() {
  const QString texto = TextoEmpresaInvalida();
  if (texto.isEmpty()) return true;
  UI().Mensaje(texto + QStringLiteral(". No se restauró nada."), QStringLiteral("ERROR"), Icono::Critico);
  return false;
}

void AnotaEmpresaDelServidor(const QStringList& parecidas) {
  const QString producto = Bases().cMiBase;
  QString delServidor = EmpresaActual();
  if (delServidor.isEmpty()) return;
  if (parecidas.contains(producto))
    delServidor = producto;
  else if (parecidas.size() == 1)
    delServidor = parecidas.front();
  Confirmacion() = {producto, delServidor};
}

}  // namespace restaura
