// Putting a restored temporary database in place of the current company, on
// the private server's data directory: the former files moved into the
// set-aside folder (never copied), the restored ones moved in, the look
// after writing, the temporary database gone with its reports kept, the
// general database's missing files, and the failures that must leave the
// current database exactly as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "apoyo/VistaPrueba.h"
#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "lib/libQTRM.h"
#include "restore/BaseTemporal.h"
#include "restore/ReemplazaBase.h"

using namespace restaura;
using restaura::pruebas::Graba;
using restaura::pruebas::Guion;
using restaura::pruebas::ServidorPruebas;
using restaura::pruebas::VistaPrueba;

namespace {

const QString kActual = QStringLiteral("pract");
const QString kTemporal = QStringLiteral("temporalita3");

// A folder's plain files: name -> bytes. The server's db.opt and the
// restore's mark are no part of a company.
using Contenido = std::map<QString, QByteArray>;

Contenido Archivos(const QString& carpeta) {
  Contenido m;
  for (const QFileInfo& i : QDir(carpeta).entryInfoList(QDir::Files)) {
    if (i.fileName() == "db.opt" || i.fileName() == MarcaDeBaseTemporal()) continue;
    QFile f(i.filePath());
    f.open(QIODevice::ReadOnly);
    m[i.fileName()] = f.readAll();
  }
  return m;
}

// The files themselves (name -> inode): a move keeps them, a copy does not.
std::map<QString, quint64> Inodos(const QString& carpeta) {
  std::map<QString, quint64> m;
  for (const QFileInfo& i : QDir(carpeta).entryInfoList(QDir::Files)) {
    if (i.fileName() == "db.opt" || i.fileName() == MarcaDeBaseTemporal()) continue;
    struct stat st {};
    ::lstat(QFile::encodeName(i.filePath()).constData(), &st);
    m[i.fileName()] = st.st_ino;
  }
  return m;
}

class Reemplaza : public ::testing::Test {
 protected:
  void SetUp() override {
    S().LlenaBases(kActual);
    S().CargaGeneral();
    S().Ejecuta("flush tables");
    for (const QString& b : {kActual, kTemporal, "dsh" + kActual}) QDir(Datos() + b).removeRecursively();
    // The product's tables are MyISAM files, whatever the server's default engine.
    S().Ejecuta("create database " + kActual + "; create database " + kTemporal);
    S().Ejecuta("create table clientes (Cliente VARCHAR(15), Nombre VARCHAR(60)) engine=MyISAM;"
                "insert into clientes values ('C1','de hoy');"
                "create table extra (n INT) engine=MyISAM; insert into extra values (1);",
                kActual);
    S().Ejecuta("create table clientes (Cliente VARCHAR(15), Nombre VARCHAR(60)) engine=MyISAM;"
                "insert into clientes values ('C1','del respaldo'),('C2','otro');",
                kTemporal);
    S().Ejecuta("flush tables");
    // As the extraction leaves it: the restore's own, with its reports.
    MarcaBaseTemporal(Datos() + kTemporal, Datos());
    QDir().mkdir(Datos() + kTemporal + "/reportes");
    Graba(Datos() + kTemporal + "/reportes/Ventas.RPT", "reporte");
    QString g;
    ConectaBdD(general, Bases().Conexion(), g);
    ASSERT_TRUE(general->Abierta());
    IniciaApartados();
    vista.PonBaseRestaurada("datos1");
  }
  void TearDown() override {
    Biblioteca::QuitaFallas();
    Guion().AlProcesar(nullptr);
    if (general && general->Abierta()) libQTRM().CierraBdD(general);
  }
  static ServidorPruebas& S() { return ServidorPruebas::Uno(); }
  static QString Datos() { return ServidorPruebas::Uno().Datos(); }
  QString Marca() const { return Datos() + "dsh" + kActual + "/.reemplazo-en-curso"; }

  bool Corre() { return ReemplazaBase(vista, general, kActual, kTemporal); }

  // The current database exactly as it was: same files (same inodes, same
  // bytes), read by the server, no mark left.
  void CompruebaComoEstaba(const Contenido& bytes, const std::map<QString, quint64>& inodos) {
    EXPECT_EQ(Archivos(Datos() + kActual), bytes);
    EXPECT_EQ(Inodos(Datos() + kActual), inodos);
    EXPECT_EQ(S().Valor("select Nombre from clientes", kActual), "de hoy");
    EXPECT_EQ(S().Valor("select count(*) from extra", kActual), "1");
    EXPECT_FALSE(QFile::exists(Marca()));
  }

  ConexionPtr general;
  VistaPrueba vista{Modo::ExceptuandoVentas, "/respaldos/", ServidorPruebas::Uno().Datos()};
};

TEST_F(Reemplaza, LaEmpresaRestauradaTomaElLugarDeLaActual) {
  const Contenido actual = Archivos(Datos() + kActual);
  const auto inodosActual = Inodos(Datos() + kActual);
  const Contenido temporal = Archivos(Datos() + kTemporal);
  const auto inodosTemporal = Inodos(Datos() + kTemporal);

  ASSERT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  EXPECT_TRUE(Guion().Cajas().empty());
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual), actual);
  // The check of the look after writing may note itself in an index header.
  Contenido puestos = Archivos(Datos() + kActual), restaurados = temporal;
  for (Contenido* c : {&puestos, &restaurados}) c->erase("clientes.MYI");
  EXPECT_EQ(puestos, restaurados);
  // Moved, not copied: the very same files.
  EXPECT_EQ(Inodos(Datos() + "dsh" + kActual), inodosActual);
  EXPECT_EQ(Inodos(Datos() + kActual), inodosTemporal);
  EXPECT_FALSE(QDir(Datos() + kTemporal).exists());
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual + "/reportes"), Contenido({{"Ventas.RPT", "reporte"}}));
  EXPECT_TRUE(vista.historia[Control::Label6].empty());
  EXPECT_EQ(S().Consulta("select * from clientes order by Cliente", kActual),
            QStringList({"C1\tdel respaldo", "C2\totro"}));
  EXPECT_EQ(S().Consulta("show tables", kActual), QStringList({"clientes"}));
  EXPECT_FALSE(QFile::exists(Marca()));
  EXPECT_EQ(QDir(Datos() + "dsh" + kActual).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot).filter(
                QRegularExpression("^\\.")),
            QStringList());
}

TEST_F(Reemplaza, CarpetaApartadaDeUnaCorridaAnterior) {
  QDir().mkdir(Datos() + "dsh" + kActual);
  Graba(Datos() + "dsh" + kActual + "/viejo.txt", "de antes");
  Graba(Datos() + "dsh" + kActual + "/clientes.frm", "de antes");
  const Contenido actual = Archivos(Datos() + kActual);
  ASSERT_TRUE(Corre());
  Contenido esperado = actual;
  esperado["viejo.txt"] = "de antes";
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual), esperado);
}

TEST_F(Reemplaza, UnaCorridaApartaLaBaseActualUnaSolaVez) {
  const Contenido deAntes = Archivos(Datos() + kActual);
  ASSERT_TRUE(Corre());
  // A second company of the same run replaces the same database.
  S().Ejecuta("create database " + kTemporal);
  S().Ejecuta("create table otra (n INT) engine=MyISAM", kTemporal);
  S().Ejecuta("flush tables");
  MarcaBaseTemporal(Datos() + kTemporal, Datos());
  ASSERT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual), deAntes);
  EXPECT_EQ(S().Consulta("show tables", kActual), QStringList({"otra"}));
  EXPECT_FALSE(QDir(Datos() + "dsh" + kActual + "/.empresa-previa").exists());

  // A new run sets aside what stands then.
  IniciaApartados();
  S().Ejecuta("create database " + kTemporal);
  MarcaBaseTemporal(Datos() + kTemporal, Datos());
  const Contenido entonces = Archivos(Datos() + kActual);
  ASSERT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  Contenido esperado = deAntes;
  for (const auto& [n, d] : entonces) esperado[n] = d;
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual), esperado);
}

// A file of the current database that cannot be set aside (here the second
// one, as an immutable file would refuse): the files already set aside come
// back, and no set-aside folder is left.
TEST_F(Reemplaza, ApartarQueFallaNoTocaLaBaseActual) {
  const Contenido actual = Archivos(Datos() + kActual);
  const auto inodos = Inodos(Datos() + kActual);
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Mover, 2, EPERM);
  Guion().Responde(Boton::Aceptar, "No se pudo apartar la base de datos 'pract'");
  Guion().Responde(Boton::Aceptar, "La base de datos 'pract' quedó como estaba.");
  EXPECT_FALSE(Corre());
  EXPECT_EQ(Guion().Cajas().back().titulo, "Error al copiar información");
  CompruebaComoEstaba(actual, inodos);
  EXPECT_FALSE(QDir(Datos() + "dsh" + kActual).exists());
  EXPECT_TRUE(QDir(Datos() + kTemporal).exists());
}

TEST_F(Reemplaza, ListadoQueFallaNoTocaLaBaseActual) {
  const Contenido actual = Archivos(Datos() + kActual);
  const auto inodos = Inodos(Datos() + kActual);
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Listar, 1, EACCES);
  Guion().Responde(Boton::Aceptar, "Error No. 70: ");
  EXPECT_FALSE(Corre());
  EXPECT_TRUE(Guion().Cajas().back().texto.contains("no se reemplazó y quedó como estaba"));
  CompruebaComoEstaba(actual, inodos);
}

// A restored file that cannot be moved into place (the second one): the
// restored files go back to the temporary folder, the former ones come back.
TEST_F(Reemplaza, MoverAlLugarActualQueFallaDejaLaBaseComoEstaba) {
  const Contenido antes = Archivos(Datos() + kActual);
  const auto inodos = Inodos(Datos() + kActual);
  const Contenido temporal = Archivos(Datos() + kTemporal);
  // Each current file is moved aside first; then the second restored one fails.
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Mover, static_cast<int>(antes.size()) + 2, EXDEV);
  Guion().Responde(Boton::Aceptar, "No se pudieron poner los archivos de la base de datos restaurada");
  Guion().Responde(Boton::Aceptar, "La base de datos 'pract' quedó como estaba.");
  EXPECT_FALSE(Corre());
  CompruebaComoEstaba(antes, inodos);
  EXPECT_EQ(Archivos(Datos() + kTemporal), temporal);
}

// The look after writing: a table of the company now in place that does
// not open, or holds other rows than were verified, undoes the replacement
// and is named with the reason.
TEST_F(Reemplaza, LaMiradaDespuesDeEscribirDeshaceElReemplazo) {
  struct Caso {
    const char* caso;
    std::function<void()> dana;  // on the restored company once in place
    QString motivo;
  };
  const Caso casos[] = {
      {"no-abre", [] { Graba(Datos() + kActual + "/clientes.frm", QByteArray(600, 'x')); }, "tabla 'clientes': "},
      {"otras-filas", [] { S().Ejecuta("insert into clientes values ('C3', 'de una caja')", kActual); },
       "tabla 'clientes': tiene 3 registros y la base de datos verificada tenía 2"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.caso);
    SetUp();
    const Contenido antes = Archivos(Datos() + kActual);
    const auto inodos = Inodos(Datos() + kActual);
    bool danada = false;
    Guion().AlProcesar([&] {
      // Once every restored file is in place, before the look.
      if (danada || !QFile::exists(Datos() + kActual + "/clientes.frm") ||
          QFile::exists(Datos() + kTemporal + "/clientes.frm") || !QFile::exists(Marca()))
        return;
      danada = true;
      k.dana();
    });
    Guion().Responde(Boton::Aceptar, k.motivo);
    Guion().Responde(Boton::Aceptar, "La base de datos 'pract' quedó como estaba.");
    EXPECT_FALSE(Corre());
    Guion().AlProcesar(nullptr);
    EXPECT_TRUE(danada);
    EXPECT_TRUE(Guion().Textos().join("\n").contains("ya en su lugar no se puede usar"));
    CompruebaComoEstaba(antes, inodos);
    EXPECT_FALSE(QDir(Datos() + "dsh" + kActual).exists());
    libQTRM().CierraBdD(general);
  }
}

// The program ended while the current database was being set aside, or
// once the restored files had taken its place (and then its temporary
// database was removed by hand): the next run finds the mark and puts the
// set-aside files back before anything else.
TEST_F(Reemplaza, ReemplazoInterrumpidoSeDeshaceEnLaCorridaSiguiente) {
  struct Caso {
    const char* caso;
    std::function<bool()> termina;
    bool sinTemporal;
  };
  const Caso casos[] = {
      // the table only the current database has is gone: it was set aside
      {"al-apartar", [&] { return !QFile::exists(Datos() + kActual + "/extra.frm") && QFile::exists(Marca()); }, false},
      {"ya-en-su-lugar",
       [&] { return QFile::exists(Marca()) && QDir(Datos() + kTemporal).entryList({"*.frm"}, QDir::Files).isEmpty(); },
       true},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.caso);
    SetUp();
    const Contenido antes = Archivos(Datos() + kActual);
    const auto inodos = Inodos(Datos() + kActual);
    Bases().cMiBase = kActual;
    bool terminado = false;
    try {
      Guion().AlProcesar([&] {
        if (k.termina()) throw FinAplicacion(9);
      });
      Corre();
    } catch (const FinAplicacion&) {
      terminado = true;
    }
    Guion().AlProcesar(nullptr);
    ASSERT_TRUE(terminado);
    ASSERT_NE(Archivos(Datos() + kActual), antes);
    if (k.sinTemporal) {
      ASSERT_TRUE(QDir(Datos() + kTemporal).removeRecursively());
    }

    Guion().Responde(Boton::Aceptar, "se repuso como estaba antes de ella");
    EXPECT_TRUE(RecuperaReemplazoInterrumpido(vista));
    CompruebaComoEstaba(antes, inodos);
    // The interrupted run's temporary database goes too.
    EXPECT_FALSE(QDir(Datos() + kTemporal).exists());
    EXPECT_FALSE(QDir(Datos() + "dsh" + kActual).exists());
    // Nothing left to undo.
    EXPECT_TRUE(RecuperaReemplazoInterrumpido(vista));
    libQTRM().CierraBdD(general);
  }
}

// A mark that this program did not write (or that lost its end): nothing is
// touched, and the message says where things are and what to do.
TEST_F(Reemplaza, MarcaIlegibleNoTocaNada) {
  Bases().cMiBase = kActual;
  QDir().mkdir(Datos() + "dsh" + kActual);
  Graba(Marca(), "clientes.frm\nclientes.MYD\n");
  const Contenido antes = Archivos(Datos() + kActual);
  Guion().Responde(Boton::Aceptar, "borre '" + Marca() + "'");
  EXPECT_FALSE(RecuperaReemplazoInterrumpido(vista));
  EXPECT_EQ(Archivos(Datos() + kActual), antes);
  EXPECT_TRUE(QFile::exists(Marca()));
}

TEST_F(Reemplaza, BaseGeneralRecuperaLosArchivosQueLeFaltan) {
  const QString g = "pruebaduruzerivorar";
  S().Ejecuta("flush tables");
  QDir(Datos() + g).removeRecursively();
  QDir(Datos() + "dsh" + g).removeRecursively();
  // The set-aside general database: a table the restored one lacks, and a
  // file it holds (in another case).
  S().Ejecuta("create database dsh" + g + "; create table dsh" + g + ".a (n int) engine=MyISAM; insert into dsh" + g +
              ".a values (1), (2), (3); flush tables;");
  Graba(Datos() + "dsh" + g + "/b.frm", "apartado");
  QDir().mkdir(Datos() + g);
  Graba(Datos() + g + "/B.FRM", "restaurado");
  vista.PonBaseRestaurada(g);

  ASSERT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  const Contenido enGeneral = Archivos(Datos() + g);
  EXPECT_EQ(enGeneral.at("B.FRM"), "restaurado");
  // (The look's check may note itself in the index header.)
  for (const char* n : {"a.frm", "a.MYD"})
    EXPECT_EQ(enGeneral.at(n), restaura::pruebas::Lee(Datos() + "dsh" + g + "/" + n)) << n;
  EXPECT_TRUE(enGeneral.count("a.MYI"));
  EXPECT_EQ(enGeneral.size(), 4u);
  EXPECT_EQ(S().Valor("select sum(n) from a", g), "6");
  EXPECT_EQ(vista.historia[Control::Label6], std::vector<QString>({"a.frm", "a.MYD", "a.MYI", "b.frm", "db.opt"}));
  const auto& b = vista.barra1.valores;
  ASSERT_GE(b.size(), 4u);
  EXPECT_EQ(b.front(), 0);
  EXPECT_EQ(b.back(), 100);
  // A set-aside table that cannot be used is not left in the general database.
  S().Ejecuta("flush tables");
  for (const QString& n : QDir(Datos() + g).entryList({"a.*"}, QDir::Files)) QFile::remove(Datos() + g + "/" + n);
  Graba(Datos() + "dsh" + g + "/a.frm", QByteArray(600, 'x'));
  S().Ejecuta("create database " + kTemporal);
  MarcaBaseTemporal(Datos() + kTemporal, Datos());
  IniciaApartados();
  Guion().Responde(Boton::Aceptar, "no se pueden usar y se quitaron:\rtabla 'a': ");
  EXPECT_FALSE(Corre());
  EXPECT_EQ(QDir(Datos() + g).entryList({"a.*"}, QDir::Files), QStringList());
  S().Ejecuta("flush tables");
  QDir(Datos() + g).removeRecursively();
  QDir(Datos() + "dsh" + g).removeRecursively();
}

// Folders the replacement creates take the data directory's owner (the
// server runs as its own user); the files it moves keep theirs.
TEST_F(Reemplaza, LasCarpetasCreadasTomanElDuenoDeLaCarpetaDeDatos) {
  if (::getuid() != 0) GTEST_SKIP() << "hace falta ser root para cambiar dueños";
  const QString datos = Datos();
  struct stat antes {};
  ASSERT_EQ(::stat(QFile::encodeName(datos).constData(), &antes), 0);
  ASSERT_EQ(::chown(QFile::encodeName(datos).constData(), 65534, 65534), 0);
  const bool hecho = Corre();
  ::chown(QFile::encodeName(datos).constData(), antes.st_uid, antes.st_gid);
  ASSERT_TRUE(hecho);
  for (const QString& carpeta : {datos + "dsh" + kActual, datos + "dsh" + kActual + "/reportes"}) {
    EXPECT_EQ(QFileInfo(carpeta).ownerId(), 65534u) << carpeta.toStdString();
    EXPECT_EQ(QFileInfo(carpeta).groupId(), 65534u) << carpeta.toStdString();
  }
  for (const QFileInfo& i : QDir(datos + "dsh" + kActual).entryInfoList(QDir::Files))
    EXPECT_EQ(i.ownerId(), ::getuid()) << i.filePath().toStdString();
}

TEST_F(Reemplaza, NombreQueSaleDeLaCarpetaNoSeUsa) {
  Guion().Responde(Boton::Aceptar, "no es válido");
  EXPECT_FALSE(ReemplazaBase(vista, general, "../fuera", kTemporal));
  EXPECT_EQ(S().Valor("select Nombre from clientes", kActual), "de hoy");
}

}  // namespace
