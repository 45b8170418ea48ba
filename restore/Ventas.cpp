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
#include "restore/BaseTemporal.h"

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

}  // namespace

QByteArray HuellaDeArchivo(const QString& ruta) {
  QFile f(Biblioteca::Resuelve(ruta));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha1);
  if (!h.addData(&f)) return {};
  return h.result();
}

QStringList TablasDeVentas() {
  QStringList t;
  for (const char* n : kReemplazadas) {
    const QString nombre = QString::fromLatin1(n);
    if (nombre.endsWith(QLatin1String(".myd"))) t << nombre.chopped(4);
  }
  return t;
}

bool ReemplazaVentas(const QString& carpetaTemporal, const QString& carpetaActual) {
  bool bien = true;
  Huellas& huellas = Copiadas()[carpetaActual.toLower()];
  huellas.clear();
  for (const char* nombre : kReemplazadas) {
    try {
      Biblioteca::Borra(carpetaTemporal + NombreEnBase(QLatin1String(nombre)));
    } catch (const Falla& f) {
      MuestraFalla(f);
      if (f.Numero() != NumError::ArchivoNoEncontrado) bien = false;
    }
  }
  for (const char* nombre : kReemplazadas) {
    // The data directory holds the files under the names the server gives
    // them ("tickets.MYD"), and is looked at exactly.
    const QString origen = carpetaActual + NombreEnBase(QLatin1String(nombre));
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
    const QByteArray huella = HuellaDeArchivo(destino);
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
      // The mark that makes the folder the restore's own stays with it.
      bool guarda = nombre == MarcaDeBaseTemporal();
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

bool VentasSinCambios(const QString& rutaDestino, const QString& stActual) {
  const QString carpeta = rutaDestino + stActual + QLatin1Char('/');
  const auto copia = Copiadas().find(carpeta.toLower());
  if (copia == Copiadas().end()) return true;
  const Huellas copiadas = copia->second;
  Copiadas().erase(copia);
  for (const auto& [nombre, huella] : copiadas) {
    const QString ruta = carpeta + NombreEnBase(nombre);
    const bool existe = Biblioteca::ExisteArchivo(ruta);
    const QByteArray ahora = existe ? HuellaDeArchivo(ruta) : QByteArray();
    if (ahora != huella || (existe && ahora.isEmpty())) {
      UI().Mensaje(QStringLiteral("Las ventas de la base de datos 'XXX' cambiaron durante la restauración (se "
                                  "registró o modificó una venta): no se reemplazó y quedó como estaba, con todas "
                                  "sus ventas. Cierre las cajas y vuelva a restaurar.")
                       .replace(QStringLiteral("XXX"), stActual),
                   QStringLiteral("ERROR"), Icono::Critico);
      return false;
    }
  }
  return true;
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
