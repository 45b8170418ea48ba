// The sales step of both restore modes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/VistaPrueba.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "restore/Restaura.h"
#include "restore/BaseTemporal.h"
#include "restore/Ventas.h"
#include "lib/BasesDD.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// Lists files and subfolders without . and .., sorted by name, so tests can compare a folder's
// exact contents.
QStringList Contenido(const QString& carpeta) {
  return QDir(carpeta).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Contents that tell where a file came from.
QByteArray Marca(const QString& origen, const QString& archivo) { return (origen + ":" + archivo).toUtf8(); }

// Fixture with a temporary data root holding the folders temporal and actual. SetUp swaps in a
// verification step that always succeeds, so only the file extraction runs. It also names "actual"
// as the current database, so the sales step reads from datos/actual/. TearDown clears programmed
// library faults so none carries into the next test.
class Ventas : public ::testing::Test {
 protected:
  void SetUp() override {
    // the extraction alone: no database server here
    PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return true; });
    // Stops the test if the temporary folder could not be made, since every path below depends on
    // it.
    ASSERT_TRUE(raiz.isValid());
    // Paths are built by plain concatenation, so these folder strings keep their trailing slash.
    datos = raiz.path() + "/datos/";
    temporal = datos + "temporalita1/";
    actual = datos + "actual/";
    QDir().mkpath(temporal);
    QDir().mkpath(actual);
    Bases().cMiBase = "actual";
  }
  void TearDown() override { Biblioteca::QuitaFallas(); }

  // The six sales tables (data, definition and index files) as the server
  // names them, with contents marked by `origen`.
  void TablasVentas(const QString& carpeta, const QString& origen, const QStringList& tablas = kTablasVentas) {
    // Three files per table, each holding "origen:table.ext", so a later read shows which side a
    // file came from.
    for (const QString& t : tablas)
      for (const char* ext : {".frm", ".MYD", ".MYI"}) Graba(carpeta + t + ext, Marca(origen, t + ext));
  }

  QTemporaryDir raiz;
  QString datos, temporal, actual;
};

// Data and definition files are taken from the current database, while the backup's index files
// are kept; other tables are left alone.
TEST_F(Ventas, ExceptuandoVentasTraeLosDatosYDefinicionesActualesYDejaLosIndicesDelRespaldo) {
  TablasVentas(temporal, "respaldo");
  Graba(temporal + "clientes.MYD", "clientes del respaldo");
  TablasVentas(actual, "actual");

  EXPECT_TRUE(TrataVentas(Modo::ExceptuandoVentas, temporal, datos));

  for (const QString& t : kTablasVentas) {
    EXPECT_EQ(Lee(temporal + t + ".MYD"), Marca("actual", t + ".MYD"));
    EXPECT_EQ(Lee(temporal + t + ".frm"), Marca("actual", t + ".frm"));
    EXPECT_EQ(Lee(temporal + t + ".MYI"), Marca("respaldo", t + ".MYI"));
    // The current database is only read.
    EXPECT_EQ(Lee(actual + t + ".MYD"), Marca("actual", t + ".MYD"));
  }
  EXPECT_EQ(Lee(temporal + "clientes.MYD"), "clientes del respaldo");
  // 19 is six tables times three files, plus clientes.MYD: the step adds no files to temporal.
  EXPECT_EQ(Contenido(temporal).size(), 19);
  // No message box was raised.
  EXPECT_TRUE(Guion().Cajas().empty());
}

// With tckpendientes absent from the current database, its backup data and definition files are
// removed from temporal, and nothing is created in actual.
TEST_F(Ventas, TablaQueFaltaEnLaBaseActualNoSeCreaEnNingunLado) {
  TablasVentas(temporal, "respaldo");
  TablasVentas(actual, "actual", {"tickets", "ticketsdetalle", "ticketscomprobacion", "devolucionpdv",
                                  "devolucionpdvdet"});   // no tckpendientes

  EXPECT_TRUE(TrataVentas(Modo::ExceptuandoVentas, temporal, datos));
  EXPECT_FALSE(QFile::exists(actual + "tckpendientes.MYD"));
  EXPECT_FALSE(QFile::exists(actual + "tckpendientes.frm"));
  EXPECT_FALSE(QFile::exists(temporal + "tckpendientes.MYD"));
  EXPECT_FALSE(QFile::exists(temporal + "tckpendientes.frm"));
  EXPECT_EQ(Lee(temporal + "tickets.MYD"), Marca("actual", "tickets.MYD"));
}

// An older backup without some table: each missing file is reported and
// the replacement goes on.
TEST_F(Ventas, TablaQueFaltaEnElRespaldoSeAvisaYSigue) {
  TablasVentas(temporal, "respaldo", {"tickets", "ticketsdetalle", "ticketscomprobacion", "devolucionpdv",
                                      "devolucionpdvdet"});
  TablasVentas(actual, "actual");
  // One queued answer for each missing file the step reports, tckpendientes.MYD and
  // tckpendientes.frm; the index file is not reported.
  Guion().Responde(Boton::Aceptar, "Error No. 53: ");
  Guion().Responde(Boton::Aceptar, "Error No. 53: ");

  EXPECT_TRUE(TrataVentas(Modo::ExceptuandoVentas, temporal, datos));
  EXPECT_EQ(Lee(temporal + "tckpendientes.MYD"), Marca("actual", "tckpendientes.MYD"));
  EXPECT_EQ(Lee(temporal + "devolucionpdvdet.frm"), Marca("actual", "devolucionpdvdet.frm"));
}

// A sales file that cannot be brought over must stop the restore: the live
// database would otherwise be replaced without today's sales.
TEST_F(Ventas, CopiaFallidaDaResultadoNo) {
  TablasVentas(temporal, "respaldo");
  TablasVentas(actual, "actual");
  // Programs a read fault (count 3, EIO) so that copying a sales file breaks partway; the expected
  // error box is queued beforehand.
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Leer, 3, EIO);
  Guion().Responde(Boton::Aceptar, "Error al copiar: No. 57");
  EXPECT_FALSE(TrataVentas(Modo::ExceptuandoVentas, temporal, datos));
}

TEST_F(Ventas, BorradoFallidoDaResultadoNo) {
  TablasVentas(temporal, "respaldo");
  TablasVentas(actual, "actual");
  // Programs a delete fault (count 2, EACCES); the step must report it and return false.
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Borrar, 2, EACCES);
  Guion().Responde(Boton::Aceptar, "Error No. 70: ");
  EXPECT_FALSE(TrataVentas(Modo::ExceptuandoVentas, temporal, datos));
}

TEST_F(Ventas, SinBaseActualConocidaNoSeSigue) {
  TablasVentas(temporal, "respaldo");
  // An empty name and a name that leaves the data folder are both refused, and the backup copies
  // in temporal stay untouched.
  for (const QString base : {"", "../otra"}) {
    Bases().cMiBase = base;
    Guion().Responde(Boton::Aceptar, "No se conoce la base de datos actual");
    EXPECT_FALSE(TrataVentas(Modo::ExceptuandoVentas, temporal, datos));
    EXPECT_EQ(Lee(temporal + "tickets.MYD"), Marca("respaldo", "tickets.MYD"));
  }
}

// Only the data and definition files of tickets, ticketsdetalle, devolucionpdv and
// devolucionpdvdet survive; a differently cased name such as Tickets.MYD also counts. Index files,
// other tables and the two remaining sales tables are deleted. Subfolders and their contents stay.
TEST_F(Ventas, AcumuladaConservaSoloLasCuatroTablasDeVentas) {
  QDir().mkpath(temporal + "reportes");
  Graba(temporal + "reportes/Ventas.RPT", "r");
  Graba(temporal + "Tickets.MYD", "t");
  Graba(temporal + "tickets.frm", "f");
  Graba(temporal + "tickets.MYI", "i");
  Graba(temporal + "clientes.myd", "c");
  TablasVentas(temporal, "respaldo", {"ticketsdetalle", "ticketscomprobacion", "tckpendientes",
                                      "devolucionpdv", "devolucionpdvdet"});

  EXPECT_TRUE(TrataVentas(Modo::AcumuladaVentas, temporal, datos));
  EXPECT_EQ(Contenido(temporal),
            (QStringList{"Tickets.MYD", "devolucionpdv.MYD", "devolucionpdv.frm", "devolucionpdvdet.MYD",
                         "devolucionpdvdet.frm", "reportes", "tickets.frm", "ticketsdetalle.MYD",
                         "ticketsdetalle.frm"}));
  EXPECT_EQ(Contenido(temporal + "reportes"), QStringList{"Ventas.RPT"});
  EXPECT_TRUE(Guion().Cajas().empty());
}

// Nothing to delete counts as success and shows no message.
TEST_F(Ventas, AcumuladaSobreCarpetaVaciaNoEsError) {
  EXPECT_TRUE(ApartaVentas(temporal));
  EXPECT_TRUE(Guion().Cajas().empty());
}

// The second delete fails: a.MYD is already gone while b.MYD and c.MYD remain, so deletion stops
// at the first failure.
TEST_F(Ventas, AcumuladaSeDetieneEnElPrimerBorradoFallido) {
  Graba(temporal + "a.MYD", "a");
  Graba(temporal + "b.MYD", "b");
  Graba(temporal + "c.MYD", "c");
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Borrar, 2, EACCES);
  Guion().Responde(Boton::Aceptar, "Error No. 70: ");
  EXPECT_FALSE(ApartaVentas(temporal));
  EXPECT_EQ(Contenido(temporal), (QStringList{"b.MYD", "c.MYD"}));
}

// End to end: the extracted tables with the current sales in the mode
// "exceptuando ventas".
TEST_F(Ventas, RestauraExceptuandoVentasConLasVentasActuales) {
  TablasVentas(actual, "actual");
  // The backup uses lowercase extensions, and the restore writes them as .MYD, .frm and .MYI.
  std::vector<ArchivoRespaldo> archivos = {{"Clientes.myd", "clientes"}};
  for (const QString& t : kTablasVentas)
    for (const char* ext : {".myd", ".frm", ".myi"}) archivos.push_back({t + ext, Marca("respaldo", t + ext)});
  const SetRespaldo set = EscribeRespaldo(raiz.path() + "/respaldos", archivos);
  VistaPrueba vista(Modo::ExceptuandoVentas, set.carpeta, datos);
  vista.PonBaseRestaurada("datos1");

  ASSERT_TRUE(Restaura(vista, set.base, 1));
  EXPECT_EQ(Lee(temporal + "clientes.MYD"), "clientes");
  for (const QString& t : kTablasVentas) {
    EXPECT_EQ(Lee(temporal + t + ".MYD"), Marca("actual", t + ".MYD"));
    EXPECT_EQ(Lee(temporal + t + ".frm"), Marca("actual", t + ".frm"));
    // The mark still carries the backup's own name, so its extension is ".myi".
    EXPECT_EQ(Lee(temporal + t + ".MYI"), Marca("respaldo", t + ".myi"));
  }
  // The restored files, and the mark that makes the folder the restore's.
  EXPECT_EQ(Contenido(temporal).size(), 20);
  EXPECT_TRUE(Contenido(temporal).contains(MarcaDeBaseTemporal()));
}

}  // namespace
