// Settings files, scrambling and the product's settings record.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "startup/ArchivoIni.h"
#include "startup/Componentes.h"

using namespace restaura;

namespace {

void Escribe(const QString& ruta, const QByteArray& bytes) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

QByteArray Contenido(const QString& ruta) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

TEST(ArchivoIni, EscribeEnArchivoNuevoYLeeConAcentosYEspacios) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  const varnel5::LibQTRM lib;
  ASSERT_TRUE(lib.EscribeIni("Configuración", "URL de los datos del sistema", "/var/lib/mysql", ini));
  ASSERT_TRUE(lib.EscribeIni("Configuración", "Ruta de Ondaro Rededed", "/opt/año 2013", ini));
  ASSERT_TRUE(lib.EscribeIni("Particulares", "Ultima empresa", "datos1", ini));
  EXPECT_EQ(Contenido(ini),
            QString("[Configuración]\nURL de los datos del sistema=/var/lib/mysql\n"
                    "Ruta de Ondaro Rededed=/opt/año 2013\n\n[Particulares]\nUltima empresa=datos1\n")
                .toUtf8());
  EXPECT_EQ(lib.LeeIni("Configuración", "Ruta de Ondaro Rededed", ini), "/opt/año 2013");
  // sections and keys compare without regard to case
  EXPECT_EQ(lib.LeeIni("configuración", "ULTIMA EMPRESA", ini), "");
  EXPECT_EQ(lib.LeeIni("PARTICULARES", "ultima empresa", ini), "datos1");
  // a value written again replaces the old one instead of adding a second key
  ASSERT_TRUE(lib.EscribeIni("particulares", "ULTIMA EMPRESA", "datos2", ini));
  EXPECT_EQ(lib.LeeIni("Particulares", "Ultima empresa", ini), "datos2");
  EXPECT_EQ(Contenido(ini).count("datos2"), 1);
  EXPECT_FALSE(Contenido(ini).contains("datos1"));
}

TEST(ArchivoIni, EscribirConservaElRestoDelArchivo) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  // CR LF lines, a key before any section, comments, a line that is no key,
  // a repeated section and a comment at the very end
  Escribe(ini,
          "; ajustes de la restauración\r\n"
          "suelta=1\r\n"
          "[Configuración]\r\n"
          "  URL de los datos del sistema = /datos/viejos  \r\n"
          "esto no es una clave\r\n"
          "; comentario de la sección\r\n"
          "\r\n"
          "[Otra]\r\n"
          "x=\"entre comillas\"\r\n"
          "[Configuración]\r\n"
          "Repetida=segunda\r\n"
          "; fin\r\n");
  const varnel5::LibQTRM lib;
  EXPECT_EQ(lib.LeeIni("Configuración", "URL de los datos del sistema", ini), "/datos/viejos");
  EXPECT_EQ(lib.LeeIni("Otra", "x", ini), "entre comillas");
  EXPECT_EQ(lib.LeeIni("Configuración", "Repetida", ini), "segunda");
  EXPECT_EQ(lib.LeeIni("Configuración", "suelta", ini), "");
  EXPECT_EQ(lib.LeeIni("", "suelta", ini), "1");

  ASSERT_TRUE(lib.EscribeIni("Configuración", "URL de los datos del sistema", "/datos/nuevos", ini));
  ASSERT_TRUE(lib.EscribeIni("Configuración", "Ruta de Ondaro Rededed", "/opt/ondaro", ini));
  ASSERT_TRUE(lib.EscribeIni("Nueva", "clave", "valor", ini));
  EXPECT_EQ(Contenido(ini),
            QString("; ajustes de la restauración\r\n"
                    "suelta=1\r\n"
                    "[Configuración]\r\n"
                    "  URL de los datos del sistema = /datos/nuevos\r\n"
                    "esto no es una clave\r\n"
                    "; comentario de la sección\r\n"
                    "Ruta de Ondaro Rededed=/opt/ondaro\r\n"
                    "\r\n"
                    "[Otra]\r\n"
                    "x=\"entre comillas\"\r\n"
                    "[Configuración]\r\n"
                    "Repetida=segunda\r\n"
                    "; fin\r\n"
                    "\r\n"
                    "[Nueva]\r\n"
                    "clave=valor\r\n")
                .toUtf8());
}

TEST(ArchivoIni, LeeWindows1252YLoConserva) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Ondaro.ini");
  // "Configuración", "Año" and the euro sign in Windows-1252
  Escribe(ini, "[Configuraci\xF3n]\r\nRuta=C:\\Datos\\A\xF1o \x80\r\n[Particulares]\r\nUltima empresa=datos1\r\n");
  const varnel5::LibQTRM lib;
  EXPECT_EQ(lib.LeeIni("Configuración", "Ruta", ini), "C:\\Datos\\Año €");
  EXPECT_EQ(lib.LeeIni("Particulares", "Ultima empresa", ini), "datos1");

  // the file stays in its code page: only the key's line changes
  ASSERT_TRUE(lib.EscribeIni("Particulares", "Ultima empresa", "datos2 ñ", ini));
  EXPECT_EQ(Contenido(ini), "[Configuraci\xF3n]\r\nRuta=C:\\Datos\\A\xF1o \x80\r\n[Particulares]\r\n"
                            "Ultima empresa=datos2 \xF1\r\n");
  EXPECT_EQ(lib.LeeIni("Configuración", "Ruta", ini), "C:\\Datos\\Año €");
  EXPECT_EQ(lib.LeeIni("Particulares", "Ultima empresa", ini), "datos2 ñ");

  // a file with a UTF-8 mark reads the same
  Escribe(ini, "\xEF\xBB\xBF[ODW]\nMySQLServer=servidor\xC3\xB1\n");
  EXPECT_EQ(lib.LeeIni("ODW", "MySQLServer", ini), "servidorñ");
}

TEST(ArchivoIni, RechazaLoQueRomperiaLasLineas) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  Escribe(ini, "[A]\nk=v\n");
  const varnel5::LibQTRM lib;
  struct Caso { QString seccion, clave, valor; };
  const Caso casos[] = {
      {"A", "k", "v\n[B]\nintrusa=1"},   // a value must not add keys or sections
      {"A", "k", "v\rw"},
      {"A", "k=x", "v"},
      {"A", "", "v"},
      {"A", ";k", "v"},
      {"A]x", "k", "v"},
  };
  for (const auto& c : casos) {
    QString motivo;
    EXPECT_FALSE(lib.EscribeIni(c.seccion, c.clave, c.valor, ini, &motivo)) << c.clave.toStdString();
    EXPECT_FALSE(motivo.isEmpty());
  }
  EXPECT_EQ(Contenido(ini), "[A]\nk=v\n");
}

TEST(ArchivoIni, ArchivoQueNoSePuedeEscribir) {
  QTemporaryDir dir;
  // a folder where the file should be, and a file where a folder should be
  ASSERT_TRUE(QDir(dir.path()).mkdir("Restaura.ini"));
  Escribe(dir.filePath("archivo"), "x");
  const varnel5::LibQTRM lib;
  for (const QString& ini : {dir.filePath("Restaura.ini"), dir.filePath("archivo/Restaura.ini")}) {
    QString motivo;
    EXPECT_FALSE(lib.EscribeIni("A", "k", "v", ini, &motivo)) << ini.toStdString();
    EXPECT_FALSE(motivo.isEmpty());
    EXPECT_EQ(lib.LeeIni("A", "k", ini), "");
  }
  EXPECT_EQ(lib.LeeIni("A", "k", dir.filePath("no-existe.ini")), "");
}

TEST(Utilerias, EncriptaYDesEncriptaDevuelvenElTexto) {
  const varnel5::Utilerias u;
  const varnel5::LibQTRM lib;
  QTemporaryDir dir;
  const QString ini = dir.filePath("Registro.ini");
  const QString textos[] = {"", "root", "contraseña con espacios ", " a=b;c#d[e]", "\"'\\",
                            QString(300, u'x'), "ODW-Ondaro", "日本"};
  for (const QString& t : textos) {
    const QString e = u.Encripta(t);
    // fit to store in a settings file: one line, nothing to trim, never empty
    EXPECT_FALSE(e.isEmpty());
    EXPECT_EQ(e, e.trimmed());
    EXPECT_FALSE(e.contains(u'\n') || e.contains(u'\r'));
    if (!t.isEmpty()) { EXPECT_FALSE(e.contains(t)); }
    ASSERT_TRUE(lib.EscribeIni("ODW", "MySQLPassword", e, ini));
    EXPECT_EQ(u.DesEncripta(lib.LeeIni("ODW", "MySQLPassword", ini)), t) << t.toStdString();
  }
  EXPECT_NE(u.Encripta("root"), u.Encripta("toor"));
  // the stored form must not change: records written before (and the demo's
  // script) hold it
  EXPECT_EQ(u.Encripta("root"), "@3D2B3859");
  EXPECT_EQ(u.Encripta("rootrootroot12"), "@3D2B38593D010B1500002030661F");
  EXPECT_EQ(u.Encripta(""), "@");
  // values typed by hand into the record are plain text, also when they
  // merely look scrambled: odd, lower-case or non-hexadecimal digits, bytes
  // that unscramble to no UTF-8 text or to control characters
  for (const QString& t : {QString("operador"), QString("@zz"), QString("@ABC"), QString("@CAFE"),
                           QString("@cafe"), QString("@3d2b3859"), QString("@4F"), QString("@ 3D2B3859"),
                           QString("@3D2B3859@")})
    EXPECT_EQ(u.DesEncripta(t), t) << t.toStdString();
  // "@" is what the program stores for an empty password
  EXPECT_EQ(u.DesEncripta("@"), "");
}

TEST(DelRegistro, HallaElRegistroDelProductoYGuardaSusDatos) {
  QTemporaryDir dir;
  const QString producto = dir.filePath("OndaroPremium");
  ASSERT_TRUE(QDir().mkpath(producto));
  varnel5::DelRegistro reg;
  EXPECT_EQ(reg.BuscarRegistroODW(producto), "");
  EXPECT_EQ(reg.BuscarRegistroODW(""), "");
  EXPECT_EQ(reg.DatosODW("MySQLServer"), "");
  EXPECT_FALSE(reg.GuardaDatosODW("MySQLServer", "x"));

  // the record found whatever the case of its name, with or without final "/"
  Escribe(producto + "/REGISTRO.INI", "[odw]\nservidor=caja1\n");
  for (const QString& ruta : {producto, producto + "/", dir.filePath("ondaropremium")}) {
    EXPECT_EQ(reg.BuscarRegistroODW(ruta), producto + "/REGISTRO.INI") << ruta.toStdString();
    EXPECT_EQ(reg.DatosODW("servidor"), "caja1");
  }
  EXPECT_TRUE(reg.GuardaDatosODW("MySQLServer", "127.0.0.1"));
  EXPECT_EQ(reg.DatosODW("MySQLServer"), "127.0.0.1");
  EXPECT_EQ(Contenido(producto + "/REGISTRO.INI"), "[odw]\nservidor=caja1\nMySQLServer=127.0.0.1\n");
  // a folder named like the record is no record
  ASSERT_TRUE(QDir().mkpath(dir.filePath("otro/Registro.ini")));
  EXPECT_EQ(reg.BuscarRegistroODW(dir.filePath("otro")), "");
}

namespace {

struct EstadoArchivo {
  uid_t dueno;
  gid_t grupo;
  mode_t modo;
};

EstadoArchivo Estado(const QString& ruta) {
  struct stat st {};
  ::stat(QFile::encodeName(ruta).constData(), &st);
  return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

// A small file system of its own (tmpfs), unmounted at the end of the test.
class DiscoPequeno {
 public:
  DiscoPequeno() {
    montado_ = ::mount("tmpfs", Nativa(), "tmpfs", 0, "size=64k") == 0;
  }
  ~DiscoPequeno() {
    if (montado_) ::umount2(Nativa(), MNT_DETACH);
  }
  bool Montado() const { return montado_; }
  QString Ruta(const QString& nombre) const { return dir_.filePath(nombre); }
  // Fills the file system, then gives back `libres` bytes of it.
  void Llena(qint64 libres) {
    QFile relleno(Ruta("relleno"));
    ASSERT_TRUE(relleno.open(QIODevice::WriteOnly));
    const QByteArray bloque(4096, 'r');
    while (relleno.write(bloque) == bloque.size() && relleno.flush()) {
    }
    relleno.close();
    ASSERT_TRUE(relleno.resize(relleno.size() - relleno.size() % 4096 - libres));
  }
  bool SoloLectura() { return ::mount("tmpfs", Nativa(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }

 private:
  const char* Nativa() {
    nativa_ = QFile::encodeName(dir_.path());
    return nativa_.constData();
  }
  QTemporaryDir dir_;
  QByteArray nativa_;
  bool montado_ = false;
};

}  // namespace

// A write that cannot be completed leaves the file as it was, and says so.
TEST(ArchivoIni, DiscoLlenoOSoloLecturaDejanElArchivoComoEstaba) {
  // the product's record, long enough to need several blocks
  QByteArray registro = "[ODW]\r\nservidor=caja1\r\nMySQLServer=10.0.0.5\r\nMySQLPuerto=3306\r\n";
  for (int k = 0; registro.size() < 10000; ++k) registro += "; nota " + QByteArray::number(k) + "\r\n";
  struct Caso {
    const char* nombre;
    qint64 libres;      // bytes left free on the disk; -1: read-only
    const char* motivo;
  };
  const Caso casos[] = {
      {"disco lleno", 0, "Disco lleno"},
      {"sitio para una parte", 4096, "Disco lleno"},
      {"solo lectura", -1, "Permiso denegado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    DiscoPequeno disco;
    if (!disco.Montado()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const QString ini = disco.Ruta("Registro.ini");
    Escribe(ini, registro);
    if (c.libres >= 0) disco.Llena(c.libres);
    else ASSERT_TRUE(disco.SoloLectura());
    const QStringList antes = QDir(disco.Ruta("")).entryList(QDir::Files | QDir::Hidden);

    const varnel5::LibQTRM lib;
    QString motivo;
    EXPECT_FALSE(lib.EscribeIni("ODW", "MySQLUsuario", "@3D2B3859", ini, &motivo));
    EXPECT_TRUE(motivo.contains(c.motivo)) << motivo.toStdString();
    EXPECT_EQ(Contenido(ini).toStdString(), registro.toStdString());
    // no half-written copy left behind
    EXPECT_EQ(QDir(disco.Ruta("")).entryList(QDir::Files | QDir::Hidden), antes);
  }
}

// A file that is there but cannot be read is never taken as empty.
TEST(ArchivoIni, ArchivoQueNoSePuedeLeerNoSeSobrescribe) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  const QByteArray original = "; mis ajustes\n[Configuración]\nRuta de Ondaro Rededed=/opt/ondaro\n";
  struct Caso {
    const char* nombre;
    Biblioteca::Operacion op;
    int err;
  };
  const Caso casos[] = {
      {"sin permiso", Biblioteca::Operacion::Abrir, EACCES},
      {"error de lectura", Biblioteca::Operacion::Leer, EIO},
  };
  const varnel5::LibQTRM lib;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Escribe(ini, original);
    Biblioteca::ProgramaFalla(c.op, 1, c.err);
    QString motivo;
    EXPECT_FALSE(lib.EscribeIni("Configuración", "URL de los datos del sistema", "/var/lib/mysql", ini, &motivo));
    Biblioteca::QuitaFallas();
    EXPECT_TRUE(motivo.contains("No se puede leer")) << motivo.toStdString();
    EXPECT_TRUE(motivo.contains(ini)) << motivo.toStdString();
    EXPECT_EQ(Contenido(ini).toStdString(), original.toStdString());
  }
}

// Lines keep their bytes; the line written takes the file's own encoding:
// the product's record is Windows-1252, this program's file UTF-8.
TEST(ArchivoIni, CadaLineaConservaSuCodificacion) {
  struct Caso {
    const char* nombre;
    bool registro;       // the product's record (else Restaura.ini)
    QByteArray antes;
    QString seccion, clave, valor;
    QByteArray despues;
  };
  const QByteArray mezcla = "[Configuraci\xC3\xB3n]\n"
                            "URL de los datos del sistema=/srv/ca\xC3\xB1" "ada\n"
                            "Nota=a\xF1o\n";
  const Caso casos[] = {
      {"una línea en Windows-1252 entre líneas UTF-8", false, mezcla, "Configuración",
       "Ruta de Ondaro Rededed", "/opt/año",
       mezcla.left(mezcla.indexOf("Nota")) + "Nota=a\xF1o\nRuta de Ondaro Rededed=/opt/a\xC3\xB1o\n"},
      {"registro en Windows-1252", true, "[ODW]\r\nservidor=caja\xF1\r\n", "ODW", "MySQLServer", "cajañ",
       "[ODW]\r\nservidor=caja\xF1\r\nMySQLServer=caja\xF1\r\n"},
      {"registro en ASCII", true, "[ODW]\nservidor=x\n", "ODW", "MySQLServer", "peñasco",
       "[ODW]\nservidor=x\nMySQLServer=pe\xF1" "asco\n"},
      {"registro con la clave ya escrita", true, "[ODW]\r\nMySQLServer=viejo\r\nNota=a\xF1o\r\n", "ODW",
       "MySQLServer", "nuevoñ", "[ODW]\r\nMySQLServer=nuevo\xF1\r\nNota=a\xF1o\r\n"},
      {"Restaura.ini en ASCII", false, "[A]\nk=v\n", "A", "j", "año", "[A]\nk=v\nj=a\xC3\xB1o\n"},
      {"Restaura.ini con marca UTF-8", false, "\xEF\xBB\xBF[A]\nk=\xC3\xB1\n", "A", "k", "año",
       "\xEF\xBB\xBF[A]\nk=a\xC3\xB1o\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QTemporaryDir dir;
    const varnel5::LibQTRM lib;
    QString archivo;
    if (c.registro) {
      archivo = dir.filePath("Registro.ini");
      Escribe(archivo, c.antes);
      varnel5::DelRegistro reg;
      ASSERT_EQ(reg.BuscarRegistroODW(dir.path()), archivo);
      ASSERT_TRUE(reg.GuardaDatosODW(c.clave, c.valor));
      EXPECT_EQ(reg.DatosODW(c.clave), c.valor);
    } else {
      archivo = dir.filePath("Restaura.ini");
      Escribe(archivo, c.antes);
      ASSERT_TRUE(lib.EscribeIni(c.seccion, c.clave, c.valor, archivo));
      EXPECT_EQ(lib.LeeIni(c.seccion, c.clave, archivo), c.valor);
    }
    EXPECT_EQ(Contenido(archivo).toStdString(), c.despues.toStdString());
  }
  // every line of the mixed file reads as it was written
  QTemporaryDir dir;
  const QString ini = dir.filePath("Restaura.ini");
  Escribe(ini, mezcla);
  const varnel5::LibQTRM lib;
  EXPECT_EQ(lib.LeeIni("Configuración", "URL de los datos del sistema", ini), "/srv/cañada");
  EXPECT_EQ(lib.LeeIni("Configuración", "Nota", ini), "año");

  // a value the record's code page cannot hold is refused, not mangled
  const QString registro = dir.filePath("Registro.ini");
  Escribe(registro, "[ODW]\r\nservidor=caja\xF1\r\n");
  varnel5::DelRegistro reg;
  ASSERT_FALSE(reg.BuscarRegistroODW(dir.path()).isEmpty());
  QString motivo;
  EXPECT_FALSE(reg.GuardaDatosODW("MySQLServer", "caja 日本", &motivo));
  EXPECT_FALSE(motivo.isEmpty());
  EXPECT_EQ(Contenido(registro), "[ODW]\r\nservidor=caja\xF1\r\n");
}

// Only the key's line changes: line ends, the UTF-8 mark, the blanks around
// the value and a last line without its end stay as they are.
TEST(ArchivoIni, SoloCambiaLaLineaDeLaClave) {
  struct Caso {
    const char* nombre;
    QByteArray antes;
    QString clave, valor;
    QByteArray despues;
  };
  const Caso casos[] = {
      {"una línea CRLF en un archivo LF", "[A]\nk=1\r\nj=2\n", "j", "3", "[A]\nk=1\r\nj=3\n"},
      {"clave nueva en un archivo casi todo LF", "[A]\nk=1\r\nj=2\n; fin  \n", "n", "4",
       "[A]\nk=1\r\nj=2\n; fin  \nn=4\n"},
      {"clave nueva en un archivo CRLF", "[A]\r\nk=1\r\n", "j", "2", "[A]\r\nk=1\r\nj=2\r\n"},
      {"marca UTF-8", "\xEF\xBB\xBF[A]\r\nk=1\r\n", "k", "2", "\xEF\xBB\xBF[A]\r\nk=2\r\n"},
      {"espacios tras el igual", "[A]\n  k =  1  \n", "k", "2", "[A]\n  k =  2\n"},
      {"tabulador tras el igual", "[A]\nk=\t1\n", "k", "2", "[A]\nk=\t2\n"},
      {"última línea sin fin", "[A]\nk=1", "k", "2", "[A]\nk=2"},
      {"clave nueva tras una última línea sin fin", "[A]\nk=1", "j", "2", "[A]\nk=1\nj=2\n"},
      {"sección nueva tras una última línea sin fin", "[B]\r\nk=1", "j", "2", "[B]\r\nk=1\r\n\r\n[A]\r\nj=2\r\n"},
  };
  const varnel5::LibQTRM lib;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    QTemporaryDir dir;
    const QString ini = dir.filePath("Restaura.ini");
    Escribe(ini, c.antes);
    ASSERT_TRUE(lib.EscribeIni("A", c.clave, c.valor, ini));
    EXPECT_EQ(Contenido(ini).toStdString(), c.despues.toStdString());
    EXPECT_EQ(lib.LeeIni("A", c.clave, ini), c.valor);
  }
}

// A rewritten file keeps its owner, group and mode (the product's own user
// must still read its record after a run as root), and a link stays a link.
TEST(ArchivoIni, ReescrituraConservaDuenoModoYEnlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  QTemporaryDir dir;
  const QString registro = dir.filePath("Registro.ini");
  Escribe(registro, "[ODW]\nservidor=caja1\n");
  ASSERT_EQ(::chown(QFile::encodeName(registro).constData(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(registro).constData(), 0640), 0);
  varnel5::DelRegistro reg;
  ASSERT_FALSE(reg.BuscarRegistroODW(dir.path()).isEmpty());
  ASSERT_TRUE(reg.GuardaDatosODW("MySQLServer", "127.0.0.1"));
  EXPECT_EQ(Contenido(registro), "[ODW]\nservidor=caja1\nMySQLServer=127.0.0.1\n");
  const EstadoArchivo e = Estado(registro);
  EXPECT_EQ(e.dueno, 65534u);
  EXPECT_EQ(e.grupo, 65534u);
  EXPECT_EQ(e.modo, 0640u);

  // Restaura.ini as a link to a file elsewhere: the file is written, the
  // link stays
  ASSERT_TRUE(QDir(dir.path()).mkdir("real"));
  const QString real = dir.filePath("real/Restaura.ini");
  Escribe(real, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0604), 0);
  const QString enlace = dir.filePath("Restaura.ini");
  ASSERT_TRUE(QFile::link(real, enlace));
  const varnel5::LibQTRM lib;
  ASSERT_TRUE(lib.EscribeIni("A", "k", "2", enlace));
  EXPECT_TRUE(QFileInfo(enlace).isSymLink());
  EXPECT_EQ(Contenido(real), "[A]\nk=2\n");
  EXPECT_EQ(Estado(real).modo, 0604u);
}

namespace {

// The output of a program, or a null text when it could not run.
QString Salida(const QString& programa, const QStringList& argumentos, int* codigo = nullptr) {
  QProcess p;
  p.start(programa, argumentos);
  if (!p.waitForFinished(30000)) return {};
  if (codigo) *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

}  // namespace

// A rewrite keeps the file's access list (the product's own user reads its
// record through it) and every extended attribute, and the group gains
// nothing: the new file carries the list, not only a mode made from its mask.
TEST(ArchivoIni, ReescrituraConservaListaDeAccesoYAtributos) {
  if (QStandardPaths::findExecutable("setfacl").isEmpty()) GTEST_SKIP() << "falta setfacl (paquete acl)";
  QTemporaryDir dir;
  ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
  const QString registro = dir.filePath("Registro.ini");
  const QByteArray nativa = QFile::encodeName(registro);
  Escribe(registro, "[ODW]\r\nservidor=caja1\r\n");
  ASSERT_EQ(::chmod(nativa.constData(), 0600), 0);
  int codigo = -1;
  Salida("setfacl", {"-m", "u:4242:rw", registro}, &codigo);
  if (codigo != 0) GTEST_SKIP() << "el sistema de archivos no admite listas de acceso";
  if (::setxattr(nativa.constData(), "user.ondaro.caja", "caja 1", 6, 0) != 0)
    GTEST_SKIP() << "el sistema de archivos no admite atributos extendidos de usuario";
  const QString listaAntes = Salida("getfacl", {"--omit-header", registro});
  ASSERT_TRUE(listaAntes.contains("user:4242:rw-")) << listaAntes.toStdString();
  struct stat antes {};
  ::stat(nativa.constData(), &antes);

  varnel5::DelRegistro reg;
  ASSERT_FALSE(reg.BuscarRegistroODW(dir.path()).isEmpty());
  QString motivo;
  ASSERT_TRUE(reg.GuardaDatosODW("MySQLServer", "127.0.0.1", &motivo)) << motivo.toStdString();
  EXPECT_EQ(Contenido(registro), "[ODW]\r\nservidor=caja1\r\nMySQLServer=127.0.0.1\r\n");
  struct stat despues {};
  ::stat(nativa.constData(), &despues);
  EXPECT_NE(despues.st_ino, antes.st_ino);   // a new file, put in place by rename
  EXPECT_EQ(despues.st_mode & 07777, antes.st_mode & 07777);
  EXPECT_EQ(Salida("getfacl", {"--omit-header", registro}), listaAntes);   // group::--- among it
  char valor[16] = {};
  EXPECT_EQ(::getxattr(nativa.constData(), "user.ondaro.caja", valor, sizeof valor), 6);
  EXPECT_STREQ(valor, "caja 1");
  // the product's user still reads its record (only root can run as it)
  if (::geteuid() == 0) {
    Salida("setpriv", {"--reuid=4242", "--regid=4242", "--clear-groups", "cat", registro}, &codigo);
    EXPECT_EQ(codigo, 0);
  }

  // A file without a list, in a folder whose default list would give the
  // new copy one: it stays without.
  const QString ini = dir.filePath("Restaura.ini");
  Escribe(ini, "[A]\nk=1\n");
  ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
  Salida("setfacl", {"-d", "-m", "u:4243:rwx", dir.path()}, &codigo);
  ASSERT_EQ(codigo, 0);
  const varnel5::LibQTRM lib;
  ASSERT_TRUE(lib.EscribeIni("A", "k", "2", ini));
  EXPECT_EQ(Contenido(ini), "[A]\nk=2\n");
  EXPECT_FALSE(Salida("getfacl", {"--omit-header", ini}).contains("4243"));
  struct stat st {};
  ::stat(QFile::encodeName(ini).constData(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A file with a second name (hard link) is rewritten where it is, so both
// names keep showing one file; its old content waits in a copy beside it
// until the new one is synced. A copy that an unfinished write left stops
// every later write until someone has looked.
TEST(ArchivoIni, ArchivoConOtroNombreSeReescribeEnSuLugar) {
  QTemporaryDir dir;
  const QString registro = dir.filePath("Registro.ini");
  const QString otro = dir.filePath("copia-del-registro.ini");
  Escribe(registro, "[ODW]\r\nservidor=caja1\r\n");
  ASSERT_EQ(::link(QFile::encodeName(registro).constData(), QFile::encodeName(otro).constData()), 0);
  struct stat antes {};
  ::stat(QFile::encodeName(registro).constData(), &antes);

  const varnel5::LibQTRM lib;
  QString motivo;
  ASSERT_TRUE(lib.EscribeIni("ODW", "MySQLPuerto", "3306", registro, &motivo)) << motivo.toStdString();
  struct stat despues {};
  ::stat(QFile::encodeName(registro).constData(), &despues);
  EXPECT_EQ(despues.st_ino, antes.st_ino);
  EXPECT_EQ(despues.st_nlink, 2u);
  EXPECT_EQ(Contenido(otro), "[ODW]\r\nservidor=caja1\r\nMySQLPuerto=3306\r\n");
  QStringList archivos = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  archivos.sort();
  EXPECT_EQ(archivos, QStringList({"Registro.ini", "copia-del-registro.ini"}));

  // What an unfinished write in place leaves: the copy names itself.
  const QString copia = dir.filePath(".Registro.ini.anterior");
  Escribe(copia, "[ODW]\r\nservidor=caja1\r\n");
  const QByteArray ahora = Contenido(registro);
  EXPECT_FALSE(lib.EscribeIni("ODW", "MySQLServer", "10.0.0.5", registro, &motivo));
  EXPECT_TRUE(motivo.contains("Una escritura anterior de este archivo no terminó")) << motivo.toStdString();
  EXPECT_TRUE(motivo.contains(copia)) << motivo.toStdString();
  EXPECT_EQ(Contenido(registro), ahora);
  EXPECT_EQ(lib.LeeIni("ODW", "MySQLPuerto", registro), "3306");   // still read
  QFile::remove(copia);

  // A full disk: the copy of the old content cannot be made, and the file
  // stays as it was, with nothing left beside it (a small tmpfs; needs root).
  DiscoPequeno disco;
  if (!disco.Montado()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  QByteArray largo = "[ODW]\r\nservidor=caja1\r\n";
  for (int k = 0; largo.size() < 10000; ++k) largo += "; nota " + QByteArray::number(k) + "\r\n";
  const QString enDisco = disco.Ruta("Registro.ini");
  Escribe(enDisco, largo);
  ASSERT_EQ(::link(QFile::encodeName(enDisco).constData(), QFile::encodeName(disco.Ruta("otro.ini")).constData()), 0);
  disco.Llena(0);
  EXPECT_FALSE(lib.EscribeIni("ODW", "MySQLUsuario", "@3D2B3859", enDisco, &motivo));
  EXPECT_TRUE(motivo.contains("Disco lleno")) << motivo.toStdString();
  EXPECT_EQ(Contenido(enDisco), largo);
  EXPECT_FALSE(QFile::exists(disco.Ruta(".Registro.ini.anterior")));

  // Room for the copy, not for a longer content: the old content is put
  // back where it was, and the copy goes.
  QFile::remove(disco.Ruta("relleno"));
  QByteArray justo = "[ODW]\r\n";
  justo += QByteArray(8192 - 5 - justo.size() - 2, ';') + "\r\n";
  Escribe(enDisco, justo);
  disco.Llena(8192);
  EXPECT_FALSE(lib.EscribeIni("ODW", "MySQLUsuario", "@3D2B3859", enDisco, &motivo));
  EXPECT_TRUE(motivo.contains("Disco lleno")) << motivo.toStdString();
  EXPECT_EQ(Contenido(enDisco), justo);
  EXPECT_EQ(Contenido(disco.Ruta("otro.ini")), justo);
  EXPECT_FALSE(QFile::exists(disco.Ruta(".Registro.ini.anterior")));
}
