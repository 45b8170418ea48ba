// The accumulating mode from end to end: a backup set packed from the files
// of a company database the server wrote, restored through "&Proceder" and
// through restaura-consola, twice.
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

// Tests the mode that accumulates sales: backed-up tickets and returns are merged into a live
// company without replacing what it holds. SetUp gives the live company ticket 101 and its sistema
// counters. It fills an origin company with three tickets, their detail rows, a return, a
// ticketscomprobacion row and a customer, then packs its files plus a Ventas.rpt entry into a
// multi-volume set and drops it. The tests restore the set twice, fail a merge and retry it,
// interrupt a merge and rerun it, and run the console program twice. RevisaAcumuladas checks the
// one merged state that every path must reach.
const QString kViva = QStringLiteral("ventasviva");
const QString kOrigen = QStringLiteral("ventasorigen");

ServidorPruebas& S() { return ServidorPruebas::Uno(); }

class VentasExtremo : public ::testing::Test {
 protected:
  // Loads the general catalog once for the whole suite, not for each test.
  static void SetUpTestSuite() { S().CargaGeneral(); }

  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    // Removes a temporalita1 database or reportes folder left by an earlier test, because one test
    // below relies on that database being kept between runs.
    LimpiaTemporal();
    respaldos = raiz.path() + "/respaldos/";
    S().LlenaBases(kViva);
    S().CreaEmpresa(kViva);
    // The live counters start at Venta 100 and DevolucionPdV 0, and the live company already holds
    // ticket 101.
    S().Ejecuta("insert into sistema (Dato, Contenido) values ('Venta', '100'), ('DevolucionPdV', '0');"
                "insert into tickets (Venta, Fecha, Nombre) values (101, '2013-04-01', 'de hoy');"
                "insert into ticketsdetalle (Venta, Partida, Descrip) values (101, 1, 'de hoy');",
                kViva);

    // The backup: a whole company written by the server, with sales of
    // another day, other tables and a report file.
    S().CreaEmpresa(kOrigen);
    // Covers quoting and odd values. 'Peña ''La Única''' is SQL escaping. The C++ text
    // 'C:\\\\caja\\\\1' reaches the server as C:\\caja\\1 and is stored as C:\caja\1. Precio
    // 49.995 comes back as 50.00 in the expected rows.
    S().Ejecuta("insert into tickets (Venta, Fecha, Hora, Nombre, Total) values"
                " (1, '2013-04-22', '09:00:00', 'Peña ''La Única''', 10.50), (2, '2013-04-22', '09:05:00', 'dos', 0),"
                " (3, '2013-04-23', '18:00:00', 'C:\\\\caja\\\\1', 99.99);"
                "insert into ticketsdetalle (Venta, Partida, Fecha, Descrip, Cantidad, Precio) values"
                " (1, 1, '2013-04-22', 'pan dulce', 1.5, 3.50), (1, 2, '2013-04-22', 'café', 1, 6.75),"
                " (3, 1, '2013-04-23', 'línea', 2, 49.995);"
                "insert into devolucionpdv (Devolucion, Fecha, Ticket, Total) values (1, '2013-04-23', 1, 6.75);"
                "insert into devolucionpdvdet (Devolucion, Partida, Ticket, PartidaTicket) values (1, 1, 1, 2);"
                "insert into ticketscomprobacion (Venta) values (1);"
                "insert into clientes (Cliente, Nombre) values ('C-01', 'no se restaura');"
                "flush tables;",
                kOrigen);
    std::vector<ArchivoRespaldo> archivos = ArchivosDeCarpeta(S().Datos() + kOrigen);
    // Adds a Ventas.rpt entry to the set next to the database files.
    archivos.push_back({"Ventas.rpt", "informe de ventas"});
    OpcionesRespaldo op;
    op.volumenes = {20000};  // more than one volume
    set = EscribeRespaldo(respaldos, archivos, op);
    S().BorraBase(kOrigen);
  }

  void TearDown() override {
    LimpiaTemporal();
    // Restores the server's databases after each test, after the temporary database is removed.
    S().LlenaBases();
  }

  static void LimpiaTemporal() {
    QDir(S().Datos() + "temporalita1/reportes").removeRecursively();
    S().BorraBase("temporalita1");
  }

  // Joins the results of several queries into one newline-separated string, so that a single
  // comparison covers tickets, details, returns, counters and the two counts. The return tables
  // have no order by and hold one row each in the expected state.
  QString Ventas() {
    return S()
        .Consulta("select Venta, Venta2, Fecha, Hora, Nombre, Total from tickets order by Venta;"
                  "select Venta, Partida, Fecha, Descrip, Cantidad, Precio from ticketsdetalle order by Venta, Partida;"
                  "select Devolucion, Devolucion2, Ticket, Total from devolucionpdv;"
                  "select Devolucion, Partida, Ticket, PartidaTicket from devolucionpdvdet;"
                  "select Dato, Contenido from sistema order by Dato;"
                  "select count(*) from clientes; select count(*) from ticketscomprobacion;",
                  kViva)
        .join('\n');
  }

  void RevisaAcumuladas() {
    // Backed-up tickets 1, 2 and 3 become 102, 103 and 104 after live ticket 101, keeping their
    // old number in Venta2, and the Venta counter ends at 104. Detail rows follow their tickets.
    // The return keeps number 1, and DevolucionPdV rises to 1. The backup's customer and
    // ticketscomprobacion row are not brought in, so both counts are 0.
    EXPECT_EQ(Ventas(),
              QStringList({"101\t0\t2013-04-01\t00:00:00\tde hoy\t0.00",
                           "102\t1\t2013-04-22\t09:00:00\tPeña 'La Única'\t10.50",
                           "103\t2\t2013-04-22\t09:05:00\tdos\t0.00",
                           "104\t3\t2013-04-23\t18:00:00\tC:\\caja\\1\t99.99",
                           "101\t1\t0000-00-00\tde hoy\t0\t0.00",
                           "102\t1\t2013-04-22\tpan dulce\t1.5\t3.50",
                           "102\t2\t2013-04-22\tcafé\t1\t6.75",
                           "104\t1\t2013-04-23\tlínea\t2\t50.00",
                           "1\t1\t1\t6.75",
                           "1\t1\t1\t2",
                           "DevolucionPdV\t1",
                           "Venta\t104",
                           "0",
                           "0"})
                  .join('\n'));
    // The temporary database must be gone from both the server's schema list and the disk.
    EXPECT_EQ(S().Valor("select count(*) from information_schema.schemata where schema_name='temporalita1'"), "0");
    EXPECT_FALSE(QFileInfo::exists(S().Datos() + "temporalita1"));
  }

  QTemporaryDir raiz;
  QString respaldos;
  SetRespaldo set;
};

TEST_F(VentasExtremo, ProcederAcumulaYUnaSegundaVezNoAgregaNada) {
  const auto empresas = LlenaEmpresas(respaldos, set.catalogoGeneral);
  ASSERT_EQ(empresas.size(), 1u);
  // Each pass uses a fresh view and a reset dialog script, and must see exactly two boxes, for
  // confirmation and success. Because the second pass must produce the same state, nothing is
  // merged twice.
  for (int vez = 1; vez <= 2; ++vez) {
    VistaPrueba vista(Modo::AcumuladaVentas, respaldos, S().Datos());
    Guion().Reinicia();
    Guion().Responde(Boton::Si, "Confirme si desea restaurar");
    Guion().Responde(Boton::Aceptar, "Restauración efectuada");
    EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas), FinProceder::Completa) << vez;
    EXPECT_EQ(Guion().Cajas().size(), 2u) << Guion().Textos().join('\n').toStdString();
    RevisaAcumuladas();
  }
}

// A merge that cannot be done is reported the way the restore reports its
// errors; the company is named as not restored and nothing of it is lost:
// the live sales are untouched and the temporary database stays.
TEST_F(VentasExtremo, AcumulacionImposibleSeInformaYNoTocaNada) {
  // Drops Venta2, the column that receives the backup's ticket number, so the merge cannot be
  // done.
  S().Ejecuta("alter table tickets drop column Venta2;", kViva);
  const QString antes = S().Consulta("select * from tickets; select * from ticketsdetalle; select * from sistema;", kViva)
                            .join('\n');
  VistaPrueba vista(Modo::AcumuladaVentas, respaldos, S().Datos());
  Guion().Reinicia();
  Guion().Responde(Boton::Si, "Confirme si desea restaurar");
  // Scripts three boxes: the confirmation, the error, and the summary naming the company that was
  // not restored. The error box must mention Venta2.
  Guion().Responde(Boton::Aceptar, "Error No. -2147217900: ");
  Guion().Responde(Boton::Aceptar, "La restauración no se completó.\r\rabr2313E1.001  EMPRESA DE PRUEBA: no se restauró: Error No. -2147217900: ");
  EXPECT_EQ(ProcedeRestauracion(vista, 1, LlenaEmpresas(respaldos, set.catalogoGeneral)), FinProceder::Incompleta);
  EXPECT_EQ(Guion().Cajas().size(), 3u) << Guion().Textos().join('\n').toStdString();
  EXPECT_TRUE(Guion().Cajas()[1].texto.contains("Venta2")) << Guion().Cajas()[1].texto.toStdString();
  // The live tickets, details and counters must be byte-for-byte what they were before the failed
  // run.
  EXPECT_EQ(S().Consulta("select * from tickets; select * from ticketsdetalle; select * from sistema;", kViva)
                .join('\n'),
            antes);
  // The temporary database is kept, with the backup's three tickets.
  EXPECT_EQ(S().Valor("select count(*) from temporalita1.tickets"), "3");

  // Once the company is right again, the same backup merges whole, over
  // the temporary database the failed run kept.
  S().Ejecuta("alter table tickets add column Venta2 int(11) default 0 after Cliente;", kViva);
  // With Venta2 back, the same set merges completely over the temporary database that was kept.
  Guion().Reinicia();
  Guion().Responde(Boton::Si, "Confirme si desea restaurar");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  EXPECT_EQ(ProcedeRestauracion(vista, 1, LlenaEmpresas(respaldos, set.catalogoGeneral)), FinProceder::Completa);
  EXPECT_EQ(Guion().Cajas().size(), 2u) << Guion().Textos().join('\n').toStdString();
  RevisaAcumuladas();
}

// The program ends in the middle of the merge (the server goes on): the
// next restore of the same backup brings what was missing, nothing twice.
TEST_F(VentasExtremo, ProgramaTerminadoALaMitadYOtraCorrida) {
  const auto empresas = LlenaEmpresas(respaldos, set.catalogoGeneral);
  {
    VistaPrueba vista(Modo::AcumuladaVentas, respaldos, S().Datos());
    Guion().Reinicia();
    Guion().Responde(Boton::Si, "Confirme si desea restaurar");
    // The hook ends the program as soon as it is called with the live ticket count other than 1.
    // That is the first point at which merged tickets have appeared.
    Guion().AlProcesar([] {
      if (S().Valor("select count(*) from tickets", kViva) != "1") throw FinAplicacion(1);
    });
    EXPECT_THROW(ProcedeRestauracion(vista, 1, empresas), FinAplicacion);
    // Clears the hook so that the second run is not interrupted.
    Guion().AlProcesar(nullptr);
  }
  // The interruption leaves all three merged tickets but none of their detail rows. The next run
  // must add only the details.
  EXPECT_EQ(S().Valor("select count(*) from tickets", kViva), "4");
  EXPECT_EQ(S().Valor("select count(*) from ticketsdetalle", kViva), "1");

  VistaPrueba vista(Modo::AcumuladaVentas, respaldos, S().Datos());
  Guion().Reinicia();
  Guion().Responde(Boton::Si, "Confirme si desea restaurar");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas), FinProceder::Completa);
  EXPECT_EQ(Guion().Cajas().size(), 2u) << Guion().Textos().join('\n').toStdString();
  RevisaAcumuladas();
}

TEST_F(VentasExtremo, ConsolaDiceLoQueHizoLaAcumulacion) {
  const QString programa = raiz.path() + "/programa/", producto = raiz.path() + "/producto/";
  QDir().mkpath(programa);
  QDir().mkpath(producto);
  const QString ejecutable = QStringLiteral(RESTAURA_BINARIOS "/restaura-consola");
  ASSERT_TRUE(QFile::copy(ejecutable, programa + "restaura-consola"));
  Graba(programa + "Restaura.ini",
        ("[Configuración]\nURL de los datos del sistema=" + S().Datos() + "\nRuta de Ondaro Rededed=" + producto + "\n")
            .toUtf8());
  Graba(producto + "Registro.ini",
        QStringLiteral("[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=%1\r\n").arg(S().Puerto()).toUtf8());
  Graba(producto + "Ondaro.ini", ("[Particulares]\r\nUltima empresa=" + kViva + "\r\n").toUtf8());

  // The lambda uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in
  // functions that return void, and this one returns the output.
  auto corre = [&] {
    QProcess p;
    p.setProgram(programa + "restaura-consola");
    p.setArguments({"--ruta", respaldos, "--respaldo", set.catalogoGeneral, "--modo", "ventas", "--si"});
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(120000));
    const QString texto = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << texto.toStdString();
    return texto;
  };
  QString texto = corre();
  // The first run reports three tickets with three detail rows and one return added, none already
  // present, and the temporary database deleted.
  EXPECT_TRUE(texto.contains("Acumulación de ventas de 'temporalita1' en 'ventasviva':\n"
                             "  Tickets agregados: 3 (3 partidas); ya acumulados: 0\n"
                             "  Devoluciones agregadas: 1 (1 partidas); ya acumuladas: 0\n"
                             "  La base de datos temporal se borró."))
      << texto.toStdString();
  EXPECT_TRUE(texto.trimmed().endsWith("Restauración efectuada")) << texto.toStdString();
  RevisaAcumuladas();

  texto = corre();
  // A second run over the same set reports nothing added, with three tickets and one return
  // already accumulated.
  EXPECT_TRUE(texto.contains("  Tickets agregados: 0 (0 partidas); ya acumulados: 3\n"
                             "  Devoluciones agregadas: 0 (0 partidas); ya acumuladas: 1\n"))
      << texto.toStdString();
  RevisaAcumuladas();
}

}  // namespace
