// The whole restore of everything but the sales, end to end, on the private
// server: a two-volume set packed from the files the server wrote for an
// older version of the company (a column, an index and a table missing) is
// restored over a live company that has more sales since. Once through the
// walk that "&Proceder" runs, once through restaura-consola.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "apoyo/VistaPrueba.h"
#include "backup/Respaldo.h"
#include "restore/Restaura.h"
#include "lib/BasesDD.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// Restores a two-volume backup of an older-structure company over a live company with more sales,
// in the mode that leaves sales alone, and checks the result. SetUp builds the old company on the
// test server, packs its data files into the backup set, and drops it. It then creates today's
// company, which has its own customer and three tickets. The two tests drive the same restore, one
// through ProcedeRestauracion with scripted dialog answers and one through the restaura-consola
// binary. Both end in RevisaEmpresaRestaurada, which compares the restored company with a freshly
// created reference company.
const QString kActual = QStringLiteral("ptactual");
const QString kViejo = QStringLiteral("ptviejo");
const QString kReferencia = QStringLiteral("ptreferencia");

class Todo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    respaldos = raiz.path() + "/respaldos/";
    QDir().mkpath(respaldos);
    auto& s = S();
    s.LlenaBases(kActual);
    s.CargaGeneral();
    s.Ejecuta("flush tables");
    // Clears folders that an earlier run may have left under the data directory, so that the
    // checks on temporalita1 and the "dsh" folder at the end of the test only reflect this run.
    for (const QString& b : {kActual, kViejo, "dsh" + kActual, QString("temporalita1")})
      QDir(s.Datos() + b).removeRecursively();
    s.CreaEmpresa(kReferencia);

    // The company as it was when the backup was made: older structure.
    s.CreaEmpresa(kViejo);
    // Gives the backed-up company an older structure, with no Correo column, no ClaveAlterna index
    // and no configuracion table. The doubled quote in O''Higgins is SQL escaping for a single
    // quote.
    s.Ejecuta("alter table clientes drop column Correo; alter table productos drop index ClaveAlterna;"
              "drop table configuracion;"
              "insert into clientes (Cliente, Nombre, Credito, Alta) values"
              " ('C1','José Peña',1500,'2012-07-02'),('C2','Distribuidora O''Higgins',20000,'2012-11-20');"
              "insert into productos (Producto, Descrip, Precio1) values ('P1','Café soluble',89.9);"
              "insert into tickets (Venta, Fecha, Total) values (1,'2013-04-22',132);",
              kViejo);
    // Flushes tables so the files on disk are current before ArchivosDeCarpeta reads them into the
    // backup.
    s.Ejecuta("flush tables");
    const std::vector<ArchivoRespaldo> archivos = ArchivosDeCarpeta(s.Datos() + kViejo);
    OpcionesRespaldo op;
    // Sizes the first volume at 80 plus half the value FinEnFlujo gives for the last file, using
    // integer division. For example, 1000 gives 580, which splits the stream in two.
    op.volumenes = {80 + FinEnFlujo(archivos, archivos.size() - 1) / 2};   // two volumes
    set = EscribeRespaldo(respaldos, archivos, op);
    ASSERT_EQ(set.volumenes.size(), 2u);
    // Drops the old company so that the backup set is its only copy.
    s.Ejecuta("drop database " + kViejo);

    // Today's company: other customers, and more sales.
    s.CreaEmpresa(kActual);
    // Today's company has customer HOY and tickets 1 to 3 with one detail row. After the restore,
    // HOY is gone, but all three tickets and the detail row must remain.
    s.Ejecuta("insert into clientes (Cliente, Nombre) values ('HOY','de hoy');"
              "insert into tickets (Venta, Fecha, Total) values (1,'2013-04-22',132),(2,'2013-05-01',50),"
              " (3,'2013-05-02',75.5);"
              "insert into ticketsdetalle (Venta, Partida, Producto) values (3,1,'P1');",
              kActual);
    s.Ejecuta("flush tables");
  }

  static ServidorPruebas& S() { return ServidorPruebas::Uno(); }

  void RevisaEmpresaRestaurada() {
    auto& s = S();
    // Correo comes back empty because the backup has no such column, and Credito is shown with two
    // decimals.
    EXPECT_EQ(s.Consulta("select Cliente, Nombre, Correo, Credito from clientes order by Cliente", kActual),
              QStringList({"C1\tJosé Peña\t\t1500.00", "C2\tDistribuidora O'Higgins\t\t20000.00"}));
    EXPECT_EQ(s.Consulta("select Producto, Descrip, Precio1 from productos", kActual),
              QStringList({"P1\tCafé soluble\t89.90"}));
    EXPECT_EQ(s.Consulta("select Venta, Total from tickets order by Venta", kActual),
              QStringList({"1\t132.00", "2\t50.00", "3\t75.50"}));
    EXPECT_EQ(s.Valor("select count(*) from ticketsdetalle", kActual), "1");
    const QStringList tablas = s.Consulta("show tables", kActual);
    // The reference company has today's structure, so equal table lists and equal create
    // statements show that the restore rebuilt the dropped column, index and table.
    EXPECT_EQ(tablas, s.Consulta("show tables", kReferencia));
    for (const QString& t : tablas) {
      EXPECT_EQ(s.Consulta("show create table `" + t + "`", kActual),
                s.Consulta("show create table `" + t + "`", kReferencia))
          << t.toStdString();
      // Every row that check table reports must end in a tab followed by OK.
      for (const QString& fila : s.Consulta("check table `" + t + "`", kActual))
        EXPECT_TRUE(fila.endsWith("\tOK")) << fila.toStdString();
    }
    EXPECT_FALSE(QDir(s.Datos() + "temporalita1").exists());
    EXPECT_TRUE(QFile::exists(s.Datos() + "dsh" + kActual + "/clientes.MYD"));
  }

  QTemporaryDir raiz;
  QString respaldos;
  SetRespaldo set;
};

TEST_F(Todo, ProcederRestauraLaEmpresaEnLaEstructuraDeHoyConLasVentasDeHoy) {
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, S().Datos());
  const auto empresas = LlenaEmpresas(respaldos, set.catalogoGeneral);
  ASSERT_EQ(empresas.size(), 1u);
  // Scripts the confirmation answer and the acknowledgement of the final message. The last dialog
  // box must be the success text, and the second progress bar must end at 100.
  Guion().Responde(Boton::Si, "Confirme si desea restaurar");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas), FinProceder::Completa);
  EXPECT_EQ(Guion().Cajas().back().texto, "Restauración efectuada");
  EXPECT_EQ(vista.barra2.valores.back(), 100);
  RevisaEmpresaRestaurada();
}

// Runs the console program from a private folder that holds its own ini files. These point it at
// the server's data directory, a product folder with the server host and port, and kActual as the
// last company used.
TEST_F(Todo, ConsolaRestauraLaEmpresaEnLaEstructuraDeHoyConLasVentasDeHoy) {
  const QString programa = raiz.path() + "/programa/";
  const QString producto = raiz.path() + "/producto/";
  QDir().mkpath(programa);
  QDir().mkpath(producto);
  const QString ejecutable = QStringLiteral(RESTAURA_BINARIOS "/restaura-consola");
  ASSERT_TRUE(QFile::exists(ejecutable)) << "build restaura-consola first";
  ASSERT_TRUE(QFile::copy(ejecutable, programa + "restaura-consola"));
  Graba(programa + "Restaura.ini", ("[Configuración]\nURL de los datos del sistema=" + S().Datos() +
                                    "\nRuta de Ondaro Rededed=" + producto + "\n").toUtf8());
  Graba(producto + "Registro.ini",
        QString("[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=%1\r\n").arg(S().Puerto()).toUtf8());
  Graba(producto + "Ondaro.ini", ("[Particulares]\r\nUltima empresa=" + kActual + "\r\n").toUtf8());

  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(programa + "restaura-consola",
          {"--ruta", respaldos, "--respaldo", set.catalogoGeneral, "--modo", "todo", "--si"});
  // Closes the child's standard input so that any read of input meets end of input instead of
  // waiting.
  p.closeWriteChannel();
  // Waits at most 120000 ms, which is two minutes.
  ASSERT_TRUE(p.waitForFinished(120000));
  const QString texto = QString::fromLocal8Bit(p.readAll());
  EXPECT_EQ(p.exitCode(), 0) << texto.toStdString();
  EXPECT_TRUE(texto.trimmed().endsWith("Atención: Restauración efectuada")) << texto.toStdString();
  // The console must report that the clientes structure differs, since the backup lacks Correo.
  EXPECT_TRUE(texto.contains("Verificando tabla 'clientes'. Estructura diferente")) << texto.toStdString();
  RevisaEmpresaRestaurada();
}

}  // namespace
