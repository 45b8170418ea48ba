#include "restore/ReemplazaBase.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <map>
#include <set>

#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"
#include "lib/Biblioteca.h"
#include "lib/Bitacora.h"
#include "lib/EmpresaActual.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/Nombres.h"
#include "lib/Plantilla.h"
#include "lib/libQTRM.h"
#include "restore/BaseTemporal.h"
#include "restore/RevisaTablas.h"
#include "restore/Traslado.h"
#include "restore/Ventas.h"

namespace restaura {

namespace {

const QString kTitulo = QStringLiteral("Error al copiar información");

void Informa(const QString& texto) { UI().Mensaje(texto, kTitulo, Icono::Critico); }
void Avisa(const QString& texto) { UI().Mensaje(texto, QStringLiteral("Atención"), Icono::Informacion); }

QString TextoFalla(const Falla& f) { return TextoError(f, FormaNumero::ComoTexto); }

using Tipo = Biblioteca::EntradaCarpeta::Tipo;

QString En(const QString& carpeta, const QString& nombre) { return carpeta + QLatin1Char('/') + nombre; }

// Set-aside folders filled in this run (paths in lower case), each with the
// names of the files it received: what the current database held before
// the run.
std::map<QString, QStringList>& Apartados() {
  static std::map<QString, QStringList> apartados;
  return apartados;
}

// The former database's folders must be real folders of the data directory:
// a link would carry its files, or the set-aside ones, somewhere else.
bool EsEnlace(const QString& carpeta) {
  return Biblioteca::Inodo(carpeta) != 0 && QFileInfo(carpeta).isSymLink();
}

// Creates one folder level in the data directory, owned as the directory is.
void CreaEnDatos(const QString& carpeta, const QString& rutaDestino) {
  if (Biblioteca::ExisteCarpeta(carpeta)) return;
  Biblioteca::CreaCarpeta(carpeta);
  Biblioteca::IgualaDueno(carpeta, rutaDestino);
}

// A table of a database, as the server lists it.
struct TablaDelServidor {
  QString nombre, tipo, motor;
};

std::vector<TablaDelServidor> TablasDelServidor(ConexionPtr& cnn, const QString& base) {
  std::vector<TablaDelServidor> tablas;
  ResultadoPtr r = Cnn(cnn).Ejecuta(
      QStringLiteral("Select TABLE_NAME, TABLE_TYPE, ifnull(ENGINE, '') from information_schema.TABLES "
                     "where TABLE_SCHEMA = %1 order by TABLE_NAME")
          .arg(Cnn(cnn).Literal(base)));
  if (r && r->Filas() > 0) {
    r->Primero();
    for (const std::vector<QString>& f : r->LeeFilas()) tablas.push_back({f.at(0).toLower(), f.at(1), f.at(2)});
  }
  return tablas;
}

// The table a file of a database folder belongs to, by the names the
// server gives a MyISAM table's files; empty for any other file.
QString TablaDeArchivo(const QString& archivo, const std::set<QString>& tablas) {
  const qsizetype punto = archivo.lastIndexOf(QLatin1Char('.'));
  if (punto <= 0) return {};
  const QString ext = archivo.mid(punto + 1);
  const QString tabla = archivo.left(punto);
  if (ext != QLatin1String("frm") && ext != QLatin1String("MYD") && ext != QLatin1String("MYI")) return {};
  return tablas.count(tabla) ? tabla : QString();
}

// Names the replacement keeps in a set-aside folder for itself.
bool EsNombrePropio(const QString& nombre) {
  return nombre == NombreMarcaReemplazo() || nombre == NombreMarcaReemplazo() + QStringLiteral(".nueva") ||
         nombre == NombreCarpetaPrevia() || nombre == NombreCarpetaAnterior();
}

// The current database's entries in the order they are set aside: each
// table's files (definition first), then every other entry (a stray file,
// a subfolder, a link, a copy such as "tickets - copia.MYD"), except the
// database's own options (db.opt), which stay with it.
std::vector<ArchivoTrasladado> EntradasViejas(const QString& carpeta, const std::set<QString>& tablas) {
  std::vector<ArchivoTrasladado> deTablas, otras;
  for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(carpeta)) {
    if (e.nombre == QLatin1String("db.opt")) continue;
    if (EsNombrePropio(e.nombre))
      throw Falla(NumError::AccesoRuta, QStringLiteral("'%1' tiene el nombre de un archivo de la restauración")
                                            .arg(En(carpeta, e.nombre)));
    const QString tabla = TablaDeArchivo(e.nombre, tablas);
    if (tabla.isEmpty()) {
      otras.push_back({e.nombre, e.inodo, {}});
      continue;
    }
    // The server deletes what a link points to when it drops its table.
    if (e.tipo != Tipo::Archivo)
      throw Falla(NumError::AccesoRuta, QStringLiteral("'%1', de la tabla '%2', es un enlace o no es un archivo")
                                            .arg(En(carpeta, e.nombre), tabla));
    deTablas.push_back({e.nombre, e.inodo, tabla});
  }
  std::stable_sort(deTablas.begin(), deTablas.end(), [](const ArchivoTrasladado& a, const ArchivoTrasladado& b) {
    if (a.tabla != b.tabla) return a.tabla < b.tabla;
    return a.nombre.endsWith(QLatin1String(".frm")) && !b.nombre.endsWith(QLatin1String(".frm"));
  });
  deTablas.insert(deTablas.end(), otras.begin(), otras.end());
  return deTablas;
}

// The restored database's files in the order they go in: each table's
// files with its definition last, then the other plain files. Hidden
// files, links, subfolders ("reportes"), the restore's mark and the
// server's db.opt stay in the temporary folder.
std::vector<ArchivoTrasladado> ArchivosNuevos(const QString& carpeta, const std::set<QString>& tablas) {
  std::vector<ArchivoTrasladado> deTablas, otras;
  for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(carpeta)) {
    if (e.tipo != Tipo::Archivo || e.nombre.startsWith(QLatin1Char('.')) || e.nombre == MarcaDeBaseTemporal() ||
        e.nombre == QLatin1String("db.opt"))
      continue;
    const QString tabla = TablaDeArchivo(e.nombre, tablas);
    (tabla.isEmpty() ? otras : deTablas).push_back({e.nombre, e.inodo, tabla});
  }
  std::stable_sort(deTablas.begin(), deTablas.end(), [](const ArchivoTrasladado& a, const ArchivoTrasladado& b) {
    if (a.tabla != b.tabla) return a.tabla < b.tabla;
    return !a.nombre.endsWith(QLatin1String(".frm")) && b.nombre.endsWith(QLatin1String(".frm"));
  });
  deTablas.insert(deTablas.end(), otras.begin(), otras.end());
  return deTablas;
}

QByteArray LeeEntero(const QString& ruta) {
  Biblioteca::Archivo a;
  a.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
  QByteArray b(static_cast<qsizetype>(a.Longitud()), '\0');
  a.Lee(b.data(), b.size());
  return b;
}

// Empties a hidden folder of the set-aside folder once it is no longer
// needed: its files go (they were the set-aside folder's, replaced as a
// copy would have overwritten them), a subfolder goes back beside the
// other set-aside entries under a free name. Best effort: the next run
// empties it again before using it.
void VaciaOculta(const QString& carpeta, const QString& apartado, const QString& rutaDestino) {
  try {
    if (Biblioteca::Inodo(carpeta) == 0) return;
    for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(carpeta)) {
      if (e.tipo == Tipo::Carpeta) ApartaEntrada(En(carpeta, e.nombre), apartado, rutaDestino);
      else Biblioteca::Borra(En(carpeta, e.nombre));
    }
    Biblioteca::BorraCarpetaVacia(carpeta);
  } catch (const Falla&) {
  }
}

// What an undo that the run itself made says.
void InformaDeshecho(const ResultadoDeshacer& d, const Traslado& t, const CarpetasTraslado& c) {
  if (d.estado == Deshecho::Repuesta) {
    QString texto = QStringLiteral("La base de datos 'XXX' quedó como estaba.").replace(QStringLiteral("XXX"), t.actual);
    if (!d.ventasConservadas.isEmpty())
      texto += Rellena(QStringLiteral(" Conserva las ventas que se registraron mientras la empresa restaurada estaba "
                                      "en su lugar (tablas: TTT); los archivos anteriores de esas tablas quedaron en "
                                      "'AAA'."),
                       {{QStringLiteral("TTT"), d.ventasConservadas.join(QStringLiteral(", "))},
                        {QStringLiteral("AAA"), c.fuente}});
    if (!d.problemas.empty())
      texto += QStringLiteral("\rAl revisarla:\r") + TextoProblemas(d.problemas);
    else if (!d.revisada)
      texto += QStringLiteral(" No se pudo revisar: el servidor no responde.");
    Informa(texto);
    return;
  }
  Informa(Rellena(QStringLiteral("La base de datos 'XXX' no pudo quedar como estaba: DDD\rNo se tocó nada más. Los "
                                 "archivos anteriores que no volvieron están en 'AAA'; los de la empresa restaurada "
                                 "que no salieron siguen en 'XXX' y los demás en 'TTT'. La próxima restauración "
                                 "volverá a intentar reponerla (marca 'MMM')."),
                  {{QStringLiteral("XXX"), t.actual},
                   {QStringLiteral("DDD"), d.detalle},
                   {QStringLiteral("AAA"), c.fuente},
                   {QStringLiteral("TTT"), c.temporal},
                   {QStringLiteral("MMM"), En(c.apartado, NombreMarcaReemplazo())}}));
}

// The restored report files go beside the former database's files, so that
// they are kept and the temporary database can be dropped whole. A report
// of the same name that an earlier run set aside is replaced.
void ApartaReportes(const QString& temporal, const QString& apartado, const QString& rutaDestino) {
  const QString reportes = En(temporal, QStringLiteral("reportes"));
  if (!Biblioteca::ExisteCarpeta(reportes) || QFileInfo(reportes).isSymLink()) return;
  const QString destino = En(apartado, QStringLiteral("reportes"));
  CreaEnDatos(destino, rutaDestino);
  for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(reportes)) {
    if (e.tipo == Tipo::Carpeta) {
      ApartaEntrada(En(reportes, e.nombre), destino, rutaDestino);
      continue;
    }
    const QString a = En(destino, e.nombre);
    if (Biblioteca::Inodo(a) != 0 && !Biblioteca::ExisteCarpeta(a)) Biblioteca::Borra(a);
    if (Biblioteca::Inodo(a) != 0) {
      ApartaEntrada(En(reportes, e.nombre), destino, rutaDestino);
      continue;
    }
    Biblioteca::Mueve(En(reportes, e.nombre), a);
  }
  Biblioteca::BorraCarpetaVacia(reportes);
}

// Drops the temporary database once the restored company took its files:
// what stays in its folder (hidden files of the backup, links) goes, a
// subfolder that someone put there is set aside with the former files, and
// the server drops the rest (the restore's mark with it).
void BorraTemporal(ConexionPtr& cnn, const QString& stTemporal, const QString& temporal, const QString& apartado,
                   const QString& rutaDestino) {
  if (!EsBaseTemporalPropia(temporal))
    throw Falla(NumError::AccesoRuta, TextoBaseTemporalAjena(temporal));
  for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(temporal)) {
    if (e.nombre == MarcaDeBaseTemporal() || e.nombre == QLatin1String("db.opt")) continue;
    if (e.tipo == Tipo::Carpeta) {
      const QString a = ApartaEntrada(En(temporal, e.nombre), apartado, rutaDestino);
      AnotaBitacora(QStringLiteral("La carpeta '%1' de la base de datos temporal se apartó en '%2'.").arg(e.nombre, a), 2);
    } else if (e.tipo != Tipo::Archivo || e.nombre.startsWith(QLatin1Char('.'))) {
      Biblioteca::Borra(En(temporal, e.nombre));
    }
  }
  cnn->Ejecuta(QStringLiteral("Drop database ") + Identificador(stTemporal));
}

// Copies, with progress, the files of `origen` that `destino` lacks (both
// end in "/"), each first under a hidden name and then renamed into place,
// a table's definition last: the server sees each table whole or not at
// all. The names of the tables copied go to `copiadas`. False when a copy
// was not whole (reported, and nothing of it left).
bool CopiaFaltantes(VistaRestaura& vista, const QString& origen, const QString& destino,
                    const QString& rutaDestino, QStringList& copiadas) {
  const LibQTRM& L = libQTRM();
  const QStringList nombres = Biblioteca::Lista(origen + QStringLiteral("*.*"), Biblioteca::Normal);
  std::vector<QString> porPoner;
  bool entera = true;
  for (const QString& n : nombres) {
    vista.PonTexto(Control::Label6, n);
    if (L.HayArchivo(destino + n)) continue;
    CuadroPorcentaje& barra = vista.Barra(Control::Porcen1);
    int p = 0;
    L.BarraPorcentaje(barra, p);
    const QString oculto = destino + QStringLiteral(".restaura-copia-") + n;
    if (L.Copia(origen + n, oculto, true, &barra)) {
      Biblioteca::IgualaDueno(oculto, rutaDestino);
      porPoner.push_back(n);
    } else {
      entera = false;
      try {
        if (Biblioteca::Inodo(oculto) != 0) Biblioteca::Borra(oculto);
      } catch (const Falla&) {
      }
    }
    p = 100;
    L.BarraPorcentaje(barra, p);
  }
  std::stable_sort(porPoner.begin(), porPoner.end(), [](const QString& a, const QString& b) {
    return !a.endsWith(QLatin1String(".frm"), Qt::CaseInsensitive) && b.endsWith(QLatin1String(".frm"), Qt::CaseInsensitive);
  });
  for (const QString& n : porPoner) {
    Biblioteca::Mueve(destino + QStringLiteral(".restaura-copia-") + n, destino + n);
    if (n.endsWith(QLatin1String(".frm"))) copiadas << n.chopped(4).toLower();
  }
  return entera;
}

// The general database gets back the files its restored backup lacked;
// then every table copied must open and hold the rows of the one it was
// copied from. A table that does not is taken out again (its name was
// missing before) and named.
bool CompletaGeneral(VistaRestaura& vista, ConexionPtr& cnn, const QString& ruta, const QString& restaurada) {
  const QString origen = ruta + QStringLiteral("dsh") + restaurada + QLatin1Char('/');
  const QString destino = ruta + restaurada + QLatin1Char('/');
  QStringList copiadas;
  try {
    if (!EsNombreSimple(restaurada))
      throw Falla(NumError::NombreIncorrecto, QStringLiteral("Nombre de archivo incorrecto: ") + NombreVisible(restaurada));
    if (!CopiaFaltantes(vista, origen, destino, ruta, copiadas)) return false;
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
    return false;
  }
  if (copiadas.isEmpty()) return true;
  // Each table copied holds the rows of the set-aside one; one the server
  // cannot count there is only opened and checked.
  ConteoTablas esperado;
  for (const QString& t : copiadas) {
    try {
      esperado[t] = CuentaTabla(cnn, QStringLiteral("dsh") + restaurada, t);
    } catch (const Falla&) {
      try {
        esperado[t] = CuentaTabla(cnn, restaurada, t);
      } catch (const Falla&) {
        esperado[t] = -1;
      }
    }
  }
  std::vector<ProblemaTabla> problemas;
  for (const ProblemaTabla& p : RevisaTablasPuestas(cnn, restaurada, esperado, Revision::Completa))
    if (copiadas.contains(p.tabla)) problemas.push_back(p);
  if (problemas.empty()) return true;
  for (const ProblemaTabla& p : problemas)
    for (const char* ext : {".frm", ".MYD", ".MYI"}) {
      try {
        const QString a = destino + p.tabla + QLatin1String(ext);
        if (Biblioteca::Inodo(a) != 0) Biblioteca::Borra(a);
      } catch (const Falla&) {
      }
    }
  try {
    cnn->Ejecuta(QStringLiteral("Flush tables"));
  } catch (const Falla&) {
  }
  Informa(QStringLiteral("Las tablas que se copiaron a la base de datos 'XXX' desde sus archivos apartados no se "
                         "pueden usar y se quitaron:\r")
              .replace(QStringLiteral("XXX"), restaurada) +
          TextoProblemas(problemas));
  return false;
}

}  // namespace

void IniciaApartados() { Apartados().clear(); }

bool ReemplazoPendiente(const QString& rutaDestino) {
  const QString base = EmpresaActual();
  return !base.isEmpty() && HayMarca(rutaDestino + QStringLiteral("dsh") + base);
}

void AvisaCarpetasGemelas(VistaRestaura& vista) {
  const QString ruta = vista.RutaDestino();
  const QString base = EmpresaActual();
  static const QRegularExpression temporal(QStringLiteral("^temporalita[0-9]+$"));
  QStringList gemelas;
  try {
    for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(ruta)) {
      const QString propia = e.nombre.toLower();
      if (propia == e.nombre) continue;
      const bool usada = temporal.match(propia).hasMatch() ||
                         (!base.isEmpty() && (Biblioteca::MismoNombre(e.nombre, base) ||
                                              Biblioteca::MismoNombre(e.nombre, QStringLiteral("dsh") + base)));
      if (!usada) continue;
      const QString nombre = temporal.match(propia).hasMatch() ? propia
                             : Biblioteca::MismoNombre(e.nombre, base) ? base
                                                                      : QStringLiteral("dsh") + base;
      if (nombre != e.nombre) gemelas << QStringLiteral("'%1' (junto a '%2')").arg(NombreVisible(e.nombre), nombre);
    }
  } catch (const Falla&) {
    return;  // the restore itself reports a data directory it cannot read
  }
  if (gemelas.isEmpty()) return;
  Avisa(Rellena(QStringLiteral("En la carpeta de datos 'XXX' hay carpetas cuyo nombre solo difiere en mayúsculas del "
                               "de una que usa la restauración: GGG. El servidor no las usa, así que no son de la "
                               "empresa: la restauración no las tocará."),
                {{QStringLiteral("XXX"), ruta}, {QStringLiteral("GGG"), gemelas.join(QStringLiteral(", "))}}));
}

bool RecuperaReemplazoInterrumpido(VistaRestaura& vista) {
  const QString base = EmpresaActual();
  if (base.isEmpty()) return true;  // the restore itself refuses it
  const QString ruta = vista.RutaDestino();
  Biblioteca::FijaCarpetaDeDatos(ruta);
  const QString apartado = ruta + QStringLiteral("dsh") + base;
  if (!HayMarca(apartado)) return true;
  const QString actual = ruta + base;
  const QString marca = En(apartado, NombreMarcaReemplazo());
  if (EsEnlace(actual) || EsEnlace(apartado)) {
    Informa(Rellena(QStringLiteral("'XXX' o 'YYY' es un enlace y no una carpeta; no se restaurará nada."),
                    {{QStringLiteral("XXX"), actual}, {QStringLiteral("YYY"), apartado}}));
    return false;
  }
  Traslado t;
  try {
    t = LeeMarca(apartado);
    if (t.actual != base)
      throw Falla(NumError::NombreIncorrecto, QStringLiteral("La marca '%1' es de la base de datos '%2'").arg(marca, t.actual));
  } catch (const Falla& f) {
    Informa(Rellena(QStringLiteral("Una restauración anterior de la base de datos 'XXX' no terminó y no se sabe qué "
                                   "dejó: DDD\rNo se tocó nada. Sus archivos anteriores están en 'YYY'. Cuando la "
                                   "base de datos 'XXX' esté como debe, borre 'MMM'. No se restaurará nada."),
                    {{QStringLiteral("XXX"), base},
                     {QStringLiteral("DDD"), f.Descripcion()},
                     {QStringLiteral("YYY"), apartado},
                     {QStringLiteral("MMM"), marca}}));
    return false;
  }
  const CarpetasTraslado c = CarpetasDe(ruta, t);
  ConexionPtr cnn;
  // Any database will do: every statement names its tables in full.
  QString base0 = QStringLiteral("information_schema");
  ConectaBdD(cnn, Bases().Conexion(), base0);
  const ResultadoDeshacer d = Deshaz(&cnn, t, c);
  if (d.estado == Deshecho::Repuesta) DescartaBaseTemporal(c.temporal, &cnn);
  try {
    if (cnn && cnn->Abierta()) libQTRM().CierraBdD(cnn);
  } catch (const Falla&) {
  }
  if (d.estado != Deshecho::Repuesta) {
    Informa(Rellena(QStringLiteral("Una restauración anterior de la base de datos 'XXX' no terminó y no se pudo "
                                   "reponer: DDD\rNo se tocó nada más: la base de datos 'XXX' tiene lo que esa "
                                   "restauración dejó en ella; sus archivos anteriores están en 'AAA' y los de la "
                                   "empresa que se restauraba en 'TTT'. La próxima restauración volverá a intentarlo; "
                                   "si la base de datos 'XXX' está bien así, borre 'MMM'. No se restaurará nada."),
                    {{QStringLiteral("XXX"), base},
                     {QStringLiteral("DDD"), d.detalle},
                     {QStringLiteral("AAA"), c.fuente},
                     {QStringLiteral("TTT"), c.temporal},
                     {QStringLiteral("MMM"), marca}}));
    return false;
  }
  QString texto = QStringLiteral("Una restauración anterior de la base de datos 'XXX' no terminó; la base de datos se "
                                 "repuso como estaba antes de ella.")
                      .replace(QStringLiteral("XXX"), base);
  if (!d.ventasConservadas.isEmpty())
    texto += Rellena(QStringLiteral(" Conserva las ventas que se registraron desde entonces (tablas: TTT); los "
                                    "archivos que esas tablas tenían antes quedaron en 'AAA'."),
                     {{QStringLiteral("TTT"), d.ventasConservadas.join(QStringLiteral(", "))},
                      {QStringLiteral("AAA"), c.fuente}});
  if (!d.problemas.empty()) {
    Informa(texto + QStringLiteral("\rAl revisarla:\r") + TextoProblemas(d.problemas) +
            QStringLiteral("\rNo se restaurará nada."));
    return false;
  }
  UI().Mensaje(texto, QStringLiteral("Atención"), Icono::Informacion);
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
  Biblioteca::FijaCarpetaDeDatos(ruta);
  Traslado t;
  t.actual = stActual;
  t.temporal = stTemporal;
  const QString clave = (ruta + QStringLiteral("dsh") + stActual).toLower();
  t.previa = Apartados().count(clave) > 0;
  const CarpetasTraslado c = CarpetasDe(ruta, t);
  const QString noReemplazada =
      QStringLiteral("\rLa base de datos 'XXX' no se reemplazó y quedó como estaba.").replace(QStringLiteral("XXX"), stActual);

  // The server writes out and closes every table before its files are read.
  try {
    cnnGeneral->Ejecuta(QStringLiteral("Flush tables"));
  } catch (const Falla& f) {
    Informa(TextoFalla(f) + QStringLiteral("\rLa base de datos 'XXX' no se reemplazó.")
                                .replace(QStringLiteral("XXX"), stActual));
    return false;
  }

  if (EsEnlace(c.actual) || EsEnlace(c.apartado) || EsEnlace(c.fuente)) {
    Informa(Rellena(QStringLiteral("'XXX' o 'YYY' es un enlace y no una carpeta; la base de datos no se reemplazó."),
                    {{QStringLiteral("XXX"), c.actual}, {QStringLiteral("YYY"), c.fuente}}));
    return false;
  }

  // 1. What the restored database holds, as verified, and what the current
  // one is made of. A table the program could not set aside and put back
  // by its files stops here, before anything is touched.
  std::set<QString> tablasViejas;
  QStringList nombresViejas;
  try {
    if (!EsBaseTemporalPropia(c.temporal)) throw Falla(NumError::AccesoRuta, TextoBaseTemporalAjena(c.temporal));
    t.conteoNuevo = CuentaTablas(cnnGeneral, stTemporal);
    std::set<QString> tablasNuevas;
    for (const auto& [tabla, filas] : t.conteoNuevo) tablasNuevas.insert(tabla);
    t.nuevos = ArchivosNuevos(c.temporal, tablasNuevas);
    static const QRegularExpression simple(QStringLiteral("^[a-z0-9_$]{1,64}$"));
    for (const TablaDelServidor& tabla : TablasDelServidor(cnnGeneral, stActual)) {
      if (!simple.match(tabla.nombre).hasMatch() || tabla.tipo != QLatin1String("BASE TABLE") ||
          tabla.motor.compare(QLatin1String("MyISAM"), Qt::CaseInsensitive) != 0)
        throw Falla(NumError::AccesoRuta,
                    Rellena(QStringLiteral("La tabla 'TTT' de la base de datos 'XXX' (MMM) no es una tabla MyISAM de "
                                           "nombre simple, como las del producto: la restauración no sabe apartarla y "
                                           "reponerla por sus archivos. Conviértala a MyISAM o sáquela de la base de "
                                           "datos y vuelva a restaurar"),
                            {{QStringLiteral("TTT"), NombreVisible(tabla.nombre)},
                             {QStringLiteral("XXX"), stActual},
                             {QStringLiteral("MMM"), tabla.tipo == QLatin1String("BASE TABLE") ? tabla.motor : tabla.tipo}}));
      tablasViejas.insert(tabla.nombre);
      nombresViejas << Identificador(stActual + QLatin1Char('.') + tabla.nombre);
    }
    t.viejos = EntradasViejas(c.actual, tablasViejas);
  } catch (const Falla& f) {
    Informa(TextoFalla(f) + noReemplazada);
    return false;
  }

  // 2. From here on no till writes the current database: a till's statement
  // waits, and once a table is set aside it fails (the table is gone)
  // rather than writing into a file that has left.
  bool bloqueadas = false;
  auto suelta = [&] {
    if (!bloqueadas) return;
    bloqueadas = false;
    try {
      cnnGeneral->Ejecuta(QStringLiteral("Unlock tables"));
      cnnGeneral->Ejecuta(QStringLiteral("Set session lock_wait_timeout = default"));
    } catch (const Falla&) {
    }
  };
  try {
    if (!nombresViejas.isEmpty()) {
      // A till in the middle of a statement is waited for, not for ever.
      cnnGeneral->Ejecuta(QStringLiteral("Set session lock_wait_timeout = 60"));
      cnnGeneral->Ejecuta(QStringLiteral("Lock tables ") + nombresViejas.join(QStringLiteral(" write, ")) +
                          QStringLiteral(" write"));
      bloqueadas = true;
      cnnGeneral->Ejecuta(QStringLiteral("Flush tables ") + nombresViejas.join(QStringLiteral(", ")));
    }
  } catch (const Falla& f) {
    suelta();
    Informa(QStringLiteral("No se pudieron bloquear las tablas de la base de datos 'XXX' para reemplazarla: ")
                .replace(QStringLiteral("XXX"), stActual) +
            f.Descripcion() + noReemplazada);
    return false;
  }
  if (!VentasSinCambios(ruta, stActual)) {
    suelta();
    return false;
  }
  try {
    for (const QString& tabla : tablasViejas)
      t.conteoViejo[tabla] = CuentaTabla(cnnGeneral, stActual, tabla);
    for (const QString& tabla : TablasDeVentas()) {
      if (!t.conteoNuevo.count(tabla)) continue;
      const QString datos = En(c.temporal, tabla + QStringLiteral(".MYD"));
      if (Biblioteca::Inodo(datos) != 0) t.huellasNuevas[tabla] = HuellaDeArchivo(datos);
      const QString vieja = En(c.actual, tabla + QStringLiteral(".frm"));
      const QString nueva = En(c.temporal, tabla + QStringLiteral(".frm"));
      if (tablasViejas.count(tabla) && Biblioteca::Inodo(nueva) != 0 && LeeEntero(vieja) == LeeEntero(nueva))
        t.ventasMismaDefinicion << tabla;
    }
  } catch (const Falla& f) {
    suelta();
    Informa(TextoFalla(f) + noReemplazada);
    return false;
  }

  // 3. The set-aside folder, and the mark that says what is about to move.
  try {
    t.apartadoNuevo = Biblioteca::Inodo(c.apartado) == 0;
    CreaEnDatos(c.apartado, ruta);
    if (t.previa) {
      VaciaOculta(c.fuente, c.apartado, ruta);
      CreaEnDatos(c.fuente, ruta);
    } else {
      // Left by a run that ended before tidying up after a replacement.
      VaciaOculta(c.anterior, c.apartado, ruta);
      for (const ArchivoTrasladado& v : t.viejos)
        if (Biblioteca::Inodo(En(c.apartado, v.nombre)) != 0) t.anteriores << v.nombre;
    }
    EscribeMarca(t, c);
  } catch (const Falla& f) {
    suelta();
    Informa(TextoFalla(f) + noReemplazada);
    try {
      if (HayMarca(c.apartado)) QuitaMarca(c.apartado);
    } catch (const Falla&) {
    }
    return false;
  }

  // 4. The current database's files, set aside by moving them (no byte is
  // copied), each table's definition first, the server letting go of each
  // table as it leaves (SacaTabla); any other entry is moved too. Then the
  // restored files go in, each table's definition last. Any failure from
  // here on puts everything back the way the mark says.
  QString falla;
  try {
    if (!t.anteriores.isEmpty()) CreaEnDatos(c.anterior, ruta);
    for (const QString& n : t.anteriores) Biblioteca::Mueve(En(c.apartado, n), En(c.anterior, n));
    for (const QString& tabla : tablasViejas) {
      UI().ProcesaEventos();
      SacaTabla(&cnnGeneral, stActual, tabla, t.viejos, c.actual, c.fuente);
    }
    for (const ArchivoTrasladado& v : t.viejos) {
      if (!v.tabla.isEmpty()) continue;
      UI().ProcesaEventos();
      Biblioteca::Mueve(En(c.actual, v.nombre), En(c.fuente, v.nombre));
    }
    // On the disk, where they are now, before anything takes their place.
    for (const ArchivoTrasladado& v : t.viejos)
      if (!v.tabla.isEmpty()) Biblioteca::Sincroniza(En(c.fuente, v.nombre));
    Biblioteca::Sincroniza(c.fuente);
    Biblioteca::Sincroniza(c.apartado);
    Biblioteca::Sincroniza(c.actual);
    Biblioteca::Sincroniza(c.datos);
  } catch (const Falla& f) {
    falla = Rellena(QStringLiteral("No se pudo apartar la base de datos 'XXX' en 'YYY': "),
                    {{QStringLiteral("XXX"), stActual}, {QStringLiteral("YYY"), c.fuente}}) +
            TextoFalla(f);
  }
  suelta();
  if (falla.isEmpty()) {
    try {
      CreaEnDatos(c.actual, ruta);
      for (const ArchivoTrasladado& n : t.nuevos) {
        UI().ProcesaEventos();
        Biblioteca::Mueve(En(c.temporal, n.nombre), En(c.actual, n.nombre));
      }
      UI().ProcesaEventos();
      // The restored company on the disk before the temporary database, its
      // only other name, goes.
      for (const ArchivoTrasladado& n : t.nuevos) Biblioteca::Sincroniza(En(c.actual, n.nombre));
      Biblioteca::Sincroniza(c.actual);
      Biblioteca::Sincroniza(c.temporal);
      Biblioteca::Sincroniza(c.datos);
    } catch (const Falla& f) {
      falla = Rellena(QStringLiteral("No se pudieron poner los archivos de la base de datos restaurada 'ZZZ' en 'XXX': "),
                      {{QStringLiteral("ZZZ"), c.temporal}, {QStringLiteral("XXX"), c.actual}}) +
              TextoFalla(f);
    }
  }

  // 5. The look after writing: every table of the company now in place
  // opens, passes its check and holds the rows that were verified.
  if (falla.isEmpty()) {
    const std::vector<ProblemaTabla> problemas =
        RevisaTablasPuestas(cnnGeneral, stActual, t.conteoNuevo, Revision::Completa, TablasDeVentas());
    if (!problemas.empty())
      falla = QStringLiteral("La base de datos 'XXX' ya en su lugar no se puede usar:\r").replace(QStringLiteral("XXX"), stActual) +
              TextoProblemas(problemas);
  }
  if (!falla.isEmpty()) {
    Informa(falla);
    InformaDeshecho(Deshaz(&cnnGeneral, t, c), t, c);
    return false;
  }

  bool resultado = true;
  try {
    QuitaMarca(c.apartado);
  } catch (const Falla& f) {
    Informa(TextoFalla(f));
    resultado = false;
  }
  VaciaOculta(c.anterior, c.apartado, ruta);
  if (t.previa) {
    VaciaOculta(c.fuente, c.apartado, ruta);
  } else {
    QStringList nombres;
    for (const ArchivoTrasladado& v : t.viejos) nombres << v.nombre;
    Apartados()[clave] = nombres;
  }
  QStringList extranas;
  for (const ArchivoTrasladado& v : t.viejos)
    if (v.tabla.isEmpty()) extranas << QStringLiteral("'%1'").arg(NombreVisible(v.nombre));
  if (!extranas.isEmpty())
    AnotaBitacora(QStringLiteral("Apartados en '%1' junto con sus tablas, porque no son tablas del servidor: %2")
                      .arg(c.fuente, extranas.join(QStringLiteral(", "))),
                  2);

  // 6. The temporary database goes, its restored reports kept. The company
  // is in place by now: a temporary database that stays is only told.
  try {
    ApartaReportes(c.temporal, c.apartado, ruta);
    BorraTemporal(cnnGeneral, stTemporal, c.temporal, c.apartado, ruta);
  } catch (const Falla& f) {
    Avisa(Rellena(QStringLiteral("La base de datos 'XXX' se reemplazó, pero la base de datos temporal 'TTT' no se pudo "
                                 "borrar (DDD); la próxima restauración la vacía antes de usarla."),
                  {{QStringLiteral("XXX"), stActual}, {QStringLiteral("TTT"), c.temporal}, {QStringLiteral("DDD"), TextoFalla(f)}}));
  }

  // 7. A restored general database gets back the files its backup lacked.
  const QString restaurada = vista.BaseRestaurada();
  if (restaurada.contains(QStringLiteral("duruzerivorar")) && !CompletaGeneral(vista, cnnGeneral, ruta, restaurada))
    resultado = false;
  return resultado;
}

}  // namespace restaura
