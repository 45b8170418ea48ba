#include "restore/Ventas.h"

#include <QStringList>

#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "restore/EmpresaActual.h"
#include "restore/Nombres.h"
#include "startup/BasesDD.h"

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
  UI().Mensaje(QStringLiteral("Error No. %1: %2").arg(f.Numero()).arg(f.Descripcion()),
               QStringLiteral("ERROR"), Icono::Critico);
}

}  // namespace

bool ReemplazaVentas(const QString& carpetaTemporal, const QString& carpetaActual) {
  bool bien = true;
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
    if (!Biblioteca::ExisteArchivo(origen)) continue;
    const QString destino = carpetaTemporal + NombreEnBase(QLatin1String(nombre));
    if (!libQTRM().Copia(origen, destino, false, nullptr)) {
      bien = false;
      continue;
    }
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

bool TrataVentas(Modo modo, const QString& carpetaTemporal, const QString& rutaDestino) {
  if (modo == Modo::AcumuladaVentas) return ApartaVentas(carpetaTemporal);
  const QString base = EmpresaActual();
  // Without a known current database there are no sales to keep, and the
  // live database must not be replaced by the backup's old sales.
  if (base.isEmpty()) {
    UI().Mensaje(QStringLiteral("No se conoce la base de datos actual ('XXX'): no se pueden conservar sus ventas")
                     .replace(QStringLiteral("XXX"), NombreVisible(Bases().cMiBase)),
                 QStringLiteral("ERROR"), Icono::Critico);
    return false;
  }
  return ReemplazaVentas(carpetaTemporal, rutaDestino + base + QLatin1Char('/'));
}

}  // namespace restaura
