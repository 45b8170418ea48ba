#include "restore/Ventas.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <map>

#include "db/TempDeODBC.h"
#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "lib/EmpresaActual.h"
#include "lib/Nombres.h"
#include "lib/BasesDD.h"

namespace restaura {

namespace {

const char* const kReemplazadas[] = {
    "tickets.myd", "ticketsdetalle.myd", "ticketscomprobacion.myd", "tckpendientes.myd",
    "devolucionpdv.myd", "devolucionpdvdet.myd", "tickets.frm", "ticketsdetalle.frm",
    "ticketscomprobacion.frm", "tckpendientes.frm", "devolucionpdv.frm", "devolucionpdvdet.frm"};

const char* const kApartadas[] = {
    "tickets.myd", "ticketsdetalle.myd", "devolucionpdv.myd", "devolucionpdvdet.myd",
    "tickets.frm", "ticketsdetalle.frm", "devolucionpdv.frm", "devolucionpdvdet.frm"};

void MuestraFalla(const Falla& f) {
  UI().Mensaje(TextoError(f),
               QStringLiteral("ERROR"), Icono::Critico);
}

// What the sales step copied from a current database folder (its path in
// lower case): each sales file's SHA-1, empty when the file was not there.
// A sale recorded afterwards changes the current data file, and the swap
// finds it so.
using Huellas = std::map<QString, QByteArray>;
std::map<QString, Huellas>& Copiadas() {
  static std::map<QString, Huellas> copiadas;
  return copiadas;
}

// Null when the file cannot be read.
QByteArray Huella(const QString& ruta) {
  QFile f(Biblioteca::Resuelve(ruta));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha1);
  if (!h.addData(&f)) return {};
  return h.result();
}

// The six sales tables, by name.
QStringList TablasDeVentas() {
  QStringList t;
  for (const char* n : kReemplazadas) {
    const QString nombre = QString::fromLatin1(n);
    if (nombre.endsWith(QLatin1String(".myd"))) t << nombre.chopped(4);
  }
  return t;
}

}  // namespace

bool ReemplazaVentas(const QString& carpetaTemporal, const QString& carpetaActual) {
  bool bien = true;
  Huellas& huellas = Copiadas()[carpetaActual.toLower()];
  huellas.clear();
  for (const char* nombre : kReemplazadas) {
    try {
      Biblioteca::Borra(carpetaTemporal + QLatin1String(nombre));
    } catch (const Falla& f) {
      MuestraFalla(f);
      if (f.Numero() != NumError::ArchivoNoEncontrado) bien = false;
    }
  }
  for (const char* nombre : kReemplazadas) {
    const QString origen = carpetaActual + QLatin1String(nombre);
    // Nothing to bring when the current database lacks the table; the copy
    // must not create an empty table in its place.
    huellas[QLatin1String(nombre)];
    if (!Biblioteca::ExisteArchivo(origen)) continue;
    const QString destino = carpetaTemporal + NombreEnBase(QLatin1String(nombre));
    if (!libQTRM().Copia(origen, destino, false, nullptr)) {
      bien = false;
      continue;
    }
    // What the restored database got (a copy made while a till wrote is
    // caught too: it differs from the current file at the swap).
    const QByteArray huella = Huella(destino);
    huellas[QLatin1String(nombre)] = huella.isEmpty() ? QByteArrayLiteral("ilegible") : huella;
    try {
      Biblioteca::IgualaDueno(Biblioteca::Resuelve(destino), carpetaTemporal);
    } catch (const Falla& f) {
      MuestraFalla(f);
      bien = false;
    }
  }
  return bien;
}

bool ApartaVentas(const QString& carpeta) {
  try {
    // Every name is collected before anything is deleted.
    const QStringList nombres = Biblioteca::Lista(carpeta + QStringLiteral("*.*"), Biblioteca::Normal);
    for (const QString& nombre : nombres) {
      const QString minusculas = nombre.toLower();
      bool guarda = false;
      for (const char* apartada : kApartadas) {
        if (minusculas == QLatin1String(apartada)) {
          guarda = true;
          break;
        }
      }
      if (!guarda) Biblioteca::Borra(carpeta + nombre);
    }
  } catch (const Falla& f) {
    MuestraFalla(f);
    return false;
  }
  return true;
}

bool RetiraVentasParaReemplazo(ConexionPtr& cnn, const QString& rutaDestino, const QString& stActual) {
  const QString carpeta = rutaDestino + stActual + QLatin1Char('/');
  const auto copia = Copiadas().find(carpeta.toLower());
  if (copia == Copiadas().end()) return true;
  const Huellas copiadas = copia->second;
  Copiadas().erase(copia);

  const QString base = stActual.toLower();
  QString motivo;  // why the current database stays, empty when it goes
  bool bloqueadas = false;
  QStringList tablas;
  try {
    // The sales tables the server has in the current database.
    QStringList literales;
    for (const QString& t : TablasDeVentas()) literales << Cnn(cnn).Literal(t);
    ResultadoPtr r = Cnn(cnn).Ejecuta(
        QStringLiteral("Select TABLE_NAME from information_schema.TABLES where TABLE_SCHEMA = %1 and "
                       "lower(TABLE_NAME) in (%2)")
            .arg(Cnn(cnn).Literal(base), literales.join(QLatin1Char(','))));
    if (r && r->Filas() > 0) {
      r->Primero();
      for (const std::vector<QString>& f : r->LeeFilas()) tablas << Identificador(base + QLatin1Char('.') + f.at(0));
    }
    if (!tablas.isEmpty()) {
      // A till in the middle of a statement is waited for, not for ever.
      Cnn(cnn).Ejecuta(QStringLiteral("Set session lock_wait_timeout = 60"));
      Cnn(cnn).Ejecuta(QStringLiteral("Lock tables ") + tablas.join(QStringLiteral(" write, ")) +
                       QStringLiteral(" write"));
      bloqueadas = true;
      Cnn(cnn).Ejecuta(QStringLiteral("Flush tables ") + tablas.join(QStringLiteral(", ")));
    }
    for (const auto& [nombre, huella] : copiadas) {
      const QString ruta = carpeta + nombre;
      const bool existe = Biblioteca::ExisteArchivo(ruta);
      const QByteArray ahora = existe ? Huella(ruta) : QByteArray();
      if (ahora != huella || (existe && ahora.isEmpty())) {
        motivo = QStringLiteral("Las ventas de la base de datos 'XXX' cambiaron durante la restauración (se "
                                "registró o modificó una venta)");
        break;
      }
    }
  } catch (const Falla& f) {
    MuestraFalla(f);
    motivo = QStringLiteral("No se pudieron bloquear las ventas de la base de datos 'XXX' para reemplazarla");
  }
  if (motivo.isEmpty() && !tablas.isEmpty()) {
    // Past this point the current database is going: its files are set
    // aside, and the replacement puts them back should it fail.
    try {
      Cnn(cnn).Ejecuta(QStringLiteral("Drop table ") + tablas.join(QStringLiteral(", ")));
    } catch (const Falla& f) {
      MuestraFalla(f);
    }
  }
  if (bloqueadas) {
    try {
      Cnn(cnn).Ejecuta(QStringLiteral("Unlock tables"));
      Cnn(cnn).Ejecuta(QStringLiteral("Set session lock_wait_timeout = default"));
    } catch (const Falla& f) {
      MuestraFalla(f);
    }
  }
  if (motivo.isEmpty()) return true;
  UI().Mensaje(motivo.replace(QStringLiteral("XXX"), stActual) +
                   QStringLiteral(": no se reemplazó y quedó como estaba, con todas sus ventas. "
                                  "Cierre las cajas y vuelva a restaurar."),
               QStringLiteral("ERROR"), Icono::Critico);
  return false;
}

bool TrataVentas(Modo modo, const QString& carpetaTemporal, const QString& rutaDestino) {
  if (modo == Modo::AcumuladaVentas) return ApartaVentas(carpetaTemporal);
  const QString base = EmpresaActual();
  // Without a known current database there are no sales to keep, and the
  // live database must not be replaced by the backup's old sales.
  if (base.isEmpty()) {
    // EmpresaActual() is empty here: the message names what the product says.
    UI().Mensaje(QStringLiteral("No se conoce la base de datos actual ('XXX'): no se pueden conservar sus ventas")
                     .replace(QStringLiteral("XXX"), NombreVisible(Bases().cMiBase)),
                 QStringLiteral("ERROR"), Icono::Critico);
    return false;
  }
  return ReemplazaVentas(carpetaTemporal, rutaDestino + base + QLatin1Char('/'));
}

}  // namespace restaura
