#include "restore/Comprueba.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <numeric>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "backup/Respaldo.h"
#include "db/Odbc.h"
#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"
#include "lib/Biblioteca.h"
#include "lib/Bitacora.h"
#include "lib/Candado.h"
#include "lib/EmpresaActual.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/Nombres.h"
#include "lib/Plantilla.h"
#include "lib/libQTRM.h"
#include "restore/BaseTemporal.h"
#include "restore/Restaura.h"
#include "restore/VerificaEstructuras.h"

namespace restaura {

namespace {

constexpr std::int64_t kCabecera = 80;
// Reading only, the check takes larger pieces than the restore's copy.
constexpr std::int64_t kPiezaLectura = 1 << 20;

QString ConDiagonal(QString carpeta) {
  if (!carpeta.endsWith(QLatin1Char('/'))) carpeta += QLatin1Char('/');
  return carpeta;
}

QString TextoFalla(const Falla& f) {
  if (f.Numero() == NumError::ErrorES) return QStringLiteral("Error de I/O con el dispositivo de lectura");
  return TextoError(f);
}

// Reads one company's stream through its volumes to the catalog's end.
class LecturaFlujo {
 public:
  LecturaFlujo(const QString& carpeta, const QString& base) : carpeta_(carpeta), base_(base), pieza_(kPiezaLectura) {}

  // Empty when every file was read to its end and the stream ends there.
  QString Lee(const std::vector<EntradaCatalogo>& catalogo, std::int64_t total, int& volumenes) {
    if (!PideDisco(disco_, carpeta_, base_, volumen_, quedan_))
      return QStringLiteral("No se encontró el volumen 1 (") + Volumen(1) + u')';
    volumenes = 1;
    const std::int64_t cabecera = std::min(kCabecera, std::max<std::int64_t>(quedan_, 0));
    volumen_.Lee(pieza_.data(), cabecera);
    quedan_ -= cabecera;
    std::int64_t leidos = 0;
    for (const EntradaCatalogo& e : catalogo) {
      std::int64_t resto = e.longitud;
      while (resto > 0) {
        if (quedan_ <= 0) {
          volumen_.Cierra();
          if (!PideDisco(disco_, carpeta_, base_, volumen_, quedan_))
            return QStringLiteral("Falta el volumen %1 (%2): el archivo '%3' queda incompleto y faltan %4 bytes "
                                  "de los %5 del catálogo")
                .arg(disco_)
                .arg(Volumen(disco_), NombreVisible(e.nombre))
                .arg(total - leidos)
                .arg(total);
          volumenes = disco_;
          continue;
        }
        const std::int64_t n = std::min({resto, quedan_, kPiezaLectura});
        UI().ProcesaEventos();
        volumen_.Lee(pieza_.data(), n);
        resto -= n;
        quedan_ -= n;
        leidos += n;
      }
    }
    // The restore's own words for what it refuses.
    if (quedan_ > 0) return TextoBytesDeMas(disco_, Volumen(disco_), quedan_, total);
    if (Biblioteca::ExisteArchivo(carpeta_ + Volumen(disco_ + 1))) return TextoVolumenDeMas(disco_ + 1, Volumen(disco_ + 1));
    volumen_.Cierra();
    return {};
  }

 private:
  QString Volumen(int n) const { return base_ + u'.' + libQTRM().StrZero(n, 3); }

  QString carpeta_, base_;
  std::vector<char> pieza_;
  Biblioteca::Archivo volumen_;
  std::int64_t quedan_ = 0;
  std::int16_t disco_ = 0;
};

// Installs itself over the front end for as long as it lives, so that the
// boxes the shared reading code shows become the company's problems.
class Anotador {
 public:
  Anotador() : anterior_(&UI()), anotada_(*anterior_, false) { PonInterfaz(&anotada_); }
  ~Anotador() { PonInterfaz(anterior_); }
  QStringList Problemas(int desde = 0) const { return anotada_.ProblemasDesde(desde); }
  int Marca() const { return anotada_.Marca(); }

 private:
  Interfaz* anterior_;
  InterfazAnotada anotada_;
};

ComprobacionEmpresa CompruebaEmpresa(const QString& carpeta, const EntradaEmpresa& empresa) {
  ComprobacionEmpresa r;
  r.volumen = empresa.volumen;
  r.descripcion = libQTRM().AllTrim(empresa.linea.left(70));
  const QString base = BaseDeEmpresa(empresa);
  if (base.isEmpty()) {
    r.problemas << QStringLiteral("'") + r.volumen + QStringLiteral("' no es el primer volumen de una empresa");
    return r;
  }
  Anotador anotador;
  QString propio;
  bool leido = false;
  try {
    DescripcionVolumen(carpeta + r.volumen);
    if (LeeCatalogoEmpresa(carpeta + base + QStringLiteral(".cat"), r.catalogo, r.bytes)) {
      if (!r.catalogo.empty() && !r.catalogo.back().longitudLeida) r.catalogo.pop_back();
      r.archivos = static_cast<int>(r.catalogo.size());
      propio = LecturaFlujo(carpeta, base).Lee(r.catalogo, r.bytes, r.volumenes);
      leido = propio.isEmpty();
    }
  } catch (const Falla& f) {
    propio = TextoFalla(f);
  }
  // Boxes after which a restore goes on (a wrong disk, then the right one; a
  // catalog's blank last line) do not make the company fail; they explain a
  // failure.
  r.correcta = leido;
  if (!r.correcta) {
    r.problemas = anotador.Problemas();
    if (!propio.isEmpty()) r.problemas << propio;
  }
  return r;
}

QString LineaEmpresa(const ComprobacionEmpresa& e, Modo modo, const QString& baseActual) {
  QString t = e.volumen + (e.descripcion.isEmpty() ? QString() : QStringLiteral("  ") + e.descripcion) +
              QStringLiteral(": ");
  if (!e.correcta) return t + QStringLiteral("no se puede restaurar: ") + e.problemas.join(QStringLiteral(" | "));
  t += QStringLiteral("correcta; %1 %2, %3 %4, %5; ")
           .arg(e.volumenes)
           .arg(e.volumenes == 1 ? QStringLiteral("volumen") : QStringLiteral("volúmenes"))
           .arg(e.archivos)
           .arg(e.archivos == 1 ? QStringLiteral("archivo") : QStringLiteral("archivos"))
           .arg(TextoBytes(e.bytes));
  if (baseActual.isEmpty()) return t + QStringLiteral("no hay empresa actual válida sobre la cual restaurarla");
  if (modo == Modo::ExceptuandoVentas)
    return t + QStringLiteral("sus tablas reemplazarán a las de '%1' (las de ahora quedarán en 'dsh%1')").arg(baseActual);
  return t + QStringLiteral("sus ventas se acumularán en '%1'").arg(baseActual);
}

QString NombreUsuario() {
  if (const passwd* pw = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(pw->pw_name);
  return QString::number(::geteuid());
}

// ---- The deeper check ----

// A view that shows nothing: the deeper check's extraction when no front
// end wants to see it.
class VistaMuda : public VistaRestaura {
 public:
  VistaMuda(Modo modo, const QString& ruta, const QString& destino) : modo_(modo), ruta_(ruta), destino_(destino) {}
  Modo ModoRestauracion() const override { return modo_; }
  QString TextoRuta() const override { return ruta_; }
  QString RutaDestino() const override { return destino_; }
  QString BaseRestaurada() const override { return base_; }
  void PonBaseRestaurada(const QString& base) override { base_ = base; }
  QString CarpetaTemporal() const override { return temporal_; }
  void PonCarpetaTemporal(const QString& carpeta) override { temporal_ = carpeta; }
  void PonTexto(Control, const QString&) override {}
  QString Texto(Control) const override { return {}; }
  void PonVisible(Control, bool) override {}
  CuadroPorcentaje& Barra(Control) override { return cuadro_; }

 private:
  class CuadroMudo : public CuadroPorcentaje {
   public:
    void Dibuja(int) override {}
  };
  Modo modo_;
  QString ruta_, destino_, base_, temporal_;
  CuadroMudo cuadro_;
};

// A program of the server's package, looked for on the PATH and where
// Debian puts it.
QString ProgramaDelServidor(const QStringList& nombres) {
  const QStringList donde = {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/sbin"),
                             QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/libexec")};
  for (const QString& n : nombres) {
    QString p = QStandardPaths::findExecutable(n);
    if (p.isEmpty()) p = QStandardPaths::findExecutable(n, donde);
    if (!p.isEmpty()) return p;
  }
  return {};
}

// A folder of the check's own, removed with everything in it when the check
// ends (links inside are removed, never followed).
class CarpetaDeTrabajo {
 public:
  CarpetaDeTrabajo() = default;
  CarpetaDeTrabajo(const CarpetaDeTrabajo&) = delete;
  CarpetaDeTrabajo& operator=(const CarpetaDeTrabajo&) = delete;
  ~CarpetaDeTrabajo() {
    if (!ruta_.isEmpty()) QDir(ruta_).removeRecursively();
  }
  // Empty on success, else why not.
  QString Crea(const QString& dentroDe) {
    QByteArray plantilla = QFile::encodeName(ConDiagonal(dentroDe) + QStringLiteral("restaura-comprobacion-XXXXXX"));
    if (!::mkdtemp(plantilla.data())) return FallaDeErrno(errno, dentroDe).Descripcion();
    ruta_ = QFile::decodeName(plantilla);   // mode 0700: nobody else reads the extracted data
    return {};
  }
  const QString& Ruta() const { return ruta_; }

 private:
  QString ruta_;
};

// A value of a connection string, in braces when it holds what would end it.
QString ValorDeCadena(QString v) {
  if (!v.contains(QRegularExpression(QStringLiteral("[;{}=]|^\\s|\\s$")))) return v;
  return QLatin1Char('{') + v.replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
}

// A MariaDB server of the check's own, on its scratch folder: reachable only
// through a socket inside that folder, no network, no grant tables, nothing
// of the machine's settings. It reads the tables' definitions as the
// product's server reads them.
class ServidorDeComprobacion {
 public:
  ServidorDeComprobacion() = default;
  ServidorDeComprobacion(const ServidorDeComprobacion&) = delete;
  ServidorDeComprobacion& operator=(const ServidorDeComprobacion&) = delete;
  ~ServidorDeComprobacion() { Detiene(); }

  // `ajustes`: the product's server's own settings that change how a table
  // is defined (sql_mode, explicit_defaults_for_timestamp). Empty on
  // success, else why not.
  QString Arranca(const QString& carpeta, const QStringList& ajustes) {
    const QString programa = ProgramaDelServidor({QStringLiteral("mariadbd"), QStringLiteral("mysqld")});
    if (programa.isEmpty()) return QStringLiteral("no se encontró el servidor MariaDB (mariadbd, paquete mariadb-server)");
    datos_ = carpeta + QStringLiteral("/datos");
    socket_ = carpeta + QStringLiteral("/s");
    registro_ = carpeta + QStringLiteral("/error.log");
    if (QFile::encodeName(socket_).size() > 100)
      return QStringLiteral("la ruta de la carpeta de trabajo es demasiado larga para el servidor de la comprobación");
    QDir().mkpath(carpeta + QStringLiteral("/tmp"));
    QStringList args = {QStringLiteral("--no-defaults"),
                        QStringLiteral("--datadir=") + datos_,
                        QStringLiteral("--socket=") + socket_,
                        QStringLiteral("--pid-file=") + carpeta + QStringLiteral("/servidor.pid"),
                        QStringLiteral("--log-error=") + registro_,
                        QStringLiteral("--tmpdir=") + carpeta + QStringLiteral("/tmp"),
                        QStringLiteral("--skip-networking"),
                        QStringLiteral("--skip-grant-tables"),
                        QStringLiteral("--skip-innodb"),
                        QStringLiteral("--skip-log-bin"),
                        QStringLiteral("--skip-name-resolve"),
                        QStringLiteral("--key-buffer-size=16M"),
                        QStringLiteral("--default-storage-engine=MyISAM"),
                        QStringLiteral("--lower-case-table-names=1")};
    args << ajustes;
    if (::geteuid() == 0) args << QStringLiteral("--user=root");
    proceso_.setProgram(programa);
    proceso_.setArguments(args);
    // what it has to say goes to its own log
    proceso_.setStandardOutputFile(QProcess::nullDevice());
    proceso_.setStandardErrorFile(QProcess::nullDevice());
    proceso_.start();
    if (!proceso_.waitForStarted(30000)) return QStringLiteral("no arrancó ") + programa;
    for (int i = 0; i < 600; ++i) {
      if (proceso_.state() == QProcess::NotRunning) return QStringLiteral("el servidor de la comprobación terminó: ") + Registro();
      if (QFileInfo::exists(socket_)) {
        QString error;
        if (Conecta(QString(), error)) return {};
      }
      QThread::msleep(50);
      UI().ProcesaEventos();
    }
    return QStringLiteral("el servidor de la comprobación no respondió: ") + Registro();
  }

  // A connection to a database of the scratch folder; null with `error` set.
  ConexionPtr Conecta(const QString& base, QString& error) {
    QString cadena = QStringLiteral("DRIVER={MySQL ODBC 3.51 Driver};SERVER=localhost;SOCKET=") + ValorDeCadena(socket_) +
                     QStringLiteral(";UID=root;PWD=;CHARSET=utf8mb4;");
    if (!base.isEmpty()) cadena += QStringLiteral("DATABASE=") + ValorDeCadena(base) + QLatin1Char(';');
    auto cnn = std::make_shared<Conexion>();
    try {
      cnn->Abre(cadena);
      return cnn;
    } catch (const Falla& f) {
      error = f.Descripcion();
      return nullptr;
    }
  }

  void Detiene() {
    if (proceso_.state() == QProcess::NotRunning) return;
    proceso_.terminate();
    if (!proceso_.waitForFinished(60000)) {
      proceso_.kill();
      proceso_.waitForFinished();
    }
  }

  const QString& Datos() const { return datos_; }

 private:
  // The last lines of the server's own log, for a message.
  QString Registro() const {
    QFile f(registro_);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList l = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return l.mid(std::max<qsizetype>(0, l.size() - 3)).join(QStringLiteral(" / "));
  }

  QProcess proceso_;
  QString datos_, socket_, registro_;
};

// What MariaDB's offline checker says of one table's files.
struct RevisionMyisam {
  bool correcta = false;
  QStringList dice;          // its errors and warnings, as it words them
  std::int64_t filas = -1;   // the rows its index file counts
};

RevisionMyisam Myisamchk(const QString& programa, const QString& indice) {
  RevisionMyisam r;
  QProcess p;
  p.start(programa, {QStringLiteral("--check"), QStringLiteral("--read-only"), indice});
  if (!p.waitForStarted(30000)) {
    r.dice << QStringLiteral("no arrancó ") + programa;
    return r;
  }
  while (!p.waitForFinished(200)) UI().ProcesaEventos();
  const QString salida = QString::fromLocal8Bit(p.readAllStandardOutput());
  static const QRegularExpression registros(QStringLiteral("Data records:\\s*(\\d+)"));
  if (const auto m = registros.match(salida); m.hasMatch()) r.filas = m.captured(1).toLongLong();
  for (QString l : QString::fromLocal8Bit(p.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    l = l.trimmed();
    if (l.startsWith(QLatin1String("myisamchk: "))) l = l.mid(11);
    if (l.startsWith(QLatin1String("error: "))) l = l.mid(7);
    l.replace(indice, QFileInfo(indice).fileName());   // the scratch folder means nothing to the reader
    // its advice on how to fix it is not ours to give
    if (l.startsWith(QLatin1String("Fix it using")) || l.startsWith(QLatin1String("MyISAM-table"))) continue;
    if (!l.isEmpty()) r.dice << l;
  }
  r.correcta = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  return r;
}

// The reference definitions of the general database, over a connection that
// may only read.
struct Referencia {
  ConexionPtr cnn;
  QString porQueNo;       // why there is none
  QStringList tablas;     // reference tables, lower case
  QStringList ajustes;    // the server's settings for the check's own server
};

Referencia LeeReferencia() {
  Referencia r;
  QString general = QStringLiteral("duruzerivorar");
  auto cnn = std::make_shared<Conexion>();
  try {
    cnn->Abre(CadenaConexion(Bases().Conexion(), general));
    cnn->Ejecuta(QStringLiteral("Set session transaction read only"));
    if (ResultadoPtr a = cnn->Ejecuta(QStringLiteral("Select @@sql_mode, @@explicit_defaults_for_timestamp"))) {
      a->Primero();
      if (!a->FinDeDatos()) {
        r.ajustes << QStringLiteral("--sql-mode=") + a->CampoN(0).Valor();
        const QString explicitos = a->CampoN(1).Valor().trimmed();
        r.ajustes << QStringLiteral("--explicit-defaults-for-timestamp=") +
                         (explicitos == QLatin1String("1") || explicitos.compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("1")
                              : QStringLiteral("0"));
      }
      libQTRM().CierraTabla(a);
    }
    if (ResultadoPtr t = cnn->Ejecuta(QStringLiteral(
            "Select distinct lower(NombreTabla) from estructuras where NombreTabla<>'zzz' order by 1"))) {
      for (t->Primero(); !t->FinDeDatos(); t->Siguiente()) r.tablas << t->CampoN(0).Valor();
      libQTRM().CierraTabla(t);
    }
    r.cnn = cnn;
  } catch (const FallaBD& f) {
    r.porQueNo = f.Inalcanzable() ? QStringLiteral("no hay conexión con el servidor (%1)").arg(f.Descripcion())
                                  : f.Descripcion();
  } catch (const Falla& f) {
    r.porQueNo = f.Descripcion();
  }
  if (r.ajustes.isEmpty())
    r.ajustes = {QStringLiteral("--sql-mode="), QStringLiteral("--explicit-defaults-for-timestamp=0")};
  return r;
}

// The server's words without the driver's bracketed names before them.
QString SinPrefijos(QString texto) {
  static const QRegularExpression prefijos(QStringLiteral("^(\\[[^\\]]*\\])+"));
  return texto.remove(prefijos).trimmed();
}

// Empty when the server opens the table, else its words.
QString AbreEnServidor(ConexionPtr& cnn, const QString& tabla) {
  try {
    cnn->Ejecuta(QStringLiteral("Describe ") + Identificador(tabla));
    return {};
  } catch (const Falla& f) {
    return SinPrefijos(f.Descripcion());
  }
}

// The tables of an extracted company: files by lower-case table name.
struct ArchivosDeTabla {
  bool definicion = false, datos = false, indice = false;
};

std::map<QString, ArchivosDeTabla> TablasDeCarpeta(const QString& carpeta) {
  std::map<QString, ArchivosDeTabla> tablas;
  for (const QString& nombre : QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    if (punto <= 0) continue;
    const QString ext = nombre.mid(punto + 1);
    ArchivosDeTabla& t = tablas[nombre.left(punto).toLower()];
    if (ext == QLatin1String("frm")) t.definicion = true;
    else if (ext == QLatin1String("MYD")) t.datos = true;
    else if (ext == QLatin1String("MYI")) t.indice = true;
  }
  for (auto i = tablas.begin(); i != tablas.end();)
    i = i->second.definicion || i->second.datos || i->second.indice ? std::next(i) : tablas.erase(i);
  return tablas;
}

// Everything the deeper check shares between companies.
struct AFondo {
  Modo modo;
  QString ruta;              // the backup folder, ending in "/"
  QString myisamchk;
  ServidorDeComprobacion* servidor = nullptr;
  Referencia* referencia = nullptr;
  VistaRestaura* vista = nullptr;
};

QString Lista(const QStringList& l) { return l.join(QStringLiteral(", ")); }

// The deeper check of one company whose set was read whole: extracted into
// the scratch server's data folder as the restore extracts it, each table
// checked by myisamchk and its definition opened; a table the checker finds
// damaged is repaired there as the restore repairs it, to see whether its
// rows survive; the tables are set against the reference.
void CompruebaEmpresaAFondo(ComprobacionEmpresa& e, const EntradaEmpresa& empresa, int ordinal, AFondo& a) {
  const QString base = BaseDeEmpresa(empresa);
  const QString nombreBase = QStringLiteral("empresa%1").arg(ordinal);
  const QString datos = ConDiagonal(a.servidor->Datos());
  const QString carpeta = datos + nombreBase + QLatin1Char('/');
  struct Quita {
    QString carpeta;
    ~Quita() { QDir(carpeta).removeRecursively(); }
  } quita{carpeta};

  Anotador anotador;
  auto falla = [&](const QString& texto) {
    e.correcta = false;
    e.problemas << texto;
  };
  VistaMuda muda(a.modo, a.ruta, datos);
  VistaRestaura& vista = a.vista ? *a.vista : muda;
  if (!ExtraeEmpresa(vista, a.ruta, base, carpeta, datos)) {
    e.correcta = false;
    e.problemas << anotador.Problemas();
    if (e.problemas.isEmpty()) falla(QStringLiteral("no se pudo extraer para comprobarla a fondo"));
    return;
  }
  // Boxes after which the extraction went on (a wrong disk, then the right
  // one; a catalog's blank last line) stop no restore.
  const int extraida = anotador.Marca();
  QString error;
  ConexionPtr cnn = a.servidor->Conecta(nombreBase, error);
  if (!cnn) {
    falla(QStringLiteral("el servidor de la comprobación no la abre: ") + error);
    return;
  }
  struct Cierra {
    ConexionPtr& c;
    ~Cierra() {
      try {
        if (c && c->Abierta()) {
          c->Ejecuta(QStringLiteral("Flush tables"));
          c->Cierra();
        }
      } catch (const Falla&) {
      }
    }
  } cierra{cnn};

  // Which tables a restore in this mode takes from the set: in "todo" the
  // sales tables come from the current company instead; a merge keeps only
  // the sales.
  const QStringList ventas = TablasDeVentas(a.modo);
  auto cuenta = [&](const QString& tabla) {
    return a.modo == Modo::ExceptuandoVentas ? !ventas.contains(tabla) : ventas.contains(tabla);
  };

  const std::map<QString, ArchivosDeTabla> tablas = TablasDeCarpeta(carpeta);
  int revisadas = 0;
  QStringList reparables, reconstruir, faltan, ilegibles;
  for (const auto& [tabla, archivos] : tablas) {
    if (!cuenta(tabla)) continue;
    UI().ProcesaEventos();
    ++revisadas;
    vista.PonTexto(Control::Label7, QStringLiteral("Comprobando tabla '%1'").arg(tabla));
    if (!archivos.definicion) {
      falla(QStringLiteral("tabla '%1': falta su definición (%1.frm)").arg(tabla));
      ilegibles << tabla;
      continue;
    }
    // What keeps the restore's repair from being a formality: the server
    // cannot open the table, or the checker is not satisfied, or could not
    // look.
    QStringList hallazgos;
    if (const QString abre = AbreEnServidor(cnn, tabla); !abre.isEmpty())
      hallazgos << QStringLiteral("el servidor no puede abrirla: ") + abre;
    RevisionMyisam revision;
    if (archivos.datos && archivos.indice) {
      revision = Myisamchk(a.myisamchk, carpeta + tabla + QStringLiteral(".MYI"));
      if (!revision.correcta) hallazgos << revision.dice;
    } else {
      hallazgos << (archivos.datos ? QStringLiteral("no trae su índice (%1.MYI)").arg(tabla)
                                   : QStringLiteral("no trae sus datos (%1.MYD)").arg(tabla));
    }
    if (hallazgos.isEmpty()) continue;
    // Repaired here as the restore repairs it, the table must open and keep
    // every row the checker counted.
    Reparacion reparacion;
    std::int64_t quedan = -1;
    try {
      cnn->Ejecuta(QStringLiteral("Flush tables"));
      reparacion = ReparaTablaSinPerder(cnn, nombreBase, carpeta, tabla);
      if (reparacion.correcta && AbreEnServidor(cnn, tabla).isEmpty()) quedan = CuentaRegistros(cnn, tabla);
    } catch (const Falla& f) {
      reparacion.correcta = false;
      reparacion.mensaje = SinPrefijos(f.Descripcion());
    }
    if (reparacion.correcta && quedan >= 0 && (revision.filas < 0 || quedan >= revision.filas)) {
      reparables << QStringLiteral("%1 (%2)").arg(tabla, hallazgos.value(0));
      continue;
    }
    ilegibles << tabla;
    QString texto = QStringLiteral("tabla '%1': %2").arg(tabla, hallazgos.join(QStringLiteral("; ")));
    if (!reparacion.correcta)
      texto += QStringLiteral("; al repararla como la restauración: ") + reparacion.mensaje;
    else if (quedan < 0)
      texto += QStringLiteral("; reparada como la restauración, el servidor sigue sin poder abrirla");
    else
      texto += QStringLiteral("; al repararla como la restauración quedan %1 de sus %2 filas").arg(quedan).arg(revision.filas);
    falla(texto);
  }

  // The reference, when the product's server could be reached.
  if (a.referencia->cnn) {
    for (const QString& tabla : a.referencia->tablas) {
      if (!cuenta(tabla)) continue;
      UI().ProcesaEventos();
      if (tablas.find(tabla) == tablas.end()) {
        faltan << tabla;
        continue;
      }
      if (ilegibles.contains(tabla)) continue;
      Definiciones defs;
      if (!LeeDefinicionesDeReferencia(a.referencia->cnn, tabla, defs)) continue;   // said, and counted a problem
      try {
        const QString temporal = QStringLiteral("tablitatmp");
        cnn->Ejecuta(QStringLiteral("Drop table if exists ") + temporal);
        libQTRM().CreaTabla(cnn, temporal, defs);
        const bool columnas = ComparaEstructura(cnn, temporal, tabla);
        const bool indices = ComparaIndices(cnn, temporal, tabla);
        if (!columnas) reconstruir << tabla + QStringLiteral(" (columnas)");
        else if (!indices) reconstruir << tabla + QStringLiteral(" (índices)");
        cnn->Ejecuta(QStringLiteral("Drop table if exists ") + temporal);
      } catch (const Falla& f) {
        falla(QStringLiteral("tabla '%1': no se pudo comparar con su definición de referencia: %2")
                  .arg(tabla, SinPrefijos(f.Descripcion())));
      }
    }
  }
  // Boxes shown on the way (a definition that could not be read or created)
  // are problems a restore would meet too.
  for (const QString& p : anotador.Problemas(extraida))
    if (!e.problemas.contains(p)) falla(p);

  QString linea = QStringLiteral("a fondo: %1 %2 revisadas con myisamchk y su definición")
                      .arg(revisadas)
                      .arg(revisadas == 1 ? QStringLiteral("tabla") : QStringLiteral("tablas"));
  if (!reparables.isEmpty())
    linea += QStringLiteral("; la restauración repara sin perder filas: ") + Lista(reparables);
  if (a.referencia->cnn) {
    linea += reconstruir.isEmpty() ? QStringLiteral("; todas como en la referencia")
                                   : QStringLiteral("; se reconstruirán por ser distintas de la referencia: ") + Lista(reconstruir);
    if (!faltan.isEmpty()) linea += QStringLiteral("; faltan y se crearán vacías: ") + Lista(faltan);
  } else {
    linea += QStringLiteral("; no se compararon con la referencia: ") + a.referencia->porQueNo;
  }
  e.aFondo << linea;
}

}  // namespace

bool Comprobacion::PuedeRestaurarse() const {
  if (empresas.empty() || !problemas.isEmpty()) return false;
  return std::all_of(empresas.begin(), empresas.end(), [](const ComprobacionEmpresa& e) { return e.correcta; });
}

QString TextoBytes(std::int64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
  const char* unidades[] = {"KB", "MB", "GB", "TB", "PB"};
  double v = static_cast<double>(bytes) / 1024;
  int u = 0;
  while (v >= 1024 && u < 4) {
    v /= 1024;
    ++u;
  }
  return QStringLiteral("%1 %2").arg(v, 0, 'f', 1).arg(QLatin1String(unidades[u]));
}

QString SinPermisoDeEscritura(const QString& carpeta) {
  QString ruta = carpeta;
  while (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/'))) ruta.chop(1);
  int err = 0;
  QString donde = ruta;
  if (::euidaccess(QFile::encodeName(ruta).constData(), W_OK | X_OK) != 0) {
    err = errno;
  } else {
    // The run's lock file, when it is there, is opened for writing too. One
    // that is not a plain file is the lock's own refusal, with its own words.
    const QString candado = Candado::Archivo(ConDiagonal(ruta));
    struct stat st {};
    if (::lstat(QFile::encodeName(candado).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::euidaccess(QFile::encodeName(candado).constData(), R_OK | W_OK) != 0) {
      err = errno;
      donde = candado;
    }
  }
  if (err == 0) return {};
  const QString porque = err == EROFS    ? QStringLiteral("es un sistema de archivos de sólo lectura")
                         : err == ENOENT ? QStringLiteral("no existe")
                                         : FallaDeErrno(err).Descripcion();
  return Rellena(QStringLiteral("El usuario 'UUU' no puede escribir en 'XXX' (YYY)"),
                 {{QStringLiteral("UUU"), NombreUsuario()}, {QStringLiteral("XXX"), donde}, {QStringLiteral("YYY"), porque}});
}

Comprobacion CompruebaRespaldo(const QString& carpeta, const QString& respaldo, Modo modo,
                               const QString& rutaDatos, const std::function<void(const QString&)>& informa,
                               const OpcionesComprobacion& opciones) {
  auto dice = [&](const QString& linea) {
    AnotaBitacora(linea);
    if (informa) informa(linea);
  };
  Comprobacion r;
  // The folder as the restore reads it: as typed, ending in "/".
  const QString ruta = ConDiagonal(carpeta);
  const QString datos = ConDiagonal(rutaDatos);
  // The current company under the restore's own rule and in its spelling.
  const QString baseActual = EmpresaActual();
  const std::vector<EntradaEmpresa> empresas = LlenaEmpresas(carpeta, respaldo);
  for (const EntradaEmpresa& empresa : empresas) {
    r.empresas.push_back(CompruebaEmpresa(ruta, empresa));
    dice(LineaEmpresa(r.empresas.back(), modo, baseActual));
  }
  if (empresas.empty())
    r.problemas << QStringLiteral("El respaldo 'XXX' no tiene empresas (ningún primer volumen)")
                       .replace(QStringLiteral("XXX"), respaldo);

  if (!opciones.sinEmpresa.isEmpty()) r.problemas << opciones.sinEmpresa;
  else if (const QString invalida = TextoEmpresaInvalida(); !invalida.isEmpty()) r.problemas << invalida;
  else if (modo == Modo::AcumuladaVentas && !QFileInfo(datos + baseActual).isDir())
    r.problemas << Rellena(QStringLiteral("La base de datos actual 'XXX' no está en 'YYY': las ventas no "
                                          "tienen dónde acumularse"),
                           {{QStringLiteral("XXX"), baseActual}, {QStringLiteral("YYY"), datos}});

  // The restore's own figure, company by company, each over its own
  // temporary database.
  const bool hayDatos = QFileInfo(datos).isDir();
  if (!hayDatos) {
    r.problemas << QStringLiteral("La carpeta de datos 'XXX' no existe").replace(QStringLiteral("XXX"), datos);
  } else {
    for (std::size_t i = 0; i < r.empresas.size(); ++i) {
      ComprobacionEmpresa& e = r.empresas[i];
      if (!e.correcta) continue;
      const QString temporal = datos + QStringLiteral("temporalita%1/").arg(i + 1);
      // A database of that name the restore did not make stops its company.
      if (QFileInfo(temporal).exists() && !EsBaseTemporalPropia(temporal))
        r.problemas << TextoBaseTemporalAjena(temporal);
      e.espacio = EspacioParaEmpresa(e.catalogo, modo, datos, temporal, baseActual);
      if (!e.espacio.falla.isEmpty()) {
        r.problemas << QStringLiteral("No se pudo saber el espacio libre de '%1': %2").arg(datos, e.espacio.falla);
        r.libres = -1;
        break;
      }
      if (e.espacio.necesario - e.espacio.libre > r.necesarios - r.libres || r.libres < 0) {
        r.necesarios = e.espacio.necesario;
        r.libres = e.espacio.libre;
      }
      if (!e.espacio.Alcanza())
        r.problemas << QStringLiteral("No hay espacio suficiente en '%1' para restaurar %2: %3")
                           .arg(datos, e.volumen, TextoEspacio(e.espacio));
    }
    if (RestauracionEnCurso(datos))
      r.problemas << QStringLiteral("Hay una restauración en curso en 'XXX'").replace(QStringLiteral("XXX"), datos);
  }

  // Who runs the check: a restore writes the data directory (and, when its
  // record lacks connection settings, the product's folder).
  QString permisos;
  if (hayDatos) {
    if (const QString sin = SinPermisoDeEscritura(datos); !sin.isEmpty()) r.problemas << sin;
    else permisos = QStringLiteral("Permisos: el usuario '%1' puede escribir en la carpeta de datos").arg(NombreUsuario());
  }
  if (!opciones.carpetaProducto.isEmpty()) {
    if (const QString sin = SinPermisoDeEscritura(opciones.carpetaProducto); !sin.isEmpty())
      permisos += (permisos.isEmpty() ? QString() : QStringLiteral("; ")) + sin +
                  QStringLiteral(": una restauración no podrá guardar en el registro de Ondaro Rededed los datos de "
                                 "conexión que le falten");
    else if (!permisos.isEmpty())
      permisos += QStringLiteral(" y en la de Ondaro Rededed");
  }

  // The deeper check, for the companies whose set was read whole.
  QString aFondo;
  if (opciones.aFondo) {
    std::unique_ptr<CarpetaDeTrabajo> trabajo;
    std::unique_ptr<ServidorDeComprobacion> servidor;
    Referencia referencia;
    QString noSePuede;
    const QString myisamchk = ProgramaDelServidor({QStringLiteral("myisamchk")});
    QString dentroDe = opciones.carpetaTrabajo.isEmpty() ? QDir::tempPath() : opciones.carpetaTrabajo;
    const QString real = QFileInfo(dentroDe).canonicalFilePath();
    const QString datosReal = QFileInfo(datos).canonicalFilePath();
    std::int64_t necesario = 0;
    for (const ComprobacionEmpresa& e : r.empresas)
      if (e.correcta) {
        const TamanosRestauracion t = TamanosDeRestauracion(e.catalogo, modo, QString());
        // the set, and a repair of its largest table
        necesario = std::max(necesario, t.respaldo + t.mayorTabla);
      }
    necesario += 64ll * 1024 * 1024;   // the check's own server
    if (myisamchk.isEmpty()) {
      noSePuede = QStringLiteral("no se encontró myisamchk (paquete mariadb-server)");
    } else if (real.isEmpty()) {
      noSePuede = QStringLiteral("la carpeta de trabajo '%1' no existe").arg(dentroDe);
    } else if (!datosReal.isEmpty() && (real == datosReal || real.startsWith(datosReal + QLatin1Char('/')))) {
      noSePuede = QStringLiteral("la carpeta de trabajo '%1' está dentro de la carpeta de datos del servidor; "
                                 "indique otra")
                      .arg(dentroDe);
    } else {
      std::int64_t libre = -1;
      try {
        libre = Biblioteca::EspacioLibre(real);
      } catch (const Falla& f) {
        noSePuede = QStringLiteral("no se pudo saber el espacio libre de '%1': %2").arg(real, TextoError(f));
      }
      if (noSePuede.isEmpty() && libre < necesario)
        noSePuede = QStringLiteral("no hay espacio en '%1' para extraer el respaldo: se necesitan %2 y hay %3 libres")
                        .arg(real, TextoBytes(necesario), TextoBytes(libre));
    }
    if (noSePuede.isEmpty()) {
      trabajo = std::make_unique<CarpetaDeTrabajo>();
      noSePuede = trabajo->Crea(real);
    }
    if (noSePuede.isEmpty()) {
      referencia = LeeReferencia();
      servidor = std::make_unique<ServidorDeComprobacion>();
      QDir().mkpath(trabajo->Ruta() + QStringLiteral("/datos"));
      noSePuede = servidor->Arranca(trabajo->Ruta(), referencia.ajustes);
    }
    if (!noSePuede.isEmpty()) {
      r.problemas << QStringLiteral("No se pudo comprobar a fondo: ") + noSePuede;
    } else {
      AFondo a{modo, ruta, myisamchk, servidor.get(), &referencia, opciones.vista};
      for (std::size_t i = 0; i < r.empresas.size(); ++i) {
        ComprobacionEmpresa& e = r.empresas[i];
        if (!e.correcta) continue;
        CompruebaEmpresaAFondo(e, empresas[i], static_cast<int>(i + 1), a);
        if (!e.correcta)
          dice(e.volumen + QStringLiteral(" a fondo: no se puede restaurar: ") + e.problemas.join(QStringLiteral(" | ")));
        for (const QString& l : e.aFondo) dice(e.volumen + u' ' + l);
      }
      aFondo = QStringLiteral("A fondo: cada empresa se extrajo en una carpeta de trabajo dentro de '%1' (ya borrada) "
                              "y cada tabla se revisó con myisamchk "
                              "--check --read-only y con su definición; la que myisamchk halla dañada se reparó allí "
                              "como la repara la restauración")
                   .arg(real) +
               (referencia.cnn ? QStringLiteral("; se comparó con las definiciones de referencia de 'duruzerivorar'.")
                               : QStringLiteral("; no se comparó con la referencia: ") + referencia.porQueNo + u'.');
    }
    if (referencia.cnn) {
      try {
        referencia.cnn->Cierra();
      } catch (const Falla&) {
      }
    }
  }

  if (!permisos.isEmpty()) dice(permisos + u'.');
  dice(QStringLiteral("Se verificó: cada volumen leído hasta su último byte, los nombres y longitudes del catálogo, "
                      "la empresa actual, el espacio libre y los permisos.") +
       (opciones.aFondo ? QString()
                        : QStringLiteral(" No se verificó el contenido de las tablas (filas, índices, definiciones "
                                         "dañadas, longitudes intercambiadas en el catálogo): eso lo verifica la "
                                         "restauración, o antes --a-fondo.")));
  if (!aFondo.isEmpty()) dice(aFondo);

  QStringList malas;
  for (const ComprobacionEmpresa& e : r.empresas)
    if (!e.correcta) malas << e.volumen;
  QString veredicto;
  if (r.PuedeRestaurarse()) {
    veredicto = QStringLiteral("Se puede restaurar: %1 %2, %3; se necesitan %4 en 'XXX' y hay %5 libres.")
                    .arg(r.empresas.size())
                    .arg(r.empresas.size() == 1 ? QStringLiteral("empresa") : QStringLiteral("empresas"))
                    .arg(TextoBytes(std::accumulate(r.empresas.begin(), r.empresas.end(), std::int64_t{0},
                                                    [](std::int64_t s, const ComprobacionEmpresa& e) { return s + e.bytes; })),
                         TextoBytes(r.necesarios), TextoBytes(r.libres))
                    .replace(QStringLiteral("XXX"), datos);
  } else {
    QStringList porque;
    if (!malas.isEmpty()) porque << QStringLiteral("no se pueden restaurar ") + malas.join(QStringLiteral(", "));
    porque << r.problemas;
    veredicto = QStringLiteral("No se puede restaurar: ") + porque.join(QStringLiteral("; ")) + u'.';
  }
  dice(veredicto);
  return r;
}

}  // namespace restaura
