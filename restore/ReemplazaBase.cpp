#include "restore/ReemplazaBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"

#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/Plantilla.h"
#include "lib/libQTRM.h"
#include "lib/EmpresaActual.h"
#include "lib/Nombres.h"
#include "restore/Ventas.h"

namespace restaura {

namespace {

const QString kTitulo = QStringLiteral("Error al copiar información");

void Informa(const QString& texto) { UI().Mensaje(texto, kTitulo, Icono::Critico); }

QString TextoFalla(const Falla& f) {
  return TextoError(f, FormaNumero::ComoTexto);
}

// Set-aside folders filled in this run (paths compared without regard to
// case, as the data directory's names are), each with the names of the files
// it received: what the current database held before the run.
std::map<QString, QStringList>& Apartados() {
  static std::map<QString, QStringList> apartados;
  return apartados;
}

// Written in the set-aside folder while the current database is missing or
// half replaced, with the names of the files set aside, one a line. Hidden,
// so that no listing of plain files copies it. A run that finds it knows an
// earlier replacement never finished.
const QString kMarca = QStringLiteral(".reemplazo-en-curso");

// Hidden folder of the set-aside folder: what a later company of the same
// run replaces (the company an earlier one restored), kept so that a failure
// undoes only that company. The mark then names it in its first line.
const QString kPrevia = QStringLiteral(".empresa-previa");
const QString kMarcaPrevia = QStringLiteral("@") + kPrevia;

// The folder a replacement that did not finish takes the company back from,
// and the names of its files, as the mark says.
QString FuenteDeMarca(const QString& apartado, QStringList& nombres) {
  if (nombres.isEmpty() || nombres.front() != kMarcaPrevia) return apartado;
  nombres.removeFirst();
  return apartado + QLatin1Char('/') + kPrevia;
}

// Empties and removes the hidden folder of the previous company (best effort:
// the next run empties it again before use).
void QuitaPrevia(const QString& apartado) {
  const QString previa = apartado + QLatin1Char('/') + kPrevia;
  try {
    if (!Biblioteca::ExisteCarpeta(previa)) return;
    for (const QString& n : Biblioteca::Lista(previa + QStringLiteral("/*.*"), Biblioteca::Normal | Biblioteca::Oculto))
      Biblioteca::Borra(previa + QLatin1Char('/') + n);
    Biblioteca::BorraCarpetaVacia(previa);
  } catch (const Falla&) {
  }
}

void EscribeMarca(const QString& apartado, const QStringList& nombres) {
  Biblioteca::Archivo marca;
  marca.Abre(apartado + QLatin1Char('/') + kMarca, Biblioteca::Archivo::Modo::Escritura);
  const QByteArray texto = nombres.join(QLatin1Char('\n')).toUtf8() + '\n';
  marca.Escribe(texto.constData(), texto.size());
  marca.Cierra();
}

QStringList LeeMarca(const QString& apartado) {
  QFile f(Biblioteca::Resuelve(apartado + QLatin1Char('/') + kMarca));
  if (!f.open(QIODevice::ReadOnly))
    throw Falla(NumError::ArchivoNoEncontrado, QStringLiteral("No se pudo leer ") + f.fileName());
  QStringList nombres;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (!l.isEmpty()) nombres << QString::fromUtf8(l);
  return nombres;
}

bool QuitaMarca(const QString& apartado) {
  try {
    Biblioteca::Borra(apartado + QLatin1Char('/') + kMarca);
    return true;
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
    return false;
  }
}

// The former database's folders must be real folders of the data directory:
// a link would carry its files, or the set-aside copy, somewhere else.
bool EsEnlace(QString carpeta) {
  carpeta = Biblioteca::Resuelve(carpeta);
  while (carpeta.size() > 1 && carpeta.endsWith(QLatin1Char('/'))) carpeta.chop(1);
  return QFileInfo(carpeta).isSymLink();
}

QString Id(QString nombre) {
  nombre.replace(QLatin1String("`"), QLatin1String("``"));
  return QLatin1Char('`') + nombre + QLatin1Char('`');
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
// Copies the files `nombres` of `origen` into `destino`, each taking the data
// directory's owner. False when some file was not copied whole.
bool CopiaArchivos(const QString& origen, const QString& destino, const QStringList& nombres,
                   const QString& rutaDestino) {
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

bool CopiaCarpeta(const QString& origen, const QString& destino, const QString& rutaDestino) {
  CreaEnDatos(destino, rutaDestino);
  return CopiaArchivos(origen, destino, Biblioteca::Lista(origen + QStringLiteral("/*.*"), Biblioteca::Normal),
                       rutaDestino);
}

// Puts the current database back as it was set aside: the server lets go of
// its tables, the folder loses whatever it holds now, and the set-aside files
// named in `nombres` come back. False (reported) when that failed too.
bool PonDeVuelta(ConexionPtr& cnn, const QString& apartado, const QString& actual,
                 const QStringList& nombres, const QString& rutaDestino) {
  try {
    cnn->Ejecuta(QStringLiteral("Flush tables"));
    CreaEnDatos(actual, rutaDestino);
    for (const QString& n : Biblioteca::Lista(actual + QStringLiteral("/*.*"), Biblioteca::Normal))
      Biblioteca::Borra(actual + QLatin1Char('/') + n);
    const bool entera = CopiaArchivos(apartado, actual, nombres, rutaDestino);
    cnn->Ejecuta(QStringLiteral("Flush tables"));
    return entera;
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
    return false;
  }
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

// Files the server keeps for a database or its tables; anything else in a
// database folder is a stray file "Drop database" leaves behind.
bool EsArchivoDelServidor(const QString& nombre) {
  static const QStringList extensiones = {QStringLiteral("frm"), QStringLiteral("myd"), QStringLiteral("myi"),
                                          QStringLiteral("opt"), QStringLiteral("trg"), QStringLiteral("trn"),
                                          QStringLiteral("par"), QStringLiteral("arz"), QStringLiteral("arm"),
                                          QStringLiteral("mad"), QStringLiteral("mai"), QStringLiteral("ibd"),
                                          QStringLiteral("isl"), QStringLiteral("cfg")};
  const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
  return punto >= 0 && extensiones.contains(nombre.mid(punto + 1).toLower());
}

// Drops a database. "Drop database" removes every table and then fails
// (1010) when the folder holds files it does not know (Thumbs.db,
// desktop.ini, a text file, a subfolder): with no table left the drop has
// done its work, so those files go too and the folder with them. With
// `apartado`, what the set-aside folder does not hold yet is moved there
// (a file it holds is the copy already set aside); without it they are
// deleted (the temporary database's own files, already copied). Any other
// failure, or a table still there, is thrown.
void BorraBase(ConexionPtr& cnn, const QString& nombre, const QString& carpeta, const QString& apartado) {
  try {
    cnn->Ejecuta(QStringLiteral("Drop database ") + Id(nombre));
    return;
  } catch (const Falla&) {
    if (!Biblioteca::ExisteCarpeta(carpeta)) throw;
    const QStringList quedan =
        Biblioteca::Lista(carpeta + QStringLiteral("/*.*"), Biblioteca::Normal | Biblioteca::Oculto | Biblioteca::Directorio);
    for (const QString& n : quedan)
      if (EsArchivoDelServidor(n)) throw;
    for (const QString& n : quedan) {
      const QString de = carpeta + QLatin1Char('/') + n;
      const bool esCarpeta = Biblioteca::ExisteCarpeta(de);
      if (apartado.isEmpty()) {
        if (esCarpeta) throw;
        Biblioteca::Borra(de);
        continue;
      }
      QString a = apartado + QLatin1Char('/') + n;
      if (!esCarpeta && Biblioteca::ExisteArchivo(a)) {
        Biblioteca::Borra(de);
        continue;
      }
      for (int i = 2; Biblioteca::ExisteArchivo(a) || Biblioteca::ExisteCarpeta(a); ++i)
        a = apartado + QLatin1Char('/') + n + QStringLiteral(" (%1)").arg(i);
      Biblioteca::Mueve(de, a);
    }
    Biblioteca::BorraCarpetaVacia(carpeta);
  }
}

// Writes the files `nombres` of `carpeta`, the folder itself and the data
// directory's entry of it through to the disk: what the next step relies on
// must survive a power cut.
void SincronizaCarpeta(const QString& carpeta, const QStringList& nombres, const QString& rutaDestino) {
  for (const QString& n : nombres) Biblioteca::Sincroniza(carpeta + QLatin1Char('/') + n);
  Biblioteca::Sincroniza(carpeta);
  Biblioteca::Sincroniza(rutaDestino);
}

}  // namespace

void IniciaApartados() { Apartados().clear(); }

bool ReemplazoPendiente(const QString& rutaDestino) {
  const QString base = EmpresaActual();
  return !base.isEmpty() &&
         Biblioteca::ExisteArchivo(rutaDestino + QStringLiteral("dsh") + base + QLatin1Char('/') + kMarca);
}

bool RecuperaReemplazoInterrumpido(VistaRestaura& vista) {
  const QString base = EmpresaActual();
  if (base.isEmpty()) return true;  // the restore itself refuses it
  const QString ruta = vista.RutaDestino();
  const QString apartado = ruta + QStringLiteral("dsh") + base;
  if (!Biblioteca::ExisteArchivo(apartado + QLatin1Char('/') + kMarca)) return true;
  const QString actual = ruta + base;
  const QString dondeEstan = Rellena(QStringLiteral("\rLos archivos anteriores de la base de datos 'XXX' están en 'YYY'."),
                                         {{QStringLiteral("XXX"), base}, {QStringLiteral("YYY"), apartado}});
  if (EsEnlace(actual) || EsEnlace(apartado)) {
    Informa(Rellena(QStringLiteral("'XXX' o 'YYY' es un enlace y no una carpeta; no se restaurará nada."),
                    {{QStringLiteral("XXX"), actual}, {QStringLiteral("YYY"), apartado}}));
    return false;
  }
  bool repuesta = false;
  try {
    QStringList nombres = LeeMarca(apartado);
    const QString fuente = FuenteDeMarca(apartado, nombres);
    ConexionPtr cnn;
    QString general;
    ConectaBdD(cnn, Bases().Conexion(), general);
    repuesta = PonDeVuelta(cnn, fuente, actual, nombres, ruta);
    if (repuesta) repuesta = QuitaMarca(apartado);
    libQTRM().CierraBdD(cnn);
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
    repuesta = false;
  }
  if (!repuesta) {
    Informa(QStringLiteral("Una restauración anterior de la base de datos 'XXX' no terminó y no se pudo "
                           "reponer; no se restaurará nada.")
                .replace(QStringLiteral("XXX"), base) +
            dondeEstan);
    return false;
  }
  UI().Mensaje(QStringLiteral("Una restauración anterior de la base de datos 'XXX' no terminó; "
                              "la base de datos se repuso como estaba antes de ella.")
                   .replace(QStringLiteral("XXX"), base),
               QStringLiteral("Atención"), Icono::Informacion);
  return true;
}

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
  const QString dondeEstan = Rellena(QStringLiteral("\rLos archivos anteriores de la base de datos 'XXX' están en 'YYY'."),
                                         {{QStringLiteral("XXX"), stActual}, {QStringLiteral("YYY"), apartado}});

  // The server writes out and closes every table before its files are read.
  try {
    cnnGeneral->Ejecuta(QStringLiteral("Flush tables"));
  } catch (const Falla& f) {
    Informa(TextoFalla(f) + QStringLiteral("\rLa base de datos 'XXX' no se reemplazó.")
                                .replace(QStringLiteral("XXX"), stActual));
    return false;
  }

  if (EsEnlace(actual) || EsEnlace(apartado)) {
    Informa(Rellena(QStringLiteral("'XXX' o 'YYY' es un enlace y no una carpeta; la base de datos no se reemplazó."),
                    {{QStringLiteral("XXX"), actual}, {QStringLiteral("YYY"), apartado}}));
    return false;
  }

  // 1. The current files, set aside. Only once per run: a later company of
  // the same run must not overwrite the copy of the database as it stood;
  // what the earlier company left goes to the hidden folder beside it, the
  // copy a failure of this company goes back to.
  const QString clave = apartado.toLower();
  const bool yaApartada = Apartados().count(clave) > 0;
  const QString fuente = yaApartada ? apartado + QLatin1Char('/') + kPrevia : apartado;
  QStringList apartados;
  bool copiada = false;
  try {
    if (yaApartada) QuitaPrevia(apartado);
    apartados = Biblioteca::Lista(actual + QStringLiteral("/*.*"), Biblioteca::Normal);
    copiada = CopiaCarpeta(actual, fuente, ruta);
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
  }
  if (!copiada) {
    Informa(Rellena(QStringLiteral("La copia de la base de datos 'XXX' en 'YYY' no quedó completa; "
                                   "la base de datos no se reemplazó."),
                    {{QStringLiteral("XXX"), stActual}, {QStringLiteral("YYY"), fuente}}));
    return false;
  }
  if (!yaApartada) Apartados()[clave] = apartados;
  try {
    EscribeMarca(apartado, fuente == apartado ? apartados : QStringList(kMarcaPrevia) + apartados);
    // The copy to go back to is the one copy of the company once it is dropped.
    SincronizaCarpeta(fuente, apartados, ruta);
    SincronizaCarpeta(apartado, {kMarca}, ruta);
  } catch (const Falla& f) {
    Informa(TextoFalla(f) + QStringLiteral("\rLa base de datos 'XXX' no se reemplazó.")
                                .replace(QStringLiteral("XXX"), stActual));
    // Nothing was dropped: no later run has anything to put back.
    if (Biblioteca::ExisteArchivo(apartado + QLatin1Char('/') + kMarca)) QuitaMarca(apartado);
    return false;
  }

  // No sale may go into the current database from here on.
  if (!RetiraVentasParaReemplazo(cnnGeneral, ruta, stActual)) {
    QuitaMarca(apartado);
    return false;
  }

  // 2. The current database goes, and 3. the restored files take its place.
  // Should either fail, the set-aside files are put back: a failed restore
  // leaves the current database as it was.
  bool entera = false;
  try {
    if (Biblioteca::ExisteCarpeta(actual)) BorraBase(cnnGeneral, stActual, actual, fuente);
    cnnGeneral->Ejecuta(QStringLiteral("Flush tables"));
    entera = CopiaCarpeta(temporal, actual, ruta);
    // The restored company must be on the disk before its only other copy,
    // the temporary database, is dropped.
    if (entera)
      SincronizaCarpeta(actual, Biblioteca::Lista(actual + QStringLiteral("/*.*"), Biblioteca::Normal), ruta);
    if (!entera)
      Informa(Rellena(QStringLiteral("No se copiaron todos los archivos de la base de datos restaurada 'ZZZ' a 'XXX'."),
                      {{QStringLiteral("ZZZ"), temporal}, {QStringLiteral("XXX"), actual}}));
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
    entera = false;
  }
  if (!entera) {
    // The temporary database stays as well.
    if (PonDeVuelta(cnnGeneral, fuente, actual, apartados, ruta) && QuitaMarca(apartado)) {
      Informa(QStringLiteral("La base de datos 'XXX' quedó como estaba.").replace(QStringLiteral("XXX"), stActual) +
              dondeEstan);
    } else {
      Informa(QStringLiteral("La base de datos 'XXX' no pudo quedar como estaba.").replace(QStringLiteral("XXX"), stActual) +
              dondeEstan);
    }
    return false;
  }
  bool resultado = QuitaMarca(apartado);
  if (yaApartada) QuitaPrevia(apartado);

  // 4. The temporary database goes, its restored reports kept.
  try {
    ApartaReportes(temporal, apartado, ruta);
    BorraBase(cnnGeneral, stTemporal, temporal, QString());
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
