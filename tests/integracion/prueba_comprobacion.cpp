// The check of a set against the restore of the same set, on the real
// server: whatever the settings, the current company, the user running it,
// the space or the set itself, `--comprueba` says what the restore then
// does. What only a restore's verification sees (a damaged row header, a
// damaged definition, lengths swapped in the catalogue) the plain check says
// it did not look at, and the deeper check (`--a-fondo`) finds.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <functional>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/VistaPrueba.h"
#include "lib/BasesDD.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "restore/Comprueba.h"
#include "restore/Restaura.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// A user with no right to the data directory (the tests run as root).
constexpr int kUsuarioComun = 65534;

class Acuerdo : public EscenarioFalla {
 protected:
  void SetUp() override {
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    ajustes_ = Lee(Programa() + "Restaura.ini");
    ondaro_ = Lee(Raiz() + "/producto/Ondaro.ini");
    trabajo_ = Raiz() + "/trabajo";
    QDir().mkpath(trabajo_);
  }
  void TearDown() override {
    EscenarioFalla::TearDown();
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    for (const QString& c : {Viva(), QStringLiteral("dsh") + Viva(), QStringLiteral("temporalita1")})
      QDir(DirDatos() + c).removeRecursively();
  }

  // The live company afresh, a source company and its set (after `dana`,
  // which may change the files before they are packed), and the settings
  // as SetUp wrote them.
  void Prepara(const std::function<void(std::vector<ArchivoRespaldo>&)>& dana = {}) {
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    for (const QString& c : {QStringLiteral("dsh") + Viva(), QStringLiteral("temporalita1")})
      QDir(DirDatos() + c).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    CreaEmpresaConDatos(origen, 2);
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    sumasOrigen = SumasDeBase(origen);
    std::vector<ArchivoRespaldo> archivos;
    for (ArchivoRespaldo& a : ArchivosDeCarpeta(DirDatos() + origen))
      if (a.nombre != QStringLiteral("db.opt")) archivos.push_back(std::move(a));
    if (dana) dana(archivos);
    QDir(Respaldos()).removeRecursively();
    OpcionesRespaldo op;
    op.volumenes = {20000};
    set = EscribeRespaldo(Respaldos(), archivos, op);
    QFile::remove(Programa() + "Restaura.ini");
    QDir(Programa() + "Restaura.ini").removeRecursively();
    Graba(Programa() + "Restaura.ini", ajustes_);
    QDir(Raiz() + "/producto/Ondaro.ini").removeRecursively();
    QFile::remove(Raiz() + "/producto/Ondaro.ini");
    Graba(Raiz() + "/producto/Ondaro.ini", ondaro_);
  }

  // The console as `uid` (0: as the tests run) with TMPDIR at the check's
  // scratch base.
  Corrida Corre(const QStringList& argumentos, int uid = 0) {
    QProcess p;
    if (uid == 0) {
      p.setProgram(Programa() + "restaura-consola");
      p.setArguments(argumentos);
    } else {
      p.setProgram(QStringLiteral("setpriv"));
      p.setArguments(QStringList{QStringLiteral("--reuid=%1").arg(uid), QStringLiteral("--regid=%1").arg(uid),
                                 QStringLiteral("--clear-groups"), Programa() + "restaura-consola"} +
                     argumentos);
    }
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("TMPDIR"), trabajo_);
    p.setProcessEnvironment(entorno);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    p.closeWriteChannel();
    Corrida c;
    if (!p.waitForFinished(300000)) {
      ADD_FAILURE() << "restaura-consola no terminó";
      p.kill();
      p.waitForFinished();
    }
    c.texto = QString::fromLocal8Bit(p.readAll());
    c.salida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return c;
  }
  QStringList Argumentos(const QStringList& mas) const {
    return QStringList{QStringLiteral("--ruta"), Respaldos(), QStringLiteral("--respaldo"), set.catalogoGeneral} + mas;
  }
  Corrida Comprueba(int uid = 0, Modo modo = Modo::ExceptuandoVentas) {
    return Corre(Argumentos({QStringLiteral("--comprueba"), QStringLiteral("--modo"), Texto(modo)}), uid);
  }
  Corrida CompruebaAFondo(int uid = 0, Modo modo = Modo::ExceptuandoVentas) {
    return Corre(Argumentos({QStringLiteral("--comprueba"), QStringLiteral("--a-fondo"), QStringLiteral("--modo"), Texto(modo)}),
                 uid);
  }
  Corrida Restaura(int uid = 0, Modo modo = Modo::ExceptuandoVentas) {
    return Corre(Argumentos({QStringLiteral("--modo"), Texto(modo), QStringLiteral("--si")}), uid);
  }
  static QString Texto(Modo modo) { return modo == Modo::ExceptuandoVentas ? QStringLiteral("todo") : QStringLiteral("ventas"); }

  // What the deeper check leaves in its scratch base: nothing.
  QStringList RestosDeTrabajo() const {
    return QDir(trabajo_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // Folders and files a plain user must get through to reach the program,
  // the settings and the set (the test's folder is its creator's alone).
  void AbreAUsuarioComun() {
    for (const QString& c : {Raiz(), Programa(), Respaldos(), Raiz() + "/producto", trabajo_})
      QFile::setPermissions(c, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                   QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                   QFileDevice::ExeGroup);
    QFile::setPermissions(trabajo_, QFileDevice::Permissions(0x7777));
    ::chmod(QFile::encodeName(trabajo_).constData(), 01777);
  }

  // A line of the set's company catalog replaced.
  void CambiaCatalogo(const std::function<void(QList<QByteArray>&)>& cambia) {
    QList<QByteArray> lineas = Lee(set.carpeta + set.catalogo).split('\n');
    cambia(lineas);
    Graba(set.carpeta + set.catalogo, lineas.join('\n'));
  }
  static int LineaDe(const QList<QByteArray>& lineas, const char* archivo) {
    for (int i = 0; i < lineas.size(); ++i)
      if (lineas[i].startsWith(QByteArray("\"") + archivo + "\",")) return i;
    return -1;
  }

  QString trabajo_;
  QByteArray ajustes_, ondaro_;
};

// Bytes of a table's file in a set's file list.
QByteArray& ArchivoDe(std::vector<ArchivoRespaldo>& archivos, const QString& nombre) {
  for (ArchivoRespaldo& a : archivos)
    if (a.nombre.compare(nombre, Qt::CaseInsensitive) == 0) return a.datos;
  throw std::runtime_error("no está " + nombre.toStdString());
}

struct CasoAcuerdo {
  const char* nombre;
  std::function<void()> prepara;
  bool restaura;                 // what the restore does, and so what both checks must say
  const char* dice;              // part of the check's output that says why (empty: nothing asked)
  bool soloAFondo = false;       // only the deeper check can see it: the plain one passes and says it did not look
  int uid = 0;                   // the user running all three
  Modo modo = Modo::ExceptuandoVentas;
  bool antesDeConfirmar = false; // the restore says it too, before its confirmation
};

TEST_F(Acuerdo, LaComprobacionYLaRestauracionDicenLoMismo) {
  auto empresa = [this](const char* nombre) {
    return [this, nombre] { EscribeEmpresaActual(QString::fromUtf8(nombre)); };
  };
  auto danaSet = [this](std::function<void(std::vector<ArchivoRespaldo>&)> dana) {
    return [this, dana] { Prepara(dana); };
  };
  const QString producto = Raiz() + "/producto/";
  const std::vector<CasoAcuerdo> casos = {
      {"un respaldo correcto", {}, true, "Se puede restaurar: 1 empresa"},
      {"mysql", empresa("mysql"), false, "es una base de datos del propio servidor"},
      {"information_schema", empresa("information_schema"), false, "es una base de datos del propio servidor"},
      {"temporalita1", empresa("temporalita1"), false, "usa para sus propias bases de datos"},
      {"dshdatos1", empresa("dshdatos1"), false, "usa para sus propias bases de datos"},
      {"mi empresa", empresa("mi empresa"), false, "espacios, acentos"},
      {"año", empresa("año"), false, "espacios, acentos"},
      {"datos-1", empresa("datos-1"), false, "espacios, acentos"},
      {"duruzerivorar", empresa("duruzerivorar"), false, "es la base de datos general del producto"},
      {"el nombre en mayúsculas", empresa("FZVIVA"), true,
       "sus tablas reemplazarán a las de 'fzviva' (las de ahora quedarán en 'dshfzviva')"},
      {"Restaura.ini es una carpeta",
       [this] {
         QFile::remove(Programa() + "Restaura.ini");
         QDir().mkpath(Programa() + "Restaura.ini");
       },
       false, "No se puede usar el archivo de configuración"},
      {"Ondaro.ini es una carpeta",
       [producto] {
         QFile::remove(producto + "Ondaro.ini");
         QDir().mkpath(producto + "Ondaro.ini");
       },
       false, "/producto/Ondaro.ini"},
      {"un usuario sin permiso en la carpeta de datos", [this] { AbreAUsuarioComun(); }, false,
       "El usuario 'nobody' no puede escribir en", false, kUsuarioComun, Modo::ExceptuandoVentas, true},
      {"Restaura.ini ilegible para ese usuario",
       [this] {
         AbreAUsuarioComun();
         ::chmod(QFile::encodeName(Programa() + "Restaura.ini").constData(), 0);
       },
       false, "No se puede usar el archivo de configuración", false, kUsuarioComun, Modo::ExceptuandoVentas, true},
      {"Ondaro.ini ilegible para ese usuario",
       [this, producto] {
         AbreAUsuarioComun();
         ::chmod(QFile::encodeName(producto + "Ondaro.ini").constData(), 0);
       },
       false, "/producto/Ondaro.ini", false, kUsuarioComun},
      {"bytes de más: una entrada 100 bytes corta",
       [this] {
         CambiaCatalogo([](QList<QByteArray>& l) {
           const int i = LineaDe(l, "clientes.MYD");
           ASSERT_GE(i, 0);
           l[i] = "\"clientes.MYD\"," + QByteArray::number(l[i].split(',').value(1).trimmed().toLongLong() - 100) + "\r";
         });
       },
       false, "tiene 100 bytes más de los que suma el catálogo"},
      {"el índice dañado, que la restauración repara",
       danaSet([](std::vector<ArchivoRespaldo>& a) { ArchivoDe(a, "clientes.MYI").replace(1030, 4, "wwww"); }), true,
       "la restauración repara sin perder filas: clientes"},
      {"la cabecera de una fila dañada",
       danaSet([](std::vector<ArchivoRespaldo>& a) { ArchivoDe(a, "clientes.MYD")[0] = '\xff'; }), false,
       "tabla 'clientes': Wrong bytesec", true},
      {"en «todo», ventas del respaldo dañadas: se usan las actuales",
       danaSet([](std::vector<ArchivoRespaldo>& a) { ArchivoDe(a, "tickets.MYD")[0] = '\xff'; }), true,
       "Se puede restaurar: 1 empresa"},
      {"al acumular ventas, una tabla que no es de ventas dañada",
       danaSet([](std::vector<ArchivoRespaldo>& a) { ArchivoDe(a, "clientes.MYD")[0] = '\xff'; }), true,
       "Se puede restaurar: 1 empresa", false, 0, Modo::AcumuladaVentas},
      {"al acumular ventas, una venta dañada",
       danaSet([](std::vector<ArchivoRespaldo>& a) { ArchivoDe(a, "tickets.MYD")[0] = '\xff'; }), false,
       "tabla 'tickets': Wrong bytesec", true, 0, Modo::AcumuladaVentas},
      {"la definición dañada",
       danaSet([](std::vector<ArchivoRespaldo>& a) {
         ArchivoDe(a, "productos.frm").replace(64, 24, "esto no es una tabla....");
       }),
       false, "tabla 'productos': el servidor no puede abrirla: Incorrect information in file", true},
      {"longitudes intercambiadas en el catálogo",
       [this] {
         CambiaCatalogo([](QList<QByteArray>& l) {
           const int datos = LineaDe(l, "clientes.MYD"), indice = LineaDe(l, "clientes.MYI");
           ASSERT_TRUE(datos >= 0 && indice >= 0);
           const QByteArray largoDatos = l[datos].split(',').value(1);
           l[datos] = "\"clientes.MYD\"," + l[indice].split(',').value(1);
           l[indice] = "\"clientes.MYI\"," + largoDatos;
         });
       },
       false, "tabla 'clientes': ", true},
  };
  for (const CasoAcuerdo& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    if (caso.uid != 0 && ::geteuid() != 0) continue;   // only root can run a program as another user
    Prepara();
    if (caso.prepara) caso.prepara();
    if (HasFatalFailure()) return;
    FotoAntes();

    const Corrida simple = Comprueba(caso.uid, caso.modo);
    const Corrida aFondo = CompruebaAFondo(caso.uid, caso.modo);
    EXPECT_TRUE(ArchivosFuera().isEmpty()) << "la comprobación escribió: " << ArchivosFuera().join(", ").toStdString();
    EXPECT_TRUE(RestosDeTrabajo().isEmpty()) << RestosDeTrabajo().join(", ").toStdString();
    const Corrida restauracion = Restaura(caso.uid, caso.modo);

    const int esperada = caso.restaura ? 0 : 1;
    EXPECT_EQ(restauracion.salida, esperada) << Resumen(restauracion.texto);
    EXPECT_EQ(aFondo.salida, restauracion.salida) << Resumen(aFondo.texto) << "\n---\n" << Resumen(restauracion.texto);
    if (caso.soloAFondo) {
      EXPECT_EQ(simple.salida, 0) << Resumen(simple.texto);
      EXPECT_TRUE(simple.texto.contains("No se verificó el contenido de las tablas")) << Resumen(simple.texto);
    } else {
      EXPECT_EQ(simple.salida, restauracion.salida) << Resumen(simple.texto) << "\n---\n" << Resumen(restauracion.texto);
    }
    const QString dice = QString::fromUtf8(caso.dice);
    EXPECT_TRUE(aFondo.texto.contains(dice)) << Resumen(aFondo.texto);
    if (!caso.soloAFondo && !dice.contains("repara")) {
      EXPECT_TRUE(simple.texto.contains(dice)) << Resumen(simple.texto);
    }
    if (caso.antesDeConfirmar) {
      EXPECT_TRUE(restauracion.texto.contains(dice)) << Resumen(restauracion.texto);
      EXPECT_FALSE(restauracion.texto.contains("Confirme si desea restaurar")) << Resumen(restauracion.texto);
    }
    if (restauracion.salida == 0) {
      QString detalle;
      EXPECT_TRUE(ResultadoCorrecto(caso.modo, detalle)) << detalle.toStdString();
    } else {
      CompruebaFalla(restauracion.salida == 1, restauracion.texto, QString::fromUtf8(caso.nombre));
    }
  }
}

// The deeper check sets the set's tables against the reference: a table
// whose columns differ is one the restore rebuilds, a missing one it creates
// empty; neither stops it. Without the product's server it still checks
// every table, and says it could not compare.
TEST_F(Acuerdo, AFondoComparaConLaReferenciaCuandoHayServidor) {
  Prepara([&](std::vector<ArchivoRespaldo>& a) {
    srv.Ejecuta(QStringLiteral("ALTER TABLE clientes DROP COLUMN Correo; DROP TABLE configuracion; FLUSH TABLES;"), origen);
    a.clear();
    for (ArchivoRespaldo& f : ArchivosDeCarpeta(DirDatos() + origen))
      if (f.nombre != QStringLiteral("db.opt")) a.push_back(std::move(f));
  });
  FotoAntes();
  Corrida c = CompruebaAFondo();
  EXPECT_EQ(c.salida, 0) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains("se reconstruirán por ser distintas de la referencia: clientes (columnas)")) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains("faltan y se crearán vacías: configuracion")) << Resumen(c.texto);
  EXPECT_TRUE(ArchivosFuera().isEmpty()) << ArchivosFuera().join(", ").toStdString();
  EXPECT_TRUE(RestosDeTrabajo().isEmpty());
  EXPECT_TRUE(VivaIntacta());
  // The journal's block holds the same lines.
  const auto bloques = BloquesBitacora(Programa() + "Restaura.log");
  ASSERT_FALSE(bloques.empty());
  EXPECT_TRUE(AlgunaContiene(bloques.back(), "a fondo: ")) << bloques.back().join('\n').toStdString();

  // The product's record naming a port nobody listens on.
  Graba(Raiz() + "/producto/Registro.ini",
        Lee(Raiz() + "/producto/Registro.ini").replace(QByteArray::number(srv.Puerto()), "1"));
  c = CompruebaAFondo();
  EXPECT_EQ(c.salida, 0) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains("no se compararon con la referencia: no hay conexión con el servidor")) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains("tablas revisadas con myisamchk")) << Resumen(c.texto);
}

// The scratch folder is the check's own: never inside the data directory,
// never without room for the set; when it cannot be had, the check says so
// and fails, having written nothing.
TEST_F(Acuerdo, AFondoSinCarpetaDeTrabajoAdecuada) {
  Prepara();
  FotoAntes();
  const QString dentro = DirDatos() + "fztrabajo";
  QDir().mkpath(dentro);
  const QString antes = trabajo_;
  trabajo_ = dentro;
  Corrida c = CompruebaAFondo();
  trabajo_ = antes;
  QDir(dentro).removeRecursively();
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains("No se pudo comprobar a fondo: la carpeta de trabajo '" + dentro +
                               "' está dentro de la carpeta de datos del servidor"))
      << Resumen(c.texto);

  // A small file system for the scratch (needs root).
  if (::mount("tmpfs", QFile::encodeName(trabajo_).constData(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "no se pudo montar un tmpfs (hace falta root)";
  c = CompruebaAFondo();
  const QStringList restos = RestosDeTrabajo();
  ::umount2(QFile::encodeName(trabajo_).constData(), MNT_DETACH);
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains("No se pudo comprobar a fondo: no hay espacio en '" + trabajo_ + "' para extraer el respaldo"))
      << Resumen(c.texto);
  EXPECT_TRUE(restos.isEmpty()) << restos.join(", ").toStdString();
  EXPECT_TRUE(ArchivosFuera().isEmpty()) << ArchivosFuera().join(", ").toStdString();
}

// A run killed after its extraction left its whole temporary database. The restore empties it before it writes, so both the
// check and the restore count it as free: with room only thanks to it, both
// go ahead (the restore to its end); with less, both refuse, with the same
// figures. Free space is the file layer's (the restore and the check in this
// process); the server and everything else are real.
TEST_F(Acuerdo, ElEspacioTrasUnaCorridaFallida) {
  Prepara([](std::vector<ArchivoRespaldo>& a) { ArchivoDe(a, "productos.frm").replace(64, 24, "esto no es una tabla...."); });
  Corrida c = Restaura();
  ASSERT_EQ(c.salida, 1) << Resumen(c.texto);
  const QString temporal = DirDatos() + "temporalita1/";
  // A failed restore of everything but the sales leaves nothing behind; a
  // run killed after its extraction leaves its whole temporary database, as
  // the restore's own extraction of the same set does here.
  EXPECT_FALSE(QFileInfo::exists(temporal)) << "a failed run left its temporary database";
  {
    VistaPrueba extraccion(Modo::ExceptuandoVentas, Respaldos(), DirDatos());
    const QString base = set.catalogo.left(set.catalogo.size() - 4);
    ASSERT_TRUE(ExtraeEmpresa(extraccion, Respaldos(), base, temporal, DirDatos()));
  }
  const std::int64_t dejado = TamanoCarpeta(temporal);
  ASSERT_GT(dejado, 20000) << "the failed run left no temporary database";
  OpcionesRespaldo op;
  op.volumenes = {20000};
  EmpacaBase(origen, op);   // the same company, undamaged

  const std::vector<EntradaCatalogo> catalogo = LeeCatalogo(Respaldos() + set.catalogo);
  srv.LlenaBases(Viva());
  const std::int64_t necesario =
      EspacioParaEmpresa(catalogo, Modo::ExceptuandoVentas, DirDatos(), temporal, Viva()).necesario;
  struct Caso {
    const char* nombre;
    std::int64_t fijo;   // what the file system says is free
    bool alcanza;
  };
  const Caso casos[] = {{"ni con la base temporal", necesario - dejado - 1, false},
                        {"gracias a la base temporal", necesario - dejado / 2, true}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    FotoAntes();
    Biblioteca::FijaEspacioLibre(caso.fijo);
    QStringList lineas;
    const Comprobacion comprobacion = CompruebaRespaldo(
        Respaldos(), set.catalogoGeneral, Modo::ExceptuandoVentas, DirDatos(), [&](const QString& l) { lineas << l; });
    Guion().Reinicia();
    Guion().RespondeCon(ConfirmaYRinde);
    const FinProceder fin = Engine();
    Biblioteca::QuitaFallas();
    const QString textos = Guion().Textos().join('\n');
    EXPECT_EQ(comprobacion.PuedeRestaurarse(), caso.alcanza) << lineas.join('\n').toStdString();
    EXPECT_EQ(fin == FinProceder::Completa, caso.alcanza) << textos.toStdString();
    EXPECT_EQ(comprobacion.libres, caso.fijo + dejado);
    if (caso.alcanza) {
      CompruebaExito(0, Modo::ExceptuandoVentas, textos, false);
    } else {
      const QString figura = TextoEspacio({comprobacion.necesarios, comprobacion.libres, {}});
      EXPECT_TRUE(lineas.last().contains(figura)) << lineas.last().toStdString();
      EXPECT_TRUE(textos.contains(figura)) << textos.toStdString();
      EXPECT_EQ(TamanoCarpeta(temporal), dejado);
      CompruebaFalla(fin == FinProceder::Incompleta, textos, QString::fromUtf8(caso.nombre));
    }
  }
}

}  // namespace
