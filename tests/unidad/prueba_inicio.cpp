// Start-up: settings with defaults, the product's record, the whole sequence.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/InterfazGuion.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "startup/Principal.h"

using namespace restaura;
using restaura::pruebas::Graba;
using restaura::pruebas::Guion;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so an empty file and a
// missing one compare the same here.
QByteArray Contenido(const QString& ruta) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

// Keeps the current folder of the test process as it was.
struct CarpetaActual {
  // The folder is captured when the object is built and restored when it is destroyed; tests that
  // call Main create one first, because Main leaves the process in the folder it was given.
  QString antes = QDir::currentPath();
  ~CarpetaActual() { QDir::setCurrent(antes); }
};

// Section and key that LeeIniDefecto reads; the accented letter must match, byte for byte, the
// UTF-8 text of the expected files.
const QString kSec = "Configuración";
const QString kClave = "URL de los datos del sistema";

}  // namespace

// Each case starts in a new temporary folder. A missing file or an empty value gets the default
// written. A blank value gets the default added after the spaces ("   /var/lib/mysql"). A missing
// key is added below the keys already there. A real value is returned and the file is left as it
// was.
TEST(LeeIniDefecto, LasClavesQueFaltanSeEscribenConSuValorPorOmision) {
  struct Caso {
    const char* nombre;
    std::optional<QByteArray> inicial;   // nullopt: no file
    QString esperado;
    QByteArray final;
  };
  const Caso casos[] = {
      {"sin archivo", std::nullopt, "/var/lib/mysql",
       "[Configuración]\nURL de los datos del sistema=/var/lib/mysql\n"},
      {"clave vacía", "[Configuración]\nURL de los datos del sistema=\n", "/var/lib/mysql",
       "[Configuración]\nURL de los datos del sistema=/var/lib/mysql\n"},
      {"clave en blanco", "[Configuración]\nURL de los datos del sistema=   \n", "/var/lib/mysql",
       "[Configuración]\nURL de los datos del sistema=   /var/lib/mysql\n"},
      {"sección sin la clave", "[Configuración]\nRuta de Ondaro Rededed=/opt/x\n", "/var/lib/mysql",
       "[Configuración]\nRuta de Ondaro Rededed=/opt/x\nURL de los datos del sistema=/var/lib/mysql\n"},
      {"clave con valor", "[Configuración]\nURL de los datos del sistema=/srv/datos\n", "/srv/datos",
       "[Configuración]\nURL de los datos del sistema=/srv/datos\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Restaura.ini");
    // For the nullopt case no file is written, so LeeIniDefecto must create it.
    if (c.inicial) Graba(ini, *c.inicial);
    const varnel5::LibQTRM lib;
    EXPECT_EQ(LeeIniDefecto(kSec, kClave, "/var/lib/mysql", lib, ini), c.esperado);
    // Both sides are compared as UTF-8 bytes, so the accented section name must be written in that
    // encoding.
    EXPECT_EQ(Contenido(ini), QString::fromUtf8(c.final).toUtf8());
  }
  // Guion records the boxes the code raises, and none of these five cases raises one.
  EXPECT_TRUE(Guion().Cajas().empty());
}

// A folder named Restaura.ini makes every write fail. The two calls, with different keys, still
// return their defaults, and the size check shows that only the first failure is reported.
TEST(LeeIniDefecto, ArchivoQueNoSePuedeEscribirSeAvisaUnaVezYUsaElValorPorOmision) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  ASSERT_TRUE(QDir(dir.path()).mkdir("Restaura.ini"));   // cannot become a file
  const varnel5::LibQTRM lib;
  // Only one scripted answer is queued, matching the single box expected below.
  Guion().Responde(Boton::Aceptar, ini);
  EXPECT_EQ(LeeIniDefecto(kSec, kClave, "/var/lib/mysql", lib, ini), "/var/lib/mysql");
  EXPECT_EQ(LeeIniDefecto(kSec, "Ruta de Ondaro Rededed", "/opt/ondaropremium", lib, ini),
            "/opt/ondaropremium");
  ASSERT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
  EXPECT_EQ(Guion().Cajas()[0].icono, Icono::Error);
}

// Every open is programmed to fail with EACCES. The default is returned, the file keeps its
// hand-written comment line unchanged, and the one box says the file cannot be read and names its
// path.
TEST(LeeIniDefecto, ArchivoQueNoSePuedeLeerSeAvisaYNoSeSobrescribe) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  const QByteArray original = "; ajustes a mano\n[Configuración]\nRuta de Ondaro Rededed=/opt/x\n";
  Graba(ini, original);
  Guion().Responde(Boton::Aceptar, ini);
  // every open of the file fails, as it does for a file of another user
  for (int n = 1; n <= 4; ++n) Biblioteca::ProgramaFalla(Biblioteca::Operacion::Abrir, n, EACCES);
  const varnel5::LibQTRM lib;
  EXPECT_EQ(LeeIniDefecto(kSec, kClave, "/var/lib/mysql", lib, ini), "/var/lib/mysql");
  // Faults are cleared before Contenido opens the file, so an unused programmed failure cannot hit
  // that read.
  Biblioteca::QuitaFallas();
  EXPECT_EQ(Contenido(ini), original);
  ASSERT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
  EXPECT_TRUE(Guion().Cajas()[0].texto.contains("No se puede leer")) << Guion().Cajas()[0].texto.toStdString();
  EXPECT_TRUE(Guion().Cajas()[0].texto.contains(ini));
}

// With an empty default the call returns the empty string, and the key is still written with no
// value.
TEST(LeeIniDefecto, UnValorPorOmisionVacioNoHaceDarVueltas) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  const varnel5::LibQTRM lib;
  EXPECT_EQ(LeeIniDefecto(kSec, kClave, "", lib, ini), "");
  EXPECT_EQ(Contenido(ini), QString("[Configuración]\nURL de los datos del sistema=\n").toUtf8());
}

namespace {

// Builds one temporary folder holding a Restaura.ini whose product path points at its subfolder
// ondaropremium. Member order matters: ini, carpeta and registro are initialised from dir, and
// registro from carpeta, in declaration order.
struct Producto {
  QTemporaryDir dir;
  QString ini = dir.filePath("Restaura.ini");
  QString carpeta = dir.filePath("ondaropremium");
  QString registro = carpeta + "/Registro.ini";
  // With nullopt the product folder exists but has no Registro.ini.
  explicit Producto(const std::optional<QByteArray>& registroInicial) {
    QDir().mkpath(carpeta);
    Graba(ini, QString("[Configuración]\nRuta de Ondaro Rededed=" + carpeta + "\n").toUtf8());
    if (registroInicial) Graba(registro, *registroInicial);
  }
};

}  // namespace

TEST(CargaConfiguracion, CompletaElRegistroYCargaLosDatosDeConexion) {
  const varnel5::Utilerias u;
  // The scrambled text goes into the record as UTF-8, as the program would find it there.
  const QByteArray usuario = u.Encripta("admin").toUtf8();
  const QByteArray clave = u.Encripta("secreto ñ").toUtf8();
  struct Caso {
    const char* nombre;
    QByteArray registro;
    QString puerto, servidor, usuario, password;
    // what the record holds afterwards (scrambled settings are unscrambled)
    QString puertoGuardado, servidorGuardado, usuarioGuardado, passwordGuardado;
  };
  const Caso casos[] = {
      {"registro vacío", "[ODW]\n", "3306", "", "root", "", "3306", "", "root", ""},
      {"puerto 0 y servidor antiguo", "[ODW]\nMySQLPuerto=0\nservidor=caja1\n", "3306", "caja1",
       "root", "", "3306", "caja1", "root", ""},
      {"puerto sin número", "[ODW]\nMySQLPuerto=abc\nMySQLServer=  \n", "3306", "", "root", "",
       "3306", "", "root", ""},
      {"todo presente",
       "[ODW]\nMySQLPuerto=33061\nMySQLServer=10.0.0.5\nservidor=viejo\nMySQLUsuario=" + usuario +
           "\nMySQLPassword=" + clave + "\n",
       "33061", "10.0.0.5", "admin", "secreto ñ", "33061", "10.0.0.5", "admin", "secreto ñ"},
      {"usuario escrito a mano", "[ODW]\nMySQLUsuario=operador\n", "3306", "", "operador", "",
       "3306", "", "operador", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Producto p(c.registro);
    const varnel5::LibQTRM lib;
    varnel5::DelRegistro reg;
    BasesDD bases;
    // Preset so the check below shows CargaConfiguracion leaves the company alone.
    bases.cMiBase = "datos9";
    ASSERT_TRUE(CargaConfiguracion(lib, reg, bases, p.ini));
    EXPECT_EQ(bases.cPuerto, c.puerto);
    EXPECT_EQ(bases.cRuta, c.servidor);
    EXPECT_EQ(bases.cUsuario, c.usuario);
    EXPECT_EQ(bases.cPassword, c.password);
    EXPECT_EQ(bases.cMiBase, "datos9");

    EXPECT_EQ(lib.LeeIni("ODW", "MySQLPuerto", p.registro), c.puertoGuardado);
    EXPECT_EQ(lib.LeeIni("ODW", "MySQLServer", p.registro), c.servidorGuardado);
    // stored scrambled, never as plain text
    const QString usuarioGuardado = lib.LeeIni("ODW", "MySQLUsuario", p.registro);
    const QString passwordGuardado = lib.LeeIni("ODW", "MySQLPassword", p.registro);
    // Even an empty password ends up stored as a non-empty scrambled value.
    EXPECT_FALSE(passwordGuardado.isEmpty());
    EXPECT_EQ(u.DesEncripta(usuarioGuardado), c.usuarioGuardado);
    EXPECT_EQ(u.DesEncripta(passwordGuardado), c.passwordGuardado);
    // For the default user the record must not hold the plain word root.
    if (c.usuarioGuardado == "root") { EXPECT_NE(usuarioGuardado, "root"); }
  }
  EXPECT_TRUE(Guion().Cajas().empty());
}

// Runs once with each answer to the edit question. The load fails both times after a warning that
// names the settings file and the folder given. Only Si opens the settings file, recorded once in
// Guion().documentos.
TEST(CargaConfiguracion, SinRegistroDelProductoAvisaYOfreceEditar) {
  for (Boton respuesta : {Boton::No, Boton::Si}) {
    Guion().Reinicia();
    Producto p(std::nullopt);
    Guion().Responde(Boton::Aceptar, "debe indicarse");
    Guion().Responde(respuesta, "editar");
    const varnel5::LibQTRM lib;
    varnel5::DelRegistro reg;
    BasesDD bases;
    EXPECT_FALSE(CargaConfiguracion(lib, reg, bases, p.ini));
    ASSERT_EQ(Guion().Cajas().size(), 2u);
    const auto& aviso = Guion().Cajas()[0];
    // The box text uses carriage returns, not newlines, between its lines.
    const QString cr(QChar(13));
    EXPECT_EQ(aviso.texto, "En el archivo de configuración de este programa" + cr + cr + "(" + p.ini +
                               ")" + cr + cr + "debe indicarse la ruta correcta de Ondaro Rededed." +
                               cr + "Ruta indicada e incorrecta: " + cr + cr + p.carpeta);
    EXPECT_EQ(aviso.titulo, "Atención");
    EXPECT_EQ(aviso.icono, Icono::Error);
    EXPECT_EQ(aviso.botones, Botones::Aceptar);
    const auto& pregunta = Guion().Cajas()[1];
    EXPECT_EQ(pregunta.texto, "¿Desea editar el archivo de configuración?");
    EXPECT_EQ(pregunta.titulo, "Editar INI");
    EXPECT_EQ(pregunta.botones, Botones::SiNo);
    if (respuesta == Boton::Si) EXPECT_EQ(Guion().documentos, std::vector<QString>{p.ini});
    else EXPECT_TRUE(Guion().documentos.empty());
    // The server stays empty after the failed load.
    EXPECT_TRUE(bases.cRuta.isEmpty());
  }
}

// A link to /proc/version reads but refuses writes. The four settings fall back to their defaults,
// the load still succeeds, and only one box is raised.
TEST(CargaConfiguracion, RegistroQueNoSePuedeEscribirUsaLosValoresPorOmision) {
  // a record that reads but refuses every write, even to root
  if (!QFile::exists("/proc/version")) GTEST_SKIP() << "needs /proc";
  Producto p(std::nullopt);
  // QFile::link makes a symbolic link, so writes through p.registro reach /proc/version and are
  // refused.
  ASSERT_TRUE(QFile::link("/proc/version", p.registro));
  Guion().Responde(Boton::Aceptar, p.registro);
  const varnel5::LibQTRM lib;
  varnel5::DelRegistro reg;
  BasesDD bases;
  ASSERT_TRUE(CargaConfiguracion(lib, reg, bases, p.ini));
  ASSERT_EQ(Guion().Cajas().size(), 1u);   // one message for the four settings
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
  EXPECT_EQ(bases.cPuerto, "3306");
  EXPECT_EQ(bases.cRuta, "");
  EXPECT_EQ(bases.cUsuario, "root");
  EXPECT_EQ(bases.cPassword, "");
}

// In an empty folder Main writes both keys with their defaults and does not find the record under
// /opt/ondaropremium. It warns, receives No to the edit question, and returns false. The test is
// skipped when that folder exists, since the outcome would then depend on its contents.
TEST(Main, PrimeraEjecucionEscribeLosValoresPorOmisionYTerminaSinRegistro) {
  if (QFile::exists("/opt/ondaropremium")) GTEST_SKIP() << "the default product folder exists here";
  CarpetaActual cwd;
  QTemporaryDir dir;
  Guion().Responde(Boton::Aceptar, "/opt/ondaropremium");
  Guion().Responde(Boton::No, "editar");
  EXPECT_FALSE(Main(dir.path()));
  // The canonical path is compared because the current path comes back with links resolved.
  EXPECT_EQ(QDir::currentPath(), QDir(dir.path()).canonicalPath());
  EXPECT_EQ(Config().archivoIni, dir.path() + "/Restaura.ini");
  EXPECT_EQ(Contenido(dir.filePath("Restaura.ini")),
            QString("[Configuración]\nURL de los datos del sistema=/var/lib/mysql\n"
                    "Ruta de Ondaro Rededed=/opt/ondaropremium\n").toUtf8());
  // The data path gains a trailing slash.
  EXPECT_EQ(Config().rutaDatos, "/var/lib/mysql/");
  EXPECT_TRUE(Guion().documentos.empty());
}

// The data path ends with exactly one slash whether or not it was written with one. A product path
// with a trailing slash still works, and Ondaro.ini is found under either spelling. A missing
// Ultima empresa gives an empty company with no box.
TEST(Main, CargaLaConfiguracionYLaEmpresaActual) {
  CarpetaActual cwd;
  struct Caso {
    const char* nombre;
    QString datos, datosEsperados;
    QString sufijoProducto;           // the product path as written in Restaura.ini
    QString nombreOndaro;             // Ondaro.ini as the product spelled it
    QByteArray ondaro;
    QString empresa;
  };
  const Caso casos[] = {
      {"ruta de datos sin diagonal", "/srv/mysql", "/srv/mysql/", "", "Ondaro.ini",
       "[Particulares]\r\nUltima empresa=datos1\r\n", "datos1"},
      {"ruta de datos con diagonal y producto con diagonal", "/srv/mysql/", "/srv/mysql/", "/",
       "ONDARO.INI", "[Particulares]\r\nUltima empresa=datos\xF1\r\n", "datosñ"},
      {"sin empresa", "/srv/mysql", "/srv/mysql/", "", "Ondaro.ini", "[Particulares]\r\n", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    QTemporaryDir dir;
    const QString producto = dir.filePath("producto");
    QDir().mkpath(producto);
    Graba(producto + "/Registro.ini", "[ODW]\nMySQLServer=127.0.0.1\nMySQLPuerto=33061\n");
    Graba(producto + "/" + c.nombreOndaro, c.ondaro);
    Graba(dir.filePath("Restaura.ini"),
            QString("[Configuración]\nURL de los datos del sistema=" + c.datos +
                    "\nRuta de Ondaro Rededed=" + producto + c.sufijoProducto + "\n")
                .toUtf8());
    // The global is reset each case so a company left by the previous case cannot make this one
    // pass.
    Bases() = BasesDD{};
    ASSERT_TRUE(Main(dir.path()));
    EXPECT_EQ(Config().rutaDatos, c.datosEsperados);
    EXPECT_EQ(Bases().cMiBase, c.empresa);
    EXPECT_EQ(Bases().cRuta, "127.0.0.1");
    EXPECT_EQ(Bases().cPuerto, "33061");
    EXPECT_EQ(Bases().cUsuario, "root");
    // Main leaves both component objects created.
    EXPECT_TRUE(ObjetosComponentes().delRegistro && ObjetosComponentes().libQTRM);
  }
  EXPECT_TRUE(Guion().Cajas().empty());
}

// The product's Ondaro.ini there but unreadable (here a folder of that name):
// said, naming it, and the current company stays unknown.
TEST(Main, OndaroQueNoSePuedeLeerSeAvisa) {
  CarpetaActual cwd;
  QTemporaryDir dir;
  const QString producto = dir.filePath("producto");
  // mkpath makes Ondaro.ini a folder, so it exists but cannot be read as a file.
  QDir().mkpath(producto + "/Ondaro.ini");
  Graba(producto + "/Registro.ini", "[ODW]\nMySQLServer=127.0.0.1\nMySQLPuerto=33061\nMySQLUsuario=root\n"
                                    "MySQLPassword=@\n");
  Graba(dir.filePath("Restaura.ini"), QString("[Configuración]\nURL de los datos del sistema=/srv/mysql\n"
                                              "Ruta de Ondaro Rededed=" + producto + "\n").toUtf8());
  Guion().Responde(Boton::Aceptar, "Ondaro.ini");
  Bases() = BasesDD{};
  // Main still succeeds; only the current company is lost.
  ASSERT_TRUE(Main(dir.path()));
  EXPECT_EQ(Bases().cMiBase, "");
  ASSERT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
  EXPECT_TRUE(Guion().Cajas()[0].texto.contains(producto + "/Ondaro.ini")) << Guion().Cajas()[0].texto.toStdString();
}

// A settings file that is there but cannot be read stops the start-up: its
// defaults would point the restore at a data directory nobody chose. Every
// way of reading the settings stops there, the check's too.
TEST(Main, RestauraIniQueNoSePuedeLeerDetieneElInicio) {
  CarpetaActual cwd;
  // true goes through Main, false through LeeConfiguracion with its second argument false, as the
  // trace names say.
  for (const bool escribe : {true, false}) {
    SCOPED_TRACE(escribe ? "inicio" : "comprobación");
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("Restaura.ini"));
    Guion().Reinicia();
    Guion().Responde(Boton::Aceptar, "Restaura.ini");
    EXPECT_FALSE(escribe ? Main(dir.path()) : LeeConfiguracion(dir.path(), false));
    ASSERT_EQ(Guion().Cajas().size(), 1u) << Guion().Textos().join('\n').toStdString();
    EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
    // The message begins with a fixed phrase, then a carriage return and the full settings path in
    // parentheses.
    EXPECT_TRUE(Guion().Cajas()[0].texto.startsWith("No se puede usar el archivo de configuración\r(" + dir.path() +
                                                    "/Restaura.ini)"))
        << Guion().Cajas()[0].texto.toStdString();
    // The folder is left in place, not replaced by a written file.
    EXPECT_TRUE(QFileInfo(dir.filePath("Restaura.ini")).isDir());
  }
}

// The check reads the settings as the start-up does, and writes nothing:
// missing keys take their defaults in memory only.
TEST(LeeConfiguracion, SinEscribirUsaLosValoresPorOmisionYNoTocaLosArchivos) {
  CarpetaActual cwd;
  Producto p("[ODW]\r\nservidor=caja1\r\n");
  Graba(p.carpeta + "/Ondaro.ini", "[Particulares]\r\nUltima empresa=datos1\r\n");
  // Both files are kept as bytes so the checks below can prove nothing was written.
  const QByteArray ini = Contenido(p.ini), registro = Contenido(p.registro);
  Bases() = BasesDD{};
  QString sinEmpresa;
  // sinEmpresa stays empty here, where Ondaro.ini names datos1.
  ASSERT_TRUE(LeeConfiguracion(p.dir.path(), false, &sinEmpresa));
  EXPECT_EQ(Contenido(p.ini), ini);
  EXPECT_EQ(Contenido(p.registro), registro);
  EXPECT_EQ(Config().rutaDatos, "/var/lib/mysql/");
  EXPECT_EQ(Config().rutaProducto, p.carpeta);
  // The old key servidor supplies the server, and the record is still not rewritten.
  EXPECT_EQ(Bases().cRuta, "caja1");
  EXPECT_EQ(Bases().cPuerto, "3306");
  EXPECT_EQ(Bases().cUsuario, "root");
  EXPECT_EQ(Bases().cMiBase, "datos1");
  EXPECT_TRUE(sinEmpresa.isEmpty());
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join('\n').toStdString();
}
