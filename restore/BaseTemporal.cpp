/*
 * Creates, recognises and removes the restore's temporary database folders by a mark file with a
 * fixed content, and sets aside entries a step cannot use. MarcaBaseTemporal writes the mark;
 * EsBaseTemporalPropia accepts a folder only when it is a real directory, not a link, holding a
 * mark of exactly that length and content. DescartaBaseTemporal empties and removes only such a
 * folder, deleting the mark just before the empty folder itself. Every path has its trailing
 * slashes stripped first, so "x/" and "x" lead to the same mark.
 */
#include "restore/BaseTemporal.h"

#include <QFileInfo>

#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Plantilla.h"

namespace restaura {

namespace {

const QByteArray kContenidoMarca = QByteArrayLiteral("Base de datos temporal de la restauracion\n");

// A lone "/" is kept, so the root never turns into an empty path; "a///" becomes "a".
QString SinBarra(QString ruta) {
  while (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/'))) ruta.chop(1);
  return ruta;
}

// A folder of its own, not a link to one.
bool EsCarpetaReal(const QString& ruta) {
  // QFileInfo::isDir follows links, so the link check is needed: a link to a folder counts as not
  // a folder of its own.
  const QFileInfo i(ruta);
  return i.isDir() && !i.isSymLink();
}

// Deletes the files and links of a folder, never following a link; the
// subfolders stay.
void BorraArchivos(const QString& carpeta, const QString& salvo = {}) {
  for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(carpeta)) {
    if (e.tipo == Biblioteca::EntradaCarpeta::Tipo::Carpeta || e.nombre == salvo) continue;
    Biblioteca::Borra(carpeta + QLatin1Char('/') + e.nombre);
  }
}

}  // namespace

QString MarcaDeBaseTemporal() { return QStringLiteral("restaura-temporal.opt"); }

void MarcaBaseTemporal(const QString& carpeta, const QString& rutaDestino) {
  const QString ruta = SinBarra(carpeta) + QLatin1Char('/') + MarcaDeBaseTemporal();
  Biblioteca::Archivo marca;
  marca.Abre(ruta, Biblioteca::Archivo::Modo::Escritura);
  marca.Escribe(kContenidoMarca.constData(), kContenidoMarca.size());
  marca.Cierra();
  // The owner is matched only after the mark is written and closed; any Falla from opening,
  // writing or closing reaches the caller.
  Biblioteca::IgualaDueno(ruta, rutaDestino);
}

bool EsBaseTemporalPropia(const QString& carpeta) {
  const QString c = SinBarra(carpeta);
  try {
    if (!EsCarpetaReal(c)) return false;
    const QString ruta = c + QLatin1Char('/') + MarcaDeBaseTemporal();
    if (!Biblioteca::ExisteArchivo(ruta)) return false;
    Biblioteca::Archivo marca;
    marca.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
    // A mark of another size is rejected without reading it, and any Falla from opening or reading
    // means the folder is not the restore's.
    if (marca.Longitud() != kContenidoMarca.size()) return false;
    QByteArray leido(kContenidoMarca.size(), '\0');
    marca.Lee(leido.data(), leido.size());
    return leido == kContenidoMarca;
  } catch (const Falla&) {
    return false;
  }
}

QString TextoBaseTemporalAjena(const QString& carpeta) {
  const QString c = SinBarra(carpeta);
  // "XXX" becomes the folder's last path component and "YYY" the whole path without trailing
  // slashes.
  return Rellena(QStringLiteral("Ya existe la base de datos 'XXX' ('YYY') y no la creó la restauración: puede ser de "
                                "alguien más, y no se tocó. La restauración usa ese nombre para su base de datos "
                                "temporal: si no necesita esa base de datos, bórrela o cámbiela de nombre y vuelva a "
                                "restaurar. No se restauró esta empresa."),
                 {{QStringLiteral("XXX"), c.section(QLatin1Char('/'), -1)}, {QStringLiteral("YYY"), c}});
}

QString ApartaEntrada(const QString& ruta, const QString& apartado, const QString& rutaDestino) {
  const QString carpeta = SinBarra(apartado);
  if (!Biblioteca::ExisteCarpeta(carpeta)) {
    Biblioteca::CreaCarpeta(carpeta);
    Biblioteca::IgualaDueno(carpeta, rutaDestino);
  }
  const QString nombre = SinBarra(ruta).section(QLatin1Char('/'), -1);
  QString destino = carpeta + QLatin1Char('/') + nombre;
  // A nonzero Inodo means the name is taken, so suffixes are tried from " (2)" upward: with "a"
  // and "a (2)" present, the entry goes to "a (3)".
  for (int i = 2; Biblioteca::Inodo(destino) != 0; ++i)
    destino = carpeta + QLatin1Char('/') + nombre + QStringLiteral(" (%1)").arg(i);
  Biblioteca::Mueve(SinBarra(ruta), destino);
  return destino;
}

bool DescartaBaseTemporal(const QString& carpeta, ConexionPtr* cnn) {
  const QString c = SinBarra(carpeta);
  // For a folder that is not the restore's, the result only says whether nothing exists at that
  // path; a foreign database gives false and is not touched.
  if (!EsBaseTemporalPropia(c)) return Biblioteca::Inodo(c) == 0;
  try {
    // Files the server holds open keep their room until it lets go of them.
    if (cnn && *cnn && (*cnn)->Abierta()) (*cnn)->Ejecuta(QStringLiteral("Flush tables"));
  } catch (const Falla&) {
  }
  // A failed flush is ignored above, so the removal below is tried anyway.
  try {
    const QString reportes = c + QStringLiteral("/reportes");
    if (EsCarpetaReal(reportes)) {
      BorraArchivos(reportes);
      Biblioteca::BorraCarpetaVacia(reportes);
    }
    // The mark goes last, and only with the folder: a folder that keeps
    // anything (a subfolder) is still known as ours.
    BorraArchivos(c, MarcaDeBaseTemporal());
    // Once the files are gone, the mark should be the only entry left; more entries mean a
    // subfolder stays, so the mark and folder are kept and false is returned.
    if (Biblioteca::Entradas(c).size() > 1) return false;
    Biblioteca::Borra(c + QLatin1Char('/') + MarcaDeBaseTemporal());
    Biblioteca::BorraCarpetaVacia(c);
    return true;
  } catch (const Falla&) {
    return false;
  }
}

}  // namespace restaura
