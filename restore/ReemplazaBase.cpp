#include "restore/ReemplazaBase.h"

#include <QDir>
#include <set>

#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "restore/Nombres.h"

namespace restaura {

namespace {

const QString kTitulo = QStringLiteral("Error al copiar información");

// Set-aside folders filled in this run (paths compared without regard to
// case, as the data directory's names are).
std::set<QString>& Apartados() {
  static std::set<QString> apartados;
  return apartados;
}

QString Id(QString nombre) {
  nombre.replace(QLatin1String("`"), QLatin1String("``"));
  return QLatin1Char('`') + nombre + QLatin1Char('`');
}

void Informa(const QString& texto) { UI().Mensaje(texto, kTitulo, Icono::Critico); }

QString TextoFalla(const Falla& f) {
  return QStringLiteral("Error No.") + NumeroConEspacio(f.Numero()) + QStringLiteral(": ") + f.Descripcion();
}

// Creates one folder level in the data directory, owned as the directory is.
void CreaEnDatos(const QString& carpeta, const QString& rutaDestino) {
  if (Biblioteca::ExisteCarpeta(carpeta)) return;
  Biblioteca::CreaCarpeta(carpeta);
  Biblioteca::IgualaDueno(Biblioteca::Resuelve(carpeta), rutaDestino);
}

// Copies every plain file of `origen` into `destino` (created when missing).
// False when some file was not copied whole (Copia reported it); listing and
// folder errors are thrown.
bool CopiaCarpeta(const QString& origen, const QString& destino, const QString& rutaDestino) {
  CreaEnDatos(destino, rutaDestino);
  const QStringList nombres = Biblioteca::Lista(origen + QStringLiteral("/*.*"), Biblioteca::Normal);
  bool entera = true;
  for (const QString& n : nombres) {
    const QString a = destino + QLatin1Char('/') + n;
    if (!libQTRM().Copia(origen + QLatin1Char('/') + n, a, false, nullptr)) {
      entera = false;
      continue;
    }
    Biblioteca::IgualaDueno(Biblioteca::Resuelve(a), rutaDestino);
  }
  return entera;
}

// Copies, with progress, the files of `origen` that `destino` lacks (both end
// in "/"). False when a copy was not whole.
bool CopiaFaltantes(VistaRestaura& vista, const QString& origen, const QString& destino,
                    const QString& rutaDestino) {
  const LibQTRM& L = libQTRM();
  const QStringList nombres = Biblioteca::Lista(origen + QStringLiteral("*.*"), Biblioteca::Normal);
  bool entera = true;
  for (const QString& n : nombres) {
    vista.PonTexto(Control::Label6, n);
    if (L.HayArchivo(destino + n)) continue;
    CuadroPorcentaje& barra = vista.Barra(Control::Porcen1);
    int p = 0;
    L.BarraPorcentaje(barra, p);
    if (L.Copia(origen + n, destino + n, true, &barra)) {
      Biblioteca::IgualaDueno(Biblioteca::Resuelve(destino + n), rutaDestino);
    } else {
      entera = false;
    }
    p = 100;
    L.BarraPorcentaje(barra, p);
  }
  return entera;
}

// The restored report files go beside the former database's files, so that
// they are kept and the temporary database's folder can be dropped whole.
void ApartaReportes(const QString& temporal, const QString& apartado, const QString& rutaDestino) {
  const QString reportes = Biblioteca::Resuelve(temporal + QStringLiteral("/reportes"));
  if (!Biblioteca::ExisteCarpeta(reportes)) return;
  const QString destino = apartado + QStringLiteral("/reportes");
  CreaEnDatos(destino, rutaDestino);
  bool entera = true;
  for (const QString& n : Biblioteca::Lista(reportes + QStringLiteral("/*.*"),
                                            Biblioteca::Normal | Biblioteca::Oculto)) {
    const QString a = destino + QLatin1Char('/') + n;
    if (!libQTRM().Copia(reportes + QLatin1Char('/') + n, a, false, nullptr)) {
      entera = false;
      continue;
    }
    Biblioteca::IgualaDueno(Biblioteca::Resuelve(a), rutaDestino);
    Biblioteca::Borra(reportes + QLatin1Char('/') + n);
  }
  if (!entera || !QDir().rmdir(reportes))
    throw Falla(NumError::AccesoRuta, QStringLiteral("No se pudo vaciar la carpeta '") + reportes +
                                          QStringLiteral("' de los reportes restaurados"));
}

}  // namespace

void IniciaApartados() { Apartados().clear(); }

bool ReemplazaBase(VistaRestaura& vista, ConexionPtr& cnnGeneral, const QString& stActual,
                   const QString& stTemporal) {
  const QString ruta = vista.RutaDestino();
  if (!EsNombreSimple(stActual) || !EsNombreSimple(stTemporal)) {
    Informa(QStringLiteral("El nombre de la base de datos ('XXX') no es válido; no se reemplazó.")
                .replace(QStringLiteral("XXX"), NombreVisible(EsNombreSimple(stActual) ? stTemporal : stActual)));
    return false;
  }
  const QString actual = ruta + stActual;
  const QString apartado = ruta + QStringLiteral("dsh") + stActual;
  const QString temporal = ruta + stTemporal;
  const QString dondeEstan = QStringLiteral("\rLos archivos anteriores de la base de datos 'XXX' están en 'YYY'.")
                                 .replace(QStringLiteral("XXX"), stActual)
                                 .replace(QStringLiteral("YYY"), apartado);

  // The server writes out and closes every table before its files are read.
  try {
    cnnGeneral->Ejecuta(QStringLiteral("Flush tables"));
  } catch (const Falla& f) {
    Informa(TextoFalla(f) + QStringLiteral("\rLa base de datos 'XXX' no se reemplazó.")
                                .replace(QStringLiteral("XXX"), stActual));
    return false;
  }

  // 1. The current files, set aside. Only once per run: a later company of
  // the same run must not overwrite the copy of the database as it stood.
  const QString clave = apartado.toLower();
  if (!Apartados().count(clave)) {
    bool entera = false;
    try {
      entera = CopiaCarpeta(actual, apartado, ruta);
    } catch (const Falla& f) {
      Informa(TextoFalla(f));
    }
    if (!entera) {
      Informa(QStringLiteral("La copia de la base de datos 'XXX' en 'YYY' no quedó completa; "
                             "la base de datos no se reemplazó.")
                  .replace(QStringLiteral("XXX"), stActual)
                  .replace(QStringLiteral("YYY"), apartado));
      return false;
    }
    Apartados().insert(clave);
  }

  bool resultado = true;
  // 2. The current database goes.
  if (Biblioteca::ExisteCarpeta(actual)) {
    try {
      cnnGeneral->Ejecuta(QStringLiteral("Drop database ") + Id(stActual));
    } catch (const Falla& f) {
      Informa(TextoFalla(f) + dondeEstan);
      resultado = false;
    }
  }

  // 3. The restored files take its place.
  bool entera = false;
  try {
    cnnGeneral->Ejecuta(QStringLiteral("Flush tables"));
    entera = CopiaCarpeta(temporal, actual, ruta);
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
  }
  if (!entera) {
    // The temporary database stays: with the set-aside folder it is what
    // the database can be put back from.
    Informa(QStringLiteral("No se copiaron todos los archivos de la base de datos restaurada 'ZZZ' a 'XXX'.")
                .replace(QStringLiteral("ZZZ"), temporal)
                .replace(QStringLiteral("XXX"), actual) +
            dondeEstan);
    return false;
  }

  // 4. The temporary database goes, its restored reports kept.
  try {
    ApartaReportes(temporal, apartado, ruta);
    cnnGeneral->Ejecuta(QStringLiteral("Drop database ") + Id(stTemporal));
  } catch (const Falla& f) {
    Informa(TextoFalla(f) + dondeEstan);
    resultado = false;
  }

  // 5. A restored general database gets back the files its backup lacked.
  const QString restaurada = vista.BaseRestaurada();
  if (restaurada.contains(QStringLiteral("duruzerivorar"))) {
    try {
      if (!EsNombreSimple(restaurada))
        throw Falla(NumError::NombreIncorrecto, QStringLiteral("Nombre de archivo incorrecto: ") + NombreVisible(restaurada));
      if (!CopiaFaltantes(vista, ruta + QStringLiteral("dsh") + restaurada + QLatin1Char('/'),
                          ruta + restaurada + QLatin1Char('/'), ruta))
        resultado = false;
    } catch (const Falla& f) {
      Informa(TextoFalla(f));
      resultado = false;
    }
  }
  return resultado;
}

}  // namespace restaura
