#include "restore/Restaura.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "backup/Respaldo.h"
#include "lib/Biblioteca.h"
#include "lib/Bitacora.h"
#include "lib/Candado.h"
#include "lib/Costuras.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/Plantilla.h"
#include "lib/libQTRM.h"
#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"
#include "lib/Bitacora.h"
#include "restore/BaseTemporal.h"
#include "restore/BitacoraRestaura.h"
#include "lib/EmpresaActual.h"
#include "lib/Nombres.h"
#include "restore/OtrasConexiones.h"
#include "restore/RequisitosServidor.h"
#include "restore/ReemplazaBase.h"
#include "restore/VerificaEstructuras.h"
#include "restore/Ventas.h"

namespace restaura {

namespace {

constexpr std::int64_t kPieza = 15000;
constexpr std::int64_t kCabecera = 80;

const QString kTitulo = QStringLiteral("ERROR");

// An error reading a volume: the one that blames the backup's medium.
class FallaDeLectura : public Falla {
 public:
  explicit FallaDeLectura(const Falla& f) : Falla(f) {}
};

void MuestraFalla(const Falla& f) {
  if (f.Numero() == NumError::ErrorES && dynamic_cast<const FallaDeLectura*>(&f)) {
    UI().Mensaje(QStringLiteral("Error de I/O con el dispositivo de lectura"), kTitulo, Icono::Critico);
  } else {
    UI().Mensaje(TextoError(f), kTitulo,
                 Icono::Critico);
  }
}

void MuestraError(const QString& texto) { UI().Mensaje(texto, kTitulo, Icono::Critico); }

// Checks every entry before anything is written: a hostile or damaged catalog
// must not name a file outside the temporary database.
bool CatalogoValido(const std::vector<EntradaCatalogo>& catalogo, const QString& rutaCatalogo,
                    std::int64_t& total) {
  total = 0;
  for (std::size_t i = 0; i < catalogo.size(); ++i) {
    const EntradaCatalogo& e = catalogo[i];
    // The blank line after the last entry, as the product leaves it.
    if (i + 1 == catalogo.size() && !e.longitudLeida && e.nombre.isEmpty()) break;
    if (!EsNombreSimple(e.nombre)) {
      MuestraError(Rellena(QStringLiteral("El catálogo 'XXX' contiene un nombre de archivo no válido: 'YYY'. "
                                          "No se restaurará nada de esta empresa."),
                           {{QStringLiteral("XXX"), rutaCatalogo}, {QStringLiteral("YYY"), NombreVisible(e.nombre)}}));
      return false;
    }
    if (e.longitud < 0 || e.longitud > std::numeric_limits<std::int64_t>::max() - total) {
      MuestraError(Rellena(QStringLiteral("El catálogo 'XXX' contiene una longitud no válida para 'YYY'."),
                           {{QStringLiteral("XXX"), rutaCatalogo}, {QStringLiteral("YYY"), NombreVisible(e.nombre)}}));
      return false;
    }
    total += e.longitud;
  }
  return true;
}

// The volumes of the set that lie beside its catalog, measured before
// anything is read: the stream they hold must not go past the catalog's
// total (the files would be extracted shifted, each holding bytes of the
// next), nor a volume come after the one where it ends. Volumes on disks not
// inserted yet cannot be measured here. Empty when nothing is left over.
QString BytesDeMasEnVolumenes(const QString& rutaCatalogo, std::int64_t total) {
  const QFileInfo catalogo(rutaCatalogo);
  QString base = catalogo.fileName();
  base.truncate(base.lastIndexOf(QLatin1Char('.')));
  const QString carpeta = catalogo.path() + QLatin1Char('/');
  std::int64_t enVolumenes = 0;
  for (int disco = 1; disco <= 999; ++disco) {
    const QString nombre = base + QLatin1Char('.') + libQTRM().StrZero(disco, 3);
    const QFileInfo volumen(Biblioteca::Resuelve(carpeta + nombre));
    if (!volumen.isFile()) return {};
    if (enVolumenes >= total && disco > 1) return TextoVolumenDeMas(disco, volumen.fileName());
    enVolumenes += disco == 1 ? std::max<std::int64_t>(volumen.size() - kCabecera, 0) : volumen.size();
    if (enVolumenes > total) return TextoBytesDeMas(disco, volumen.fileName(), enVolumenes - total, total);
  }
  return {};
}

// A folder of the temporary database must be a real folder of the data
// directory, never a link that would carry the restored files elsewhere.
void RevisaNoEsEnlace(QString carpeta) {
  while (carpeta.size() > 1 && carpeta.endsWith(QLatin1Char('/'))) carpeta.chop(1);
  if (QFileInfo(carpeta).isSymLink()) {
    throw Falla(NumError::AccesoRuta,
                QStringLiteral("'%1' es un enlace, no una carpeta; no se restaurará en ella").arg(carpeta));
  }
}

// What an earlier run left in the folder must not mix into this restore:
// its files are deleted, links included (never what they point to); the
// restore's mark and subfolders stay.
void VaciaCarpeta(const QString& carpeta) {
  for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(carpeta)) {
    if (e.tipo == Biblioteca::EntradaCarpeta::Tipo::Carpeta || e.nombre == MarcaDeBaseTemporal()) continue;
    Biblioteca::Borra(carpeta + QLatin1Char('/') + e.nombre);
  }
}

// A subfolder of the temporary database's folder (or of its "reportes") is
// none of the restore's: it would keep the folder from being dropped. It is
// set aside with the current company's former files, never deleted, and
// the journal says where it went.
void ApartaSubcarpetas(const QString& carpeta, const QString& rutaDestino, const QString& salvo) {
  for (const Biblioteca::EntradaCarpeta& e : Biblioteca::Entradas(carpeta)) {
    if (e.tipo != Biblioteca::EntradaCarpeta::Tipo::Carpeta || e.nombre == salvo) continue;
    const QString empresa = EmpresaActual();
    if (empresa.isEmpty())
      throw Falla(NumError::AccesoRuta, QStringLiteral("La carpeta '%1' no es de la base de datos temporal")
                                            .arg(carpeta + QLatin1Char('/') + e.nombre));
    const QString a = ApartaEntrada(carpeta + QLatin1Char('/') + e.nombre,
                                    rutaDestino + QStringLiteral("dsh") + empresa, rutaDestino);
    AnotaBitacora(QStringLiteral("La carpeta '%1', que no es de la base de datos temporal, se apartó en '%2'.")
                      .arg(carpeta + QLatin1Char('/') + e.nombre, a));
  }
}

// Creates the temporary database folder with the restore's mark, or empties
// the one an earlier run left (its "reportes" too). A folder of that name
// without the mark is someone's database: nothing of it is touched.
void PreparaCarpetaTemporal(const QString& rutaDestino, const QString& carpeta) {
  Biblioteca::FijaCarpetaDeDatos(rutaDestino);
  RevisaNoEsEnlace(carpeta);
  QString c = carpeta;
  while (c.endsWith(QLatin1Char('/'))) c.chop(1);
  if (Biblioteca::Inodo(c) == 0) {
    Biblioteca::CreaCarpeta(c);
    Biblioteca::IgualaDueno(c, rutaDestino);
    MarcaBaseTemporal(c, rutaDestino);
    return;
  }
  if (!EsBaseTemporalPropia(c)) {
    // An empty folder holds nothing of anyone's: it becomes the restore's.
    if (!Biblioteca::ExisteCarpeta(c) || !Biblioteca::Entradas(c).empty())
      throw Falla(NumError::AccesoRuta, TextoBaseTemporalAjena(c));
    MarcaBaseTemporal(c, rutaDestino);
  }
  const QString reportes = c + QStringLiteral("/reportes");
  RevisaNoEsEnlace(reportes);
  VaciaCarpeta(c);
  ApartaSubcarpetas(c, rutaDestino, QStringLiteral("reportes"));
  if (Biblioteca::ExisteCarpeta(reportes)) {
    VaciaCarpeta(reportes);
    ApartaSubcarpetas(reportes, rutaDestino, QString());
  }
}

// The extraction proper (steps from the first volume to the last file).
class Extraccion {
 public:
  Extraccion(VistaRestaura& vista, const QString& ruta, const QString& base,
             const std::vector<EntradaCatalogo>& catalogo, std::int64_t total)
      : vista_(vista), ruta_(ruta), base_(base), catalogo_(catalogo), total_(total), pieza_(kPieza) {}

  ~Extraccion() {
    if (reloj_) UI().Puntero(false);
  }

  // False when a volume was declined or anything failed (reported).
  bool Ejecuta(const QString& carpetaTemporal, const QString& rutaDestino) {
    if (!PideDisco(disco_, ruta_, base_, volumen_, quedan_)) return false;
    PonReloj(true);
    try {
      // A volume shorter than its header holds no stream bytes: the next
      // volume is asked for when the first byte is needed.
      const std::int64_t cabecera = std::min(kCabecera, std::max<std::int64_t>(quedan_, 0));
      LeeVolumen(cabecera);
      quedan_ -= cabecera;

      PreparaCarpetaTemporal(rutaDestino, carpetaTemporal);
      for (Control c : {Control::Label5, Control::Label6, Control::Label7, Control::Porcen1, Control::Porcen2})
        vista_.PonVisible(c, true);
      Dibuja(0, 0);

      vista_.PonCarpetaTemporal(carpetaTemporal);
      for (std::size_t i = 0; i < catalogo_.size(); ++i) {
        UI().ProcesaEventos();
        if (!RestauraArchivo(i, carpetaTemporal, rutaDestino)) return false;
      }
      // A volume of a later disk may hold more than the catalog adds up to.
      if (quedan_ > 0) {
        MuestraError(TextoBytesDeMas(disco_, QFileInfo(volumen_.Ruta()).fileName(), quedan_, total_) +
                     QStringLiteral(". La empresa no se restauró."));
        return false;
      }
    } catch (const Falla& f) {
      MuestraFalla(f);
      return false;
    }
    if (volumen_.Abierto()) volumen_.Cierra();
    return true;
  }

  void DibujaCompleto() { Dibuja(100, 100); }
  void QuitaReloj() { PonReloj(false); }

 private:
  bool RestauraArchivo(std::size_t i, const QString& carpetaTemporal, const QString& rutaDestino) {
    const EntradaCatalogo& e = catalogo_[i];
    const bool reporte = EsReporte(e.nombre);
    QString carpeta = carpetaTemporal;
    if (reporte) {
      carpeta += QStringLiteral("reportes");
      RevisaNoEsEnlace(carpeta);
      if (!Biblioteca::ExisteCarpeta(carpeta)) {
        Biblioteca::CreaCarpeta(carpeta);
        Biblioteca::IgualaDueno(Biblioteca::Resuelve(carpeta), rutaDestino);
      }
      carpeta += QLatin1Char('/');
    }
    vista_.PonTexto(Control::Label6,
                    QStringLiteral("Restaurando archivo %1: %2").arg(i + 1).arg(e.nombre));

    if (e.nombre.isEmpty()) {
      // The blank last line of a catalog: nothing is written for it.
      MuestraFalla(Falla(NumError::AccesoRuta, QStringLiteral("Error de acceso a la ruta o el archivo")));
      return true;
    }

    Biblioteca::Archivo salida;
    salida.Abre(carpeta + (reporte ? e.nombre : NombreEnBase(e.nombre)), Biblioteca::Archivo::Modo::Escritura);
    Biblioteca::IgualaDueno(salida.Ruta(), rutaDestino);

    std::int64_t deArchivo = 0;
    std::int64_t resto = e.longitud;
    while (resto > 0) {
      const std::int64_t pieza = std::min(resto, kPieza);
      if (quedan_ >= pieza) {
        CopiaPieza(salida, pieza, deArchivo, resto, e.longitud);
      } else {
        CopiaPieza(salida, quedan_, deArchivo, resto, e.longitud);
        volumen_.Cierra();
        PonReloj(false);
        if (!PideDisco(disco_, ruta_, base_, volumen_, quedan_)) {
          salida.Cierra();
          return false;
        }
      }
    }
    salida.Cierra();
    return true;
  }

  void CopiaPieza(Biblioteca::Archivo& salida, std::int64_t c, std::int64_t& deArchivo,
                  std::int64_t& resto, std::int64_t longitud) {
    UI().ProcesaEventos();
    if (c > 0) {
      LeeVolumen(c);
      salida.Escribe(pieza_.data(), c);
    }
    restaurado_ += c;
    deArchivo += c;
    Dibuja(PorcentajeRedondeado(deArchivo, longitud), PorcentajeRedondeado(restaurado_, total_));
    resto -= c;
    quedan_ -= c;
  }

  void LeeVolumen(std::int64_t n) {
    try {
      volumen_.Lee(pieza_.data(), n);
    } catch (const Falla& f) {
      throw FallaDeLectura(f);
    }
  }

  void Dibuja(int deArchivo, int total) {
    libQTRM().BarraPorcentaje(vista_.Barra(Control::Porcen1), deArchivo);
    libQTRM().BarraPorcentaje(vista_.Barra(Control::Porcen2), total);
  }

  void PonReloj(bool espera) {
    if (reloj_ == espera) return;
    reloj_ = espera;
    UI().Puntero(espera);
  }

  VistaRestaura& vista_;
  const QString& ruta_;
  const QString& base_;
  const std::vector<EntradaCatalogo>& catalogo_;
  const std::int64_t total_;
  std::vector<char> pieza_;
  Biblioteca::Archivo volumen_;
  std::int64_t quedan_ = 0;
  std::int64_t restaurado_ = 0;
  std::int16_t disco_ = 0;
  bool reloj_ = false;
};

// The run's lock of the data directory; false after saying who holds it.
bool TomaCandado(Candado& candado, const QString& rutaDestino) {
  if (candado.Toma(rutaDestino) == Candado::Resultado::Tomado) return true;
  UI().Mensaje(TextoCandadoOcupado(candado, rutaDestino), QStringLiteral("ERROR"), Icono::Error);
  return false;
}

QString Megas(std::int64_t bytes, bool haciaArriba) {
  const double mb = static_cast<double>(bytes) / (1024.0 * 1024.0);
  const double r = haciaArriba ? std::ceil(mb * 10.0) / 10.0 : std::floor(mb * 10.0) / 10.0;
  return QString::number(r, 'f', 1);
}

// Before anything is written, the data directory must have room for what the
// run writes at its peak (EspacioNecesario); the temporary database that an
// earlier run left is emptied first, so it counts as free.
bool HayEspacio(VistaRestaura& vista, const QString& rutaDestino, const QString& carpetaTemporal,
                const std::vector<EntradaCatalogo>& catalogo) {
  const EspacioEmpresa espacio =
      EspacioParaEmpresa(catalogo, vista.ModoRestauracion(), rutaDestino, carpetaTemporal, EmpresaActual());
  if (!espacio.falla.isEmpty()) {
    MuestraError(espacio.falla);
    return false;
  }
  if (espacio.Alcanza()) return true;
  MuestraError(Rellena(QStringLiteral("No hay espacio suficiente en 'XXX' para restaurar 'YYY': ZZZ. "
                                      "No se restauró nada de esta empresa."),
                       {{QStringLiteral("XXX"), rutaDestino},
                        {QStringLiteral("YYY"), vista.BaseRestaurada()},
                        {QStringLiteral("ZZZ"), TextoEspacio(espacio)}}));
  return false;
}

// What a run that failed wrote goes, so that a partial or unused temporary
// database neither holds the disk nor mixes into a later run; unless a
// replacement that did not finish still needs it to be put right (the
// messages of that replacement say where it is). Only the restore's own
// temporary database is removed. `vistaPorServidor`: the server opened its
// tables (the verification ran), and is asked to let go of them first, so
// that their room is freed at once.
void DescartaTemporal(const QString& rutaDestino, const QString& carpetaTemporal, bool vistaPorServidor = false) {
  if (ReemplazoPendiente(rutaDestino)) return;
  ConexionPtr cnn;
  if (vistaPorServidor) {
    try {
      cnn = std::make_shared<Conexion>();
      cnn->Abre(CadenaConexion(Bases().Conexion(), QStringLiteral("information_schema")));
    } catch (const Falla&) {
      cnn.reset();
    }
  }
  DescartaBaseTemporal(carpetaTemporal, cnn ? &cnn : nullptr);
  try {
    if (cnn && cnn->Abierta()) cnn->Cierra();
  } catch (const Falla&) {
  }
}

#ifdef RESTAURA_COSTURAS_DE_PRUEBA
PasoVerificacion& PasoDePrueba() {
  static PasoVerificacion paso;
  return paso;
}
#endif

// A test of the extraction alone put its own step after the sales step.
bool HayPasoDePrueba() {
#ifdef RESTAURA_COSTURAS_DE_PRUEBA
  return static_cast<bool>(PasoDePrueba());
#else
  return false;
#endif
}

// The steps after the sales step (see VerificaEstructuras).
bool PasoPosterior(VistaRestaura& vista, QString& base, std::int16_t ordinal) {
#ifdef RESTAURA_COSTURAS_DE_PRUEBA
  if (PasoDePrueba()) return PasoDePrueba()(vista, base, ordinal);
#endif
  return VerificaEstructuras(vista, base, ordinal);
}

}  // namespace

#ifdef RESTAURA_COSTURAS_DE_PRUEBA
void PonPasoVerificacion(PasoVerificacion paso) { PasoDePrueba() = std::move(paso); }
#endif

bool LeeCatalogoEmpresa(const QString& rutaCatalogo, std::vector<EntradaCatalogo>& catalogo, std::int64_t& total) {
  try {
    catalogo = LeeCatalogo(rutaCatalogo);
  } catch (const Falla& f) {
    MuestraFalla(FallaDeLectura(f));  // the catalog is on the backup's medium
    return false;
  }
  total = 0;
  if (!CatalogoValido(catalogo, rutaCatalogo, total)) return false;
  const bool lineaEnBlanco = !catalogo.empty() && !catalogo.back().longitudLeida;
  if (catalogo.size() == (lineaEnBlanco ? 1u : 0u)) {
    // Nothing to restore: the company's database must not be replaced by an
    // empty one.
    MuestraError(QStringLiteral("El catálogo 'XXX' no contiene archivos; no se restaurará esta empresa.")
                     .replace(QStringLiteral("XXX"), rutaCatalogo));
    return false;
  }
  if (lineaEnBlanco) {
    MuestraFalla(Falla(NumError::EntradaPasadaFin, QStringLiteral("La entrada pasó del final del archivo")));
  }
  const QString sobra = BytesDeMasEnVolumenes(rutaCatalogo, total);
  if (!sobra.isEmpty()) {
    MuestraError(sobra + QStringLiteral(". No se restaurará nada de esta empresa."));
    return false;
  }
  return true;
}

QString TextoBytesDeMas(int disco, const QString& nombre, std::int64_t sobran, std::int64_t total) {
  return QStringLiteral("El volumen %1 (%2) tiene %3 bytes más de los que suma el catálogo (%4)")
      .arg(disco)
      .arg(NombreVisible(nombre))
      .arg(sobran)
      .arg(total);
}

QString TextoVolumenDeMas(int disco, const QString& nombre) {
  return QStringLiteral("Sobra el volumen %1 (%2): el catálogo termina en el volumen %3")
      .arg(disco)
      .arg(NombreVisible(nombre))
      .arg(disco - 1);
}

bool Restaura(VistaRestaura& vista, const QString& base, std::int16_t ordinal) {
  vista.PonTexto(Control::Label5, vista.BaseRestaurada());
  vista.PonTexto(Control::Label7, QStringLiteral("Porcentaje restaurado"));

  // The folder the company list came from (the view gives it trimmed).
  QString ruta = vista.TextoRuta();
  if (!ruta.endsWith(QLatin1Char('/'))) ruta += QLatin1Char('/');
  const QString rutaDestino = vista.RutaDestino();
  const QString nombreTemporal = QStringLiteral("temporalita") + QString::number(ordinal);
  const QString carpetaTemporal = rutaDestino + nombreTemporal + QLatin1Char('/');

  std::vector<EntradaCatalogo> catalogo;
  std::int64_t total = 0;
  if (!LeeCatalogoEmpresa(ruta + base + QStringLiteral(".cat"), catalogo, total)) return false;
  if (!HayEspacio(vista, rutaDestino, carpetaTemporal, catalogo)) return false;

  bool resultado;
  {
    Extraccion extraccion(vista, ruta, base, catalogo, total);
    resultado = extraccion.Ejecuta(carpetaTemporal, rutaDestino);
    if (!resultado) {
      DescartaTemporal(rutaDestino, carpetaTemporal);
      return false;
    }

    extraccion.DibujaCompleto();

    // The mode's sales step. After a failure here the temporary database is
    // not what the restore needs, so nothing replaces or merges the live data.
    resultado = TrataVentas(vista.ModoRestauracion(), carpetaTemporal, rutaDestino);

    // The structure verification, and with it the replacement of the live
    // database or the merge of the sales. An error it throws ends it there,
    // before the live database is touched.
    if (resultado) {
      try {
        QString temporal = nombreTemporal;
        resultado = PasoPosterior(vista, temporal, ordinal);
      } catch (const Falla& f) {
        MuestraFalla(f);
        resultado = false;
      }
    }

    extraccion.QuitaReloj();
  }
  // A restore of everything but the sales that failed after its extraction
  // left the live company as it was: the restored copy is not needed any
  // more. (A failed merge keeps it, as its summary says, for the run that
  // completes it.)
  if (!resultado && vista.ModoRestauracion() == Modo::ExceptuandoVentas)
    DescartaTemporal(rutaDestino, carpetaTemporal, !HayPasoDePrueba());
  if (resultado) {
    QThread::msleep(600);
    UI().ProcesaEventos();
  }
  return resultado;
}

QString BaseDeEmpresa(const EntradaEmpresa& empresa) {
  const qsizetype punto = empresa.volumen.indexOf(QStringLiteral(".001"), 0, Qt::CaseInsensitive);
  if (punto <= 0) return {};
  const QString base = empresa.volumen.left(punto);
  return EsNombreSimple(base) ? base : QString();
}

namespace {

// What became of one company of the backup, for the final message.
struct ResultadoEmpresa {
  EntradaEmpresa empresa;
  bool restaurada = false;
  QString motivo;   // why not, when it was not restored
};

// A box's text as a reason on one line of the final message.
QString Motivo(const QString& texto) {
  constexpr int kLargo = 240;
  QString t = texto.simplified();
  if (t.size() > kLargo) t = t.left(kLargo - 1) + QStringLiteral("…");
  return t;
}

// The database every company of a run goes into: the current company (each
// one replaces it, or merges its sales into it).
QString BaseDestino() {
  const QString actual = EmpresaActual();
  return actual.isEmpty() ? QStringLiteral("la empresa actual") : QLatin1Char('\'') + actual + QLatin1Char('\'');
}

// Said before the confirmation when a backup of several companies replaces
// the current company: each one in turn, so that only the last one stays.
QString AvisoVariasEmpresas(const VistaRestaura& vista, const std::vector<EntradaEmpresa>& empresas) {
  if (vista.ModoRestauracion() != Modo::ExceptuandoVentas || empresas.size() < 2) return {};
  const QString destino = BaseDestino();
  QString t = QStringLiteral("\r\rEl respaldo tiene %1 empresas y cada una reemplazará, una tras otra, a %2; "
                             "al final %2 tendrá la última que se restaure:")
                  .arg(empresas.size())
                  .arg(destino);
  for (const EntradaEmpresa& e : empresas) t += QStringLiteral("\r  ") + EmpresaDelRespaldo(e);
  const QString actual = EmpresaActual();
  if (!actual.isEmpty())
    t += Rellena(QStringLiteral("\rLo que 'XXX' tiene ahora se aparta una sola vez, en 'YYY', y ahí se conserva."),
                 {{QStringLiteral("XXX"), actual}, {QStringLiteral("YYY"), vista.RutaDestino() + QStringLiteral("dsh") + actual}});
  return t;
}

// The last box of a run. "Restauración efectuada" is a promise: it is said
// only when every company of the backup was restored. Each company of the
// backup is named by its volume and description with what became of it: the
// database it went into (every one goes into the current company, so in the
// mode that replaces it only the last one restored stays), or why not.
void MensajeFinal(const VistaRestaura& vista, const std::vector<ResultadoEmpresa>& resultados, bool reviso) {
  bool completa = !resultados.empty();
  int ultima = -1;   // the last company restored
  for (std::size_t i = 0; i < resultados.size(); ++i) {
    completa = completa && resultados[i].restaurada;
    if (resultados[i].restaurada) ultima = static_cast<int>(i);
  }
  const bool reemplaza = vista.ModoRestauracion() == Modo::ExceptuandoVentas;
  const QString destino = BaseDestino();
  QString texto;
  if (resultados.empty()) {
    texto = QStringLiteral("La restauración no se efectuó: en la ruta no está el primer volumen de ninguna "
                           "empresa del respaldo elegido.");
  } else {
    texto = completa ? QStringLiteral("Restauración efectuada") : QStringLiteral("La restauración no se completó.");
    // One company restored whole says it all; otherwise each is named.
    if (!completa || resultados.size() > 1) {
      texto += QStringLiteral("\r");
      for (std::size_t i = 0; i < resultados.size(); ++i) {
        const ResultadoEmpresa& r = resultados[i];
        QString que;
        if (!r.restaurada) {
          que = r.motivo.isEmpty() ? QStringLiteral("no se restauró") : QStringLiteral("no se restauró: ") + r.motivo;
        } else if (!reemplaza) {
          que = QStringLiteral("sus ventas se acumularon en ") + destino;
        } else if (static_cast<int>(i) == ultima) {
          que = QStringLiteral("se restauró en ") + destino + QStringLiteral(" y es la que queda");
        } else {
          // the next one restored took its place
          std::size_t j = i + 1;
          while (!resultados[j].restaurada) ++j;
          que = QStringLiteral("se restauró en ") + destino + QStringLiteral("; después la reemplazó ") +
                resultados[j].empresa.volumen;
        }
        texto += QStringLiteral("\r") + EmpresaDelRespaldo(r.empresa) + QStringLiteral(": ") + que;
      }
      const QString actual = EmpresaActual();
      const QString apartado = vista.RutaDestino() + QStringLiteral("dsh") + actual;
      if (reemplaza && ultima >= 0 && EsNombreSimple(actual) && Biblioteca::ExisteCarpeta(apartado))
        texto += Rellena(QStringLiteral("\rLo que 'XXX' tenía antes de esta restauración quedó en 'YYY'."),
                         {{QStringLiteral("XXX"), actual}, {QStringLiteral("YYY"), apartado}});
      else if (reviso && ultima < 0 && !actual.isEmpty())
        texto += QStringLiteral("\r'") + actual + QStringLiteral("' no cambió.");
    }
  }
  const QStringList resumen = vista.ResumenFinal();
  if (!resumen.isEmpty()) texto += QStringLiteral("\r\r") + resumen.join(QLatin1Char('\r'));
  if (completa)
    UI().Mensaje(texto, QStringLiteral("Atención"), Icono::Informacion);
  else
    UI().Mensaje(texto, QStringLiteral("ERROR"), Icono::Error);
}

// The front end in use for as long as it lives: the run's boxes pass
// through `anotada` (to learn why a company was not restored).
class InterfazDeCorrida {
 public:
  explicit InterfazDeCorrida(Interfaz& anotada) : anterior_(&UI()) { PonInterfaz(&anotada); }
  ~InterfazDeCorrida() { PonInterfaz(anterior_); }
  InterfazDeCorrida(const InterfazDeCorrida&) = delete;
  InterfazDeCorrida& operator=(const InterfazDeCorrida&) = delete;

 private:
  Interfaz* anterior_;
};

}  // namespace

FinProceder ProcedeRestauracion(VistaRestaura& vista, int respaldos, const std::vector<EntradaEmpresa>& empresas,
                                const std::function<void()>& alConfirmar, RevisionConexiones conexiones) {
  if (respaldos <= 0) {
    UI().Mensaje(QStringLiteral("La lista de respaldos está vacía"), QStringLiteral("ERROR"), Icono::Error);
    return FinProceder::SinRespaldos;
  }
  // The server's login and settings, before anything is written (the lock
  // file included). Tests of the extraction alone have no server.
  if (!HayPasoDePrueba() && !ServidorListoParaRestaurar(vista.RutaDestino())) return FinProceder::ServidorNoApto;
  Candado candado;
  if (!TomaCandado(candado, vista.RutaDestino())) return FinProceder::OtraEnCurso;
  // Tests of the extraction alone have no server whose process list to read.
  if (conexiones != RevisionConexiones::NoSeRevisan && !HayPasoDePrueba() &&
      !RevisaOtrasConexiones(conexiones == RevisionConexiones::SePregunta))
    return FinProceder::ConOtrasConexiones;
  QString pregunta = QStringLiteral("Confirme si desea restaurar la información desde el respaldo elegido:");
  // the backup that will be restored, so that a wrong choice can still be seen
  if (const QString elegido = vista.RespaldoElegido(); !elegido.isEmpty()) {
    const QString fecha = TextoFechaRespaldo(elegido);
    pregunta += QLatin1Char('\r') + elegido + (fecha.isEmpty() ? QString() : QStringLiteral(" (") + fecha + u')');
  }
  // nobody confirms by surprise that several companies replace one in turn
  pregunta += AvisoVariasEmpresas(vista, empresas);
  if (UI().Mensaje(pregunta, QStringLiteral("Restaurar"), Icono::Pregunta, Botones::SiNo, Boton::No) != Boton::Si)
    return FinProceder::NoConfirmada;
  if (alConfirmar) alConfirmar();
  IniciaApartados();

  // The boxes of the run, kept (not journaled again) to say at the end why a
  // company was not restored.
  InterfazAnotada motivos(UI(), false);
  std::vector<ResultadoEmpresa> resultados;
  bool recuperada = false;
  {
    InterfazDeCorrida corrida(motivos);
    // In the data directory a folder is exactly the one the server names.
    Biblioteca::FijaCarpetaDeDatos(vista.RutaDestino());
    // A replacement that an earlier run left half done is undone first; if
    // it cannot be, nothing is restored over it.
    recuperada = RevisaEmpresaActual() && (AvisaCarpetasGemelas(vista), RecuperaReemplazoInterrumpido(vista));
    const QString sinRecuperar = motivos.ProblemasDesde(0).value(
        0, QStringLiteral("una restauración anterior no se pudo reponer"));
    std::int16_t k = 0;
    for (const EntradaEmpresa& empresa : empresas) {
      ResultadoEmpresa r{empresa, false, {}};
      if (!recuperada) {
        r.motivo = Motivo(sinRecuperar);
        AnotaEmpresaOmitida(empresa, r.motivo);
        resultados.push_back(r);
        continue;
      }
      ++k;
      const QString base = BaseDeEmpresa(empresa);
      if (base.isEmpty()) {
        r.motivo = QStringLiteral("la línea no nombra el primer volumen de una empresa");
        AnotaEmpresaOmitida(empresa, r.motivo);
        resultados.push_back(r);
        continue;
      }
      // What the company before showed (its last file, its full bars) must
      // not stand for this one, least of all while this one fails.
      vista.PonTexto(Control::Label6, QString());
      for (Control c : {Control::Porcen1, Control::Porcen2}) {
        int cero = 0;
        libQTRM().BarraPorcentaje(vista.Barra(c), cero);
      }
      vista.PonBaseRestaurada(QStringLiteral("datos") + base.mid(8));
      const int marca = AnotaInicioEmpresa(vista, empresa);
      const int desde = motivos.Marca();
      r.restaurada = Restaura(vista, base, k);
      AnotaFinEmpresa(vista, r.restaurada, marca);
      if (!r.restaurada) r.motivo = Motivo(motivos.ProblemasDesde(desde).value(0));
      resultados.push_back(r);
    }
  }

  for (Control c : {Control::Label5, Control::Label6, Control::Porcen1, Control::Porcen2, Control::Label7})
    vista.PonVisible(c, false);

  MensajeFinal(vista, resultados, recuperada);
  bool completa = !resultados.empty();
  for (const ResultadoEmpresa& r : resultados) completa = completa && r.restaurada;
  return completa ? FinProceder::Completa : FinProceder::Incompleta;
}


std::int64_t TamanoCarpeta(const QString& carpeta) {
  // In the data directory a folder is the one of exactly that name: another
  // one differing in case is not the restore's.
  QString real = carpeta;
  while (real.size() > 1 && real.endsWith(QLatin1Char('/'))) real.chop(1);
  if (QFileInfo(real).isSymLink()) return 0;
  std::int64_t total = 0;
  for (const QFileInfo& a : QDir(real).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (!a.isSymLink()) total += a.size();
  const QString reportes = real + QStringLiteral("/reportes");
  if (QFileInfo(reportes).isDir() && !QFileInfo(reportes).isSymLink()) total += TamanoCarpeta(reportes);
  return total;
}

namespace {

// The sales tables the sales step of "todo" copies from the current company
// (data and definition; the repair builds their index), and those a merge
// keeps from the set.
const char* const kVentasCopiadas[] = {"tickets", "ticketsdetalle", "ticketscomprobacion",
                                       "tckpendientes", "devolucionpdv", "devolucionpdvdet"};
const char* const kVentasAcumuladas[] = {"tickets", "ticketsdetalle", "devolucionpdv", "devolucionpdvdet"};

std::int64_t TamanoArchivo(const QString& ruta) {
  const QFileInfo f(Biblioteca::Resuelve(ruta));
  return f.isFile() && !f.isSymLink() ? f.size() : 0;
}

}  // namespace

QStringList TablasDeVentas(Modo modo) {
  QStringList tablas;
  if (modo == Modo::ExceptuandoVentas)
    for (const char* t : kVentasCopiadas) tablas << QLatin1String(t);
  else
    for (const char* t : kVentasAcumuladas) tablas << QLatin1String(t);
  return tablas;
}

TamanosRestauracion TamanosDeRestauracion(const std::vector<EntradaCatalogo>& catalogo, Modo modo,
                                          const QString& carpetaActual) {
  TamanosRestauracion t;
  struct Tabla {
    std::int64_t datos = 0, indice = 0;
    bool conIndice = false;
  };
  std::map<QString, Tabla> tablas;
  for (const EntradaCatalogo& e : catalogo) {
    t.respaldo += e.longitud;
    const QString nombre = NombreEnBase(e.nombre);
    if (nombre.endsWith(QLatin1String(".MYD"))) tablas[nombre.chopped(4)].datos += e.longitud;
    if (nombre.endsWith(QLatin1String(".MYI"))) {
      Tabla& tabla = tablas[nombre.chopped(4)];
      tabla.indice += e.longitud;
      tabla.conIndice = true;
    }
  }
  for (const auto& [nombre, tabla] : tablas) {
    // A table without its index gets one from the repair: as large as its
    // data, at most.
    const std::int64_t bytes = tabla.datos + (tabla.conIndice ? tabla.indice : tabla.datos);
    t.mayorTabla = std::max(t.mayorTabla, bytes);
    if (modo == Modo::AcumuladaVentas)
      for (const char* venta : kVentasAcumuladas)
        if (nombre == QLatin1String(venta)) t.ventasRespaldo += bytes;
  }
  if (modo == Modo::ExceptuandoVentas && !carpetaActual.isEmpty()) {
    for (const char* venta : kVentasCopiadas) {
      const QString ruta = carpetaActual + QLatin1String(venta);
      const std::int64_t datos = TamanoArchivo(ruta + QStringLiteral(".MYD"));
      const std::int64_t indice = TamanoArchivo(ruta + QStringLiteral(".MYI"));
      t.ventasActuales += datos + indice + TamanoArchivo(ruta + QStringLiteral(".frm"));
      t.mayorTabla = std::max(t.mayorTabla, datos + indice);
    }
  }
  return t;
}

std::int64_t EspacioNecesario(const TamanosRestauracion& t, Modo modo) {
  constexpr std::int64_t kReservaMinima = 64ll * 1024 * 1024;
  const std::int64_t escrito = modo == Modo::ExceptuandoVentas
                                   ? t.respaldo + t.ventasActuales + t.mayorTabla
                                   : t.respaldo + std::max(t.mayorTabla, t.ventasRespaldo);
  return escrito + std::max(kReservaMinima, escrito / 10);
}

EspacioEmpresa EspacioParaEmpresa(const std::vector<EntradaCatalogo>& catalogo, Modo modo,
                                  const QString& rutaDestino, const QString& carpetaTemporal,
                                  const QString& empresaActual) {
  EspacioEmpresa r;
  const QString carpetaActual = empresaActual.isEmpty() ? QString() : rutaDestino + empresaActual + QLatin1Char('/');
  r.necesario = EspacioNecesario(TamanosDeRestauracion(catalogo, modo, carpetaActual), modo);
  try {
    // Only a temporary database of the restore's own is emptied before the
    // run writes; anything else of that name stays (and stops the run).
    r.libre = Biblioteca::EspacioLibre(rutaDestino) +
              (EsBaseTemporalPropia(carpetaTemporal) ? TamanoCarpeta(carpetaTemporal) : 0);
  } catch (const Falla& f) {
    r.libre = -1;
    r.falla = TextoError(f);
  }
  return r;
}

QString TextoEspacio(const EspacioEmpresa& espacio) {
  return QStringLiteral("se necesitan %1 MB y hay %2 MB libres")
      .arg(Megas(espacio.necesario, true), Megas(std::max<std::int64_t>(espacio.libre, 0), false));
}

bool ExtraeEmpresa(VistaRestaura& vista, const QString& ruta, const QString& base, const QString& carpeta,
                   const QString& carpetaDueno) {
  std::vector<EntradaCatalogo> catalogo;
  std::int64_t total = 0;
  if (!LeeCatalogoEmpresa(ruta + base + QStringLiteral(".cat"), catalogo, total)) return false;
  Extraccion extraccion(vista, ruta, base, catalogo, total);
  return extraccion.Ejecuta(carpeta, carpetaDueno);
}

}  // namespace restaura
