// Settings files, scrambling and the product's settings record.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
                    "  URL de los datos del sistema =/datos/nuevos\r\n"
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

TEST(ArchivoIni, LeeWindows1252YEscribeUtf8) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Ondaro.ini");
  // "Configuración", "Año" and the euro sign in Windows-1252
  Escribe(ini, "[Configuraci\xF3n]\r\nRuta=C:\\Datos\\A\xF1o \x80\r\n[Particulares]\r\nUltima empresa=datos1\r\n");
  const varnel5::LibQTRM lib;
  EXPECT_EQ(lib.LeeIni("Configuración", "Ruta", ini), "C:\\Datos\\Año €");
  EXPECT_EQ(lib.LeeIni("Particulares", "Ultima empresa", ini), "datos1");

  ASSERT_TRUE(lib.EscribeIni("Particulares", "Ultima empresa", "datos2", ini));
  const QByteArray escrito = Contenido(ini);
  EXPECT_EQ(escrito, QString("[Configuración]\r\nRuta=C:\\Datos\\Año €\r\n[Particulares]\r\n"
                             "Ultima empresa=datos2\r\n").toUtf8());
  EXPECT_EQ(lib.LeeIni("Configuración", "Ruta", ini), "C:\\Datos\\Año €");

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
  // values typed by hand into the record are plain text
  for (const QString& t : {QString("operador"), QString("@zz"), QString("@ABC")})
    EXPECT_EQ(u.DesEncripta(t), t);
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
