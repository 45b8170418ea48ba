// Putting a restored temporary database in place of the current company, on
// the private server's data directory: the set-aside copy, the new current
// folder, the temporary database gone with its reports kept, the general
// database's missing files, and the failures that must not lose the current
// files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "apoyo/VistaPrueba.h"
#include "db/TempDeODBC.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "lib/libQTRM.h"
#include "restore/ReemplazaBase.h"
#include "lib/BasesDD.h"

using namespace restaura;
using restaura::pruebas::Graba;
using restaura::pruebas::Guion;
using restaura::pruebas::ServidorPruebas;
using restaura::pruebas::VistaPrueba;

namespace {

const QString kActual = QStringLiteral("pract");
const QString kTemporal = QStringLiteral("temporalita3");

using Contenido = std::map<QString, QByteArray>;

Contenido Archivos(const QString& carpeta) {
  Contenido m;
  for (const QFileInfo& i : QDir(carpeta).entryInfoList(QDir::Files)) {
    QFile f(i.filePath());
    f.open(QIODevice::ReadOnly);
    m[i.fileName()] = f.readAll();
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
    S().Ejecuta("create database " + kActual + "; create database " + kTemporal);
    S().Ejecuta("create table clientes (Cliente VARCHAR(15), Nombre VARCHAR(60));"
                "insert into clientes values ('C1','de hoy');"
                "create table extra (n INT); insert into extra values (1);",
                kActual);
    S().Ejecuta("create table clientes (Cliente VARCHAR(15), Nombre VARCHAR(60));"
                "insert into clientes values ('C1','del respaldo'),('C2','otro');",
                kTemporal);
    S().Ejecuta("flush tables");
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
    if (general && general->Abierta()) libQTRM().CierraBdD(general);
  }
  static ServidorPruebas& S() { return ServidorPruebas::Uno(); }
  static QString Datos() { return ServidorPruebas::Uno().Datos(); }

  bool Corre() { return ReemplazaBase(vista, general, kActual, kTemporal); }

  ConexionPtr general;
  VistaPrueba vista{Modo::ExceptuandoVentas, "/respaldos/", ServidorPruebas::Uno().Datos()};
};

TEST_F(Reemplaza, LaEmpresaRestauradaTomaElLugarDeLaActual) {
  const Contenido actual = Archivos(Datos() + kActual);
  const Contenido temporal = Archivos(Datos() + kTemporal);

  ASSERT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  EXPECT_TRUE(Guion().Cajas().empty());
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual), actual);
  EXPECT_EQ(Archivos(Datos() + kActual), temporal);
  EXPECT_FALSE(QDir(Datos() + kTemporal).exists());
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual + "/reportes"), Contenido({{"Ventas.RPT", "reporte"}}));
  EXPECT_TRUE(vista.historia[Control::Label6].empty());
  EXPECT_EQ(S().Consulta("select * from clientes order by Cliente", kActual),
            QStringList({"C1\tdel respaldo", "C2\totro"}));
  EXPECT_EQ(S().Consulta("show tables", kActual), QStringList({"clientes"}));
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
  S().Ejecuta("create table otra (n INT)", kTemporal);
  S().Ejecuta("flush tables");
  ASSERT_TRUE(Corre());
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual), deAntes);
  EXPECT_EQ(S().Consulta("show tables", kActual), QStringList({"otra"}));

  // A new run sets aside what stands then.
  IniciaApartados();
  S().Ejecuta("create database " + kTemporal);
  const Contenido entonces = Archivos(Datos() + kActual);
  ASSERT_TRUE(Corre());
  Contenido esperado = deAntes;
  for (const auto& [n, d] : entonces) esperado[n] = d;
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual), esperado);
}

TEST_F(Reemplaza, CopiaApartadaIncompletaNoBorraLaBaseActual) {
  const Contenido actual = Archivos(Datos() + kActual);
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Leer, 2, EIO);
  Guion().Responde(Boton::Aceptar, "Error al copiar: No. 57");
  Guion().Responde(Boton::Aceptar, "no quedó completa; la base de datos no se reemplazó.");
  EXPECT_FALSE(Corre());
  EXPECT_EQ(Guion().Cajas().back().titulo, "Error al copiar información");
  EXPECT_EQ(Archivos(Datos() + kActual), actual);
  EXPECT_EQ(S().Valor("select Nombre from clientes", kActual), "de hoy");
  EXPECT_TRUE(QDir(Datos() + kTemporal).exists());
}

TEST_F(Reemplaza, ListadoQueFallaNoBorraLaBaseActual) {
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Listar, 1, EACCES);
  Guion().Responde(Boton::Aceptar, "Error No. 70: ");
  Guion().Responde(Boton::Aceptar, "no quedó completa");
  EXPECT_FALSE(Corre());
  EXPECT_EQ(S().Valor("select Nombre from clientes", kActual), "de hoy");
}

TEST_F(Reemplaza, CopiaAlLugarActualIncompletaDejaLaBaseComoEstaba) {
  // The set-aside copy opens two files for each of the current database's
  // files, then the mark of the replacement is written; the copy of the
  // restored files meets the fault.
  const Contenido antes = Archivos(Datos() + kActual);
  const size_t enActual = antes.size();
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Abrir, static_cast<int>(2 * enActual) + 2, EACCES);
  Guion().Responde(Boton::Aceptar, "Error al copiar: No. 70");
  Guion().Responde(Boton::Aceptar, "No se copiaron todos los archivos de la base de datos restaurada");
  Guion().Responde(Boton::Aceptar, "La base de datos 'pract' quedó como estaba.\rLos archivos anteriores de la base "
                                   "de datos 'pract' están en '" + Datos() + "dshpract'.");
  EXPECT_FALSE(Corre());
  EXPECT_TRUE(QDir(Datos() + kTemporal).exists());
  EXPECT_EQ(Archivos(Datos() + "dsh" + kActual).size(), enActual);
  // The current database is back as it was, and the server reads it.
  EXPECT_EQ(Archivos(Datos() + kActual), antes);
  EXPECT_FALSE(QFile::exists(Datos() + "dsh" + kActual + "/.reemplazo-en-curso"));
}

// The program ended while the restored files were taking the current
// database's place: the next run finds the mark and puts the set-aside files
// back before anything else.
TEST_F(Reemplaza, ReemplazoInterrumpidoSeDeshaceEnLaCorridaSiguiente) {
  const Contenido antes = Archivos(Datos() + kActual);
  Bases().cMiBase = kActual;
  bool terminado = false;
  try {
    Guion().AlProcesar([&] {
      // the table only the current database has is gone: it was dropped
      if (!QFile::exists(Datos() + kActual + "/extra.frm") &&
          QFile::exists(Datos() + "dsh" + kActual + "/.reemplazo-en-curso"))
        throw FinAplicacion(9);
    });
    // Copia yields before every piece: the first yield after the drop ends it.
    Corre();
  } catch (const FinAplicacion&) {
    terminado = true;
  }
  Guion().AlProcesar(nullptr);
  ASSERT_TRUE(terminado);
  ASSERT_NE(Archivos(Datos() + kActual), antes);

  Guion().Responde(Boton::Aceptar, "se repuso como estaba antes de ella");
  EXPECT_TRUE(RecuperaReemplazoInterrumpido(vista));
  EXPECT_EQ(Archivos(Datos() + kActual), antes);
  EXPECT_FALSE(QFile::exists(Datos() + "dsh" + kActual + "/.reemplazo-en-curso"));
  // Nothing left to undo.
  EXPECT_TRUE(RecuperaReemplazoInterrumpido(vista));
}

TEST_F(Reemplaza, BaseGeneralRecuperaLosArchivosQueLeFaltan) {
  const QString g = "pruebaduruzerivorar";
  QDir(Datos() + g).removeRecursively();
  QDir(Datos() + "dsh" + g).removeRecursively();
  QDir().mkdir(Datos() + g);
  QDir().mkdir(Datos() + "dsh" + g);
  Graba(Datos() + "dsh" + g + "/a.frm", QByteArray(40000, 'a'));
  Graba(Datos() + "dsh" + g + "/b.frm", "apartado");
  Graba(Datos() + g + "/B.FRM", "restaurado");
  vista.PonBaseRestaurada(g);

  ASSERT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  EXPECT_EQ(Archivos(Datos() + g), Contenido({{"B.FRM", "restaurado"}, {"a.frm", QByteArray(40000, 'a')}}));
  EXPECT_EQ(vista.historia[Control::Label6], std::vector<QString>({"a.frm", "b.frm"}));
  const auto& b = vista.barra1.valores;
  ASSERT_GE(b.size(), 4u);
  EXPECT_EQ(b.front(), 0);
  EXPECT_EQ(b.back(), 100);
  EXPECT_TRUE(std::find_if(b.begin(), b.end(), [](int v) { return v > 0 && v < 100; }) != b.end());
  QDir(Datos() + g).removeRecursively();
  QDir(Datos() + "dsh" + g).removeRecursively();
}

TEST_F(Reemplaza, LoCopiadoTomaElDuenoDeLaCarpetaDeDatos) {
  if (::getuid() != 0) GTEST_SKIP() << "hace falta ser root para cambiar dueños";
  // The server runs as root here: it reads the data directory whoever owns it.
  const QString datos = Datos();
  struct stat antes {};
  ASSERT_EQ(::stat(QFile::encodeName(datos).constData(), &antes), 0);
  ASSERT_EQ(::chown(QFile::encodeName(datos).constData(), 65534, 65534), 0);
  const bool hecho = Corre();
  ::chown(QFile::encodeName(datos).constData(), antes.st_uid, antes.st_gid);
  ASSERT_TRUE(hecho);
  for (const QString& carpeta : {datos + "dsh" + kActual, datos + kActual, datos + "dsh" + kActual + "/reportes"}) {
    for (const QFileInfo& i : QDir(carpeta).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
      EXPECT_EQ(i.ownerId(), 65534u) << i.filePath().toStdString();
      EXPECT_EQ(i.groupId(), 65534u) << i.filePath().toStdString();
    }
  }
  EXPECT_EQ(QFileInfo(datos + "dsh" + kActual).ownerId(), 65534u);
}

TEST_F(Reemplaza, NombreQueSaleDeLaCarpetaNoSeUsa) {
  Guion().Responde(Boton::Aceptar, "no es válido");
  EXPECT_FALSE(ReemplazaBase(vista, general, "../fuera", kTemporal));
  EXPECT_EQ(S().Valor("select Nombre from clientes", kActual), "de hoy");
}

}  // namespace
