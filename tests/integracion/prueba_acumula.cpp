// Merging the sales of a temporary database into the current company
// database, against the private server: numbering, the marks of earlier
// merges, values as they stand, sales cut short by an earlier run, refused
// rows, the server stopping in the middle, the drop at the end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "db/Odbc.h"
#include "lib/Costuras.h"
#include "sales/AcumulaVentas.h"
#include "lib/BasesDD.h"

using namespace restaura;
using restaura::pruebas::Caja;
using restaura::pruebas::Guion;
using restaura::pruebas::ServidorPruebas;

namespace {

const QString kViva = QStringLiteral("acumviva");
const QString kTemporal = QStringLiteral("temporalita7");

ServidorPruebas& S() { return ServidorPruebas::Uno(); }

QStringList& Sentencias() {
  static QStringList s = S().SentenciasEmpresa();
  return s;
}

// A company database with every table of the reference and its counters.
void CreaViva(const QString& base, int venta = 0, int devolucion = 0) {
  S().CreaBase(base);
  S().Ejecuta(Sentencias().join('\n'), base);
  S().Ejecuta(QStringLiteral("insert into sistema (Dato, Contenido) values ('Venta', '%1'), ('DevolucionPdV', '%2');")
                  .arg(venta)
                  .arg(devolucion),
              base);
}

// A temporary database as the restore leaves it in this mode: the four
// sales tables only.
void CreaTemporal(const QString& base) {
  S().CreaBase(base);
  QStringList propias;
  for (const QString& s : Sentencias())
    for (const char* t : {"tickets", "ticketsdetalle", "devolucionpdv", "devolucionpdvdet"})
      if (s.startsWith(QStringLiteral("CREATE TABLE `%1` (").arg(QLatin1String(t)))) propias << s;
  ASSERT_EQ(propias.size(), 4);
  S().Ejecuta(propias.join('\n'), base);
}

const char* kColumnasVenta =
    "Venta, Fecha, Hora, Usuario, Facturada, Descuento, Autorizo, Efectivo, TC, Tarjeta, Banco, Nombre, "
    "Vendedor, Total, IVA, Adicional, Cliente, Venta2, Caja";
const char* kColumnasLinea =
    "Venta, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario, Descuento, CostoProm, Precio1, "
    "IVA, Adicional, ImpI, ImpA, Estatus, Suprimida, Devueltos, ClaveAlterna";

// The backup of the tricky case: quotes, backslashes and accents, NULLs, zero
// dates, a sale without lines, sales already merged (complete, with another
// date, and cut short), returns naming a sale by its backup number.
void LlenaRespaldo(const QString& base) {
  S().Ejecuta(QStringLiteral(
      "insert into tickets (%1) values "
      "(5, '2013-04-05', '10:15:00', 'ana', 1, 0.1, 'jefe', 1234.56, 17.25, 0, 'Banco \"Uno\"',"
      "  'O''Brien \\\\ Ñoño', 'luis', 1234.56, 170.29, 0, 'C-01', 77, 3),"
      "(9, NULL, NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 10, NULL, NULL, NULL, 0, 2),"
      "(12, '0000-00-00', '00:00:00', 'ana', 0, 0, '', 0, 0, 0, '', 'sin partidas', '', 0, 0, 0, '', 0, 1),"
      "(15, '2013-04-00', '23:59:59', 'ana', 0, 0.333333333333333, '', 99999999.99, 1e-7, 0, '', 'día cero',"
      "  '', -0.01, 0, 0, '', 0, 1),"
      "(20, '2013-04-05', '11:00:00', 'ana', 0, 0, '', 50, 0, 0, '', 'ya acumulada', '', 50, 0, 0, '', 0, 1),"
      "(21, '2013-04-07', '12:00:00', 'ana', 0, 0, '', 60, 0, 0, '', 'otra fecha', '', 60, 0, 0, '', 0, 1),"
      "(22, '2013-04-05', '13:00:00', 'ana', 0, 0, '', 70, 0, 0, '', 'a medias', '', 70, 0, 0, '', 0, 1);")
                  .arg(QLatin1String(kColumnasVenta)),
              base);
  S().Ejecuta(QStringLiteral(
      "insert into ticketsdetalle (%1) values "
      "(5, 1, '2013-04-05', '10:15:00', 'P1', 'Café \"doble\" 50%% \\\\n', 1.333, 0.01, 'ana', 0, 0.5, 0.01,"
      "  0.16, 0, 0, 0, 'A', 0, 0, 'x''y'),"
      "(5, 2, '2013-04-05', '10:15:00', 'P2', 'ü€', 2, 617.27, 'ana', 0, 0, 617.27, 0.16, 0, 0, 0, 'A', 0, 0, ''),"
      "(9, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
      "  NULL, NULL),"
      "(15, 1, '2013-04-00', '23:59:59', 'P3', 'tres', 3, 1, 'ana', 0, 0, 1, 0, 0, 0, 0, 'A', 0, 0, ''),"
      "(20, 1, '2013-04-05', '11:00:00', 'P1', 'uno', 1, 50, 'ana', 0, 0, 50, 0, 0, 0, 0, 'A', 0, 0, ''),"
      "(21, 1, '2013-04-07', '12:00:00', 'P1', 'uno', 1, 60, 'ana', 0, 0, 60, 0, 0, 0, 0, 'A', 0, 0, ''),"
      "(22, 1, '2013-04-05', '13:00:00', 'P1', 'uno', 1, 20, 'ana', 0, 0, 20, 0, 0, 0, 0, 'A', 0, 0, ''),"
      "(22, 2, '2013-04-05', '13:00:00', 'P2', 'dos', 1, 20, 'ana', 0, 0, 20, 0, 0, 0, 0, 'A', 0, 0, ''),"
      "(22, 3, '2013-04-05', '13:00:00', 'P3', 'tres', 1, 30, 'ana', 0, 0, 30, 0, 0, 0, 0, 'A', 0, 0, '');")
                  .arg(QLatin1String(kColumnasLinea)),
              base);
  S().Ejecuta(QStringLiteral(
      "insert into devolucionpdv (Devolucion, Fecha, Hora, Usuario, Descuento, Autorizo, Vendedor, Total, IVA,"
      " Adicional, Ticket, Devolucion2) values "
      "(3, '2013-04-05', '10:30:00', 'ana', 0, 'jefe', 'luis', 617.27, 85.14, 0, 5, 0),"
      "(4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0);"
      "insert into devolucionpdvdet (Devolucion, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio,"
      " Usuario, Descuento, CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Ticket, PartidaTicket) values "
      "(3, 1, '2013-04-05', '10:30:00', 'P2', 'ü€ devuelto', 1, 617.27, 'ana', 0, 0, 617.27, 0.16, 0, 0, 0, 5, 2);"),
              base);
}

// The current company of the tricky case: counters at 100 and 7 with 101,
// 103 and 8 already used, and three sales of an earlier merge.
void LlenaViva(const QString& base) {
  CreaViva(base, 100, 7);
  S().Ejecuta(QStringLiteral(
      "insert into tickets (Venta, Fecha, Hora, Usuario, Total, Nombre, Venta2) values"
      " (101, '2013-04-01', NULL, NULL, 0, 'usada', 0), (103, '2013-04-01', NULL, NULL, 0, 'usada', 0),"
      " (50, '2013-04-05', '11:00:00', 'ana', 50, 'ya acumulada', 20),"
      " (51, '2013-04-06', '12:00:00', 'ana', 60, 'otra fecha', 21),"
      " (52, '2013-04-05', '13:00:00', 'ana', 70, 'a medias', 22);"
      "insert into ticketsdetalle (Venta, Partida, Descrip) values (101, 1, 'de la 101'), (103, 1, 'de la 103'),"
      " (50, 1, 'uno'), (52, 1, 'uno');"
      "insert into devolucionpdv (Devolucion, Fecha, Devolucion2) values (8, '2013-04-01', 0);"),
      base);
}

QString Volcado(const QString& base) {
  QStringList r;
  r << S().Consulta("select * from tickets order by Venta", base)
    << S().Consulta("select * from ticketsdetalle order by Venta, Partida", base)
    << S().Consulta("select * from devolucionpdv order by Devolucion", base)
    << S().Consulta("select * from devolucionpdvdet order by Devolucion, Partida", base)
    << S().Consulta("select * from sistema order by Dato", base);
  return r.join('\n');
}

bool ExisteBase(const QString& base) {
  return S().Valor(QStringLiteral("select count(*) from information_schema.schemata where schema_name='%1'").arg(base)) ==
         "1";
}

class Acumula : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { S().CargaGeneral(); }
  void SetUp() override {
    S().LlenaBases(kViva);
    Guion().Reinicia();
  }
  void TearDown() override {
    FallaProgramada::Quita();
    Guion().AlProcesar(nullptr);
    if (!S().Responde()) S().Arranca();
    S().LlenaBases();
  }
  bool Corre(const QString& temporal, ResumenAcumulacion& resumen, OpcionesAcumulacion opciones = {}) {
    return AcumulaVentas(temporal, S().Datos() + temporal + "/", resumen, opciones);
  }
};

class AcumulaDeAmbasManeras : public Acumula, public ::testing::WithParamInterface<bool> {};

TEST_P(AcumulaDeAmbasManeras, CasoCompletoYSegundaCorridaSinEfecto) {
  OpcionesAcumulacion op;
  op.porRegistro = GetParam();
  op.ventasPorBloque = 2;  // several groups on the fast way
  LlenaViva(kViva);
  CreaTemporal(kTemporal);
  LlenaRespaldo(kTemporal);
  const QString columnas =
      "Fecha, Hora, Usuario, Facturada, Descuento, Autorizo, Efectivo, TC, Tarjeta, Banco, Nombre, Vendedor, "
      "Total, IVA, Adicional, Cliente";
  const QStringList respaldo =
      S().Consulta("select Venta, " + columnas + " from tickets where Venta in (5,9,12,15,21) order by Venta", kTemporal);
  const QStringList lineasRespaldo = S().Consulta(
      "select Venta, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario, Descuento, CostoProm, "
      "Precio1, IVA, Adicional, ImpI, ImpA, Estatus, Suprimida, Devueltos, ClaveAlterna from ticketsdetalle "
      "where Venta in (5,9,15,21) order by Venta, Partida",
      kTemporal);
  QDir().mkpath(S().Datos() + kTemporal + "/reportes");
  QFile informe(S().Datos() + kTemporal + "/reportes/Ventas.rpt");
  ASSERT_TRUE(informe.open(QIODevice::WriteOnly));
  informe.write("informe");
  informe.close();

  ResumenAcumulacion resumen;
  ASSERT_TRUE(Corre(kTemporal, resumen, op));
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join('\n').toStdString();
  EXPECT_TRUE(resumen.completa);
  EXPECT_TRUE(resumen.temporalBorrada);
  EXPECT_FALSE(ExisteBase(kTemporal));
  EXPECT_FALSE(QFileInfo::exists(S().Datos() + kTemporal));

  // New numbers in backup order, skipping 101 and 103; the backup's number in Venta2.
  EXPECT_EQ(S().Consulta("select Venta, Venta2, Caja from tickets where Venta > 100 order by Venta", kViva),
            QStringList({"101\t0\t1", "102\t5\t1", "103\t0\t1", "104\t9\t1", "105\t12\t1", "106\t15\t1",
                         "107\t21\t1"}));
  EXPECT_EQ(S().Valor("select Contenido from sistema where Dato='Venta'", kViva), "107");
  // Every copied value as it stood (the backup's number now in Venta2).
  EXPECT_EQ(S().Consulta("select Venta2, " + columnas + " from tickets where Venta in (102,104,105,106,107) "
                         "order by Venta", kViva),
            respaldo);
  QStringList esperadas = lineasRespaldo;
  for (QString& l : esperadas) {
    const QString viejo = l.section('\t', 0, 0);
    const QString nuevo = viejo == "5" ? "102" : viejo == "9" ? "104" : viejo == "15" ? "106" : "107";
    l = nuevo + l.mid(viejo.size());
  }
  EXPECT_EQ(S().Consulta(
                "select Venta, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario, Descuento, "
                "CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Estatus, Suprimida, Devueltos, ClaveAlterna "
                "from ticketsdetalle where Venta in (102,104,105,106,107) order by Venta, Partida",
                kViva),
            esperadas);
  // The sale cut short by an earlier run got its two missing lines, no new header.
  EXPECT_EQ(S().Consulta("select Partida, Descrip from ticketsdetalle where Venta=52 order by Partida", kViva),
            QStringList({"1\tuno", "2\tdos", "3\ttres"}));
  EXPECT_EQ(S().Valor("select count(*) from tickets where Venta2 in (20, 22)", kViva), "2");
  // Returns: 9 and 10 (8 is used); Ticket stays the backup's sale number.
  EXPECT_EQ(S().Consulta("select Devolucion, Devolucion2, Ticket, Total from devolucionpdv order by Devolucion", kViva),
            QStringList({"8\t0\t0\t0.00", "9\t3\t5\t617.27", "10\t4\tNULL\tNULL"}));
  EXPECT_EQ(S().Consulta("select Devolucion, Partida, Descrip, Ticket, PartidaTicket from devolucionpdvdet", kViva),
            QStringList({"9\t1\tü€ devuelto\t5\t2"}));
  EXPECT_EQ(S().Valor("select Contenido from sistema where Dato='DevolucionPdV'", kViva), "10");

  EXPECT_EQ(resumen.ventas.agregados, 5);
  EXPECT_EQ(resumen.ventas.lineas, 5);
  EXPECT_EQ(resumen.ventas.omitidos, 1);
  EXPECT_EQ(resumen.ventas.completados, 1);
  EXPECT_EQ(resumen.ventas.lineasCompletadas, 2);
  EXPECT_EQ(resumen.devoluciones.agregados, 2);
  EXPECT_EQ(resumen.devoluciones.lineas, 1);
  EXPECT_EQ(resumen.ventas.fallidos + resumen.devoluciones.fallidos, 0);

  // The same backup again: nothing added, no number taken.
  const QString antes = Volcado(kViva);
  CreaTemporal(kTemporal);
  LlenaRespaldo(kTemporal);
  ASSERT_TRUE(Corre(kTemporal, resumen, op));
  EXPECT_EQ(Volcado(kViva), antes);
  EXPECT_EQ(resumen.ventas.agregados + resumen.ventas.completados + resumen.devoluciones.agregados, 0);
  EXPECT_EQ(resumen.ventas.omitidos, 7);
  EXPECT_EQ(resumen.devoluciones.omitidos, 2);
  EXPECT_FALSE(ExisteBase(kTemporal));
}

INSTANTIATE_TEST_SUITE_P(Maneras, AcumulaDeAmbasManeras, ::testing::Values(false, true),
                         [](const auto& i) { return i.param ? "PorRegistro" : "EnBloques"; });

TEST_F(Acumula, LaManeraRapidaDejaLoMismoQueLaDeRegistroEnRegistro) {
  const QString viva2 = "acumviva2", temporal2 = "temporalita8";
  LlenaViva(kViva);
  LlenaViva(viva2);
  CreaTemporal(kTemporal);
  LlenaRespaldo(kTemporal);
  CreaTemporal(temporal2);
  LlenaRespaldo(temporal2);
  // More sales than one group, numbers in use among the new ones.
  S().Ejecuta("insert into tickets (Venta, Fecha, Nombre) select Venta + 100, Fecha, Nombre from tickets;"
              "insert into ticketsdetalle (Venta, Partida, Descrip) select Venta + 100, Partida, Descrip"
              " from ticketsdetalle;", kTemporal);
  S().Ejecuta("insert into tickets (Venta, Fecha, Nombre) select Venta + 100, Fecha, Nombre from tickets;"
              "insert into ticketsdetalle (Venta, Partida, Descrip) select Venta + 100, Partida, Descrip"
              " from ticketsdetalle;", temporal2);
  for (const QString& b : {kViva, viva2})
    S().Ejecuta("insert into tickets (Venta, Nombre) values (108, 'usada'), (109, 'usada'), (115, 'usada');", b);

  ResumenAcumulacion rapida, lenta;
  OpcionesAcumulacion op;
  op.ventasPorBloque = 3;
  ASSERT_TRUE(Corre(kTemporal, rapida, op));
  S().LlenaBases(viva2);
  op.porRegistro = true;
  ASSERT_TRUE(Corre(temporal2, lenta, op));
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join('\n').toStdString();

  EXPECT_EQ(Volcado(kViva), Volcado(viva2));
  EXPECT_EQ(rapida.ventas.agregados, lenta.ventas.agregados);
  EXPECT_EQ(rapida.ventas.lineas, lenta.ventas.lineas);
  EXPECT_EQ(rapida.ventas.omitidos, lenta.ventas.omitidos);
  EXPECT_EQ(rapida.ventas.lineasCompletadas, lenta.ventas.lineasCompletadas);
  EXPECT_EQ(rapida.ventas.agregados, 12);
  S().BorraBase(viva2);
}

TEST_F(Acumula, RespaldoSinVentasNoAgregaNadaYBorraLaTemporal) {
  CreaViva(kViva, 41);
  S().Ejecuta("insert into tickets (Venta, Venta2) values (42, 0);", kViva);
  CreaTemporal(kTemporal);
  QDir().mkpath(S().Datos() + kTemporal + "/Reportes/sub");
  const QString antes = Volcado(kViva);
  ResumenAcumulacion resumen;
  EXPECT_TRUE(Corre(kTemporal, resumen));
  EXPECT_EQ(Volcado(kViva), antes);
  EXPECT_EQ(resumen.ventas.agregados + resumen.ventas.omitidos + resumen.devoluciones.agregados, 0);
  EXPECT_FALSE(ExisteBase(kTemporal));
  EXPECT_FALSE(QFileInfo::exists(S().Datos() + kTemporal));
}

// A line left under the number the next sale gets, without its header, must
// not pass for that sale's line: it is refused, reported, and the temporary
// database is kept so that nothing of the backup is lost.
TEST_P(AcumulaDeAmbasManeras, LineaRechazadaSeInformaYLaTemporalQueda) {
  OpcionesAcumulacion op;
  op.porRegistro = GetParam();
  CreaViva(kViva, 100);
  S().Ejecuta("insert into ticketsdetalle (Venta, Partida, Descrip) values (101, 1, 'huérfana');", kViva);
  CreaTemporal(kTemporal);
  S().Ejecuta("insert into tickets (Venta, Fecha, Nombre) values (5, '2013-04-05', 'cinco');"
              "insert into ticketsdetalle (Venta, Partida, Descrip) values (5, 1, 'uno'), (5, 2, 'dos');",
              kTemporal);
  Guion().Responde(Boton::Aceptar, "Sucedió un error al tratar de agregar el registro en 'ticketsdetalle'");
  ResumenAcumulacion resumen;
  EXPECT_FALSE(Corre(kTemporal, resumen, op));
  EXPECT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(resumen.ventas.fallidos, 1);
  EXPECT_TRUE(resumen.completa);
  EXPECT_FALSE(resumen.temporalBorrada);
  EXPECT_TRUE(ExisteBase(kTemporal));
  EXPECT_EQ(S().Consulta("select Partida, Descrip from ticketsdetalle where Venta=101 order by Partida", kViva),
            QStringList({"1\thuérfana", "2\tdos"}));
}

// A sale the company refuses is reported; no line is written under a number
// without its header, and once the cause is gone the next run brings it.
TEST_P(AcumulaDeAmbasManeras, VentaRechazadaSinPartidasSueltasYLaSiguienteCorridaLaTrae) {
  OpcionesAcumulacion op;
  op.porRegistro = GetParam();
  CreaViva(kViva, 100);
  S().Ejecuta("alter table tickets add unique key UnicoNombre (Nombre);"
              "insert into tickets (Venta, Nombre) values (50, 'repetido');", kViva);
  auto llena = [] {
    CreaTemporal(kTemporal);
    S().Ejecuta("insert into tickets (Venta, Fecha, Nombre) values (1, '2013-04-05', 'uno'),"
                " (2, '2013-04-05', 'repetido'), (3, '2013-04-05', 'tres');"
                "insert into ticketsdetalle (Venta, Partida, Descrip) values (1, 1, 'a'), (2, 1, 'b'), (2, 2, 'c'),"
                " (3, 1, 'd');", kTemporal);
  };
  llena();
  Guion().Responde(Boton::Aceptar, "Sucedió un error al tratar de agregar el registro en 'tickets'");
  ResumenAcumulacion resumen;
  EXPECT_FALSE(Corre(kTemporal, resumen, op));
  EXPECT_EQ(Guion().Cajas().size(), 1u) << Guion().Textos().join('\n').toStdString();
  EXPECT_EQ(resumen.ventas.agregados, 2);
  EXPECT_EQ(resumen.ventas.lineas, 2);
  EXPECT_EQ(resumen.ventas.fallidos, 1);
  EXPECT_TRUE(ExisteBase(kTemporal));
  EXPECT_EQ(S().Consulta("select t.Venta, t.Venta2, d.Descrip from tickets t join ticketsdetalle d using (Venta)"
                         " order by t.Venta", kViva),
            QStringList({"101	1	a", "103	3	d"}));
  EXPECT_EQ(S().Valor("select count(*) from ticketsdetalle where Venta not in (101, 103)", kViva), "0");
  EXPECT_EQ(S().Valor("select Contenido from sistema where Dato='Venta'", kViva), "103");

  S().Ejecuta("delete from tickets where Venta=50;", kViva);
  ASSERT_TRUE(Corre(kTemporal, resumen, op));
  EXPECT_EQ(resumen.ventas.agregados, 1);
  EXPECT_EQ(resumen.ventas.omitidos, 2);
  EXPECT_EQ(S().Consulta("select t.Venta, t.Venta2, d.Descrip from tickets t join ticketsdetalle d using (Venta)"
                         " order by t.Venta, d.Partida", kViva),
            QStringList({"101	1	a", "103	3	d", "104	2	b", "104	2	c"}));
  EXPECT_FALSE(ExisteBase(kTemporal));
}

// The server stops while the merge is writing: what was written stays, the
// temporary database stays, and the next run over the same backup leaves
// every sale exactly once with all its lines.
TEST_F(Acumula, ServidorDetenidoALaMitadYSegundaCorrida) {
  CreaViva(kViva, 0);
  CreaTemporal(kTemporal);
  QStringList ventas, lineas;
  for (int v = 1; v <= 8; ++v) {
    ventas << QStringLiteral("(%1, '2013-05-0%2', 'venta %1')").arg(v * 10).arg(v);
    for (int p = 1; p <= 3; ++p) lineas << QStringLiteral("(%1, %2, 'línea %2')").arg(v * 10).arg(p);
  }
  S().Ejecuta("insert into tickets (Venta, Fecha, Nombre) values " + ventas.join(',') +
                  "; insert into ticketsdetalle (Venta, Partida, Descrip) values " + lineas.join(',') + ";",
              kTemporal);
  S().Ejecuta("insert into devolucionpdv (Devolucion, Fecha, Ticket) values (1, '2013-05-01', 10);", kTemporal);

  OpcionesAcumulacion op;
  op.ventasPorBloque = 3;
  bool detenido = false;
  Guion().AlProcesar([&] {
    // As soon as the first group's headers are in, before their lines.
    if (detenido || S().Valor("select count(*) from tickets", kViva) == "0") return;
    detenido = true;
    S().Detiene();
  });
  ResumenAcumulacion resumen;
  try {
    Corre(kTemporal, resumen, op);
    ADD_FAILURE() << "la acumulación debía fallar";
  } catch (const FallaBD& f) {
    EXPECT_TRUE(f.Inalcanzable()) << f.Descripcion().toStdString();
  }
  Guion().AlProcesar(nullptr);
  ASSERT_TRUE(detenido);
  EXPECT_FALSE(resumen.completa);
  S().Arranca();
  EXPECT_TRUE(ExisteBase(kTemporal));
  EXPECT_EQ(S().Valor("select count(*) from tickets", kViva), "3");
  EXPECT_EQ(S().Valor("select count(*) from ticketsdetalle", kViva), "0");

  ASSERT_TRUE(Corre(kTemporal, resumen, op));
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join('\n').toStdString();
  EXPECT_EQ(resumen.ventas.completados, 3);
  EXPECT_EQ(resumen.ventas.lineasCompletadas, 9);
  EXPECT_EQ(resumen.ventas.agregados, 5);
  EXPECT_EQ(S().Consulta("select Venta2, count(distinct t.Venta), count(d.Partida) from tickets t"
                         " left join ticketsdetalle d using (Venta) group by Venta2 order by Venta2",
                         kViva),
            QStringList({"10\t1\t3", "20\t1\t3", "30\t1\t3", "40\t1\t3", "50\t1\t3", "60\t1\t3", "70\t1\t3",
                         "80\t1\t3"}));
  EXPECT_EQ(S().Consulta("select Venta, Venta2 from tickets order by Venta", kViva),
            QStringList({"1\t10", "2\t20", "3\t30", "4\t40", "5\t50", "6\t60", "7\t70", "8\t80"}));
  EXPECT_EQ(S().Valor("select count(*) from devolucionpdv", kViva), "1");
  EXPECT_FALSE(ExisteBase(kTemporal));
}

TEST_F(Acumula, FallaAntesDeEscribirDejaTodoComoEstaba) {
  CreaViva(kViva, 0);
  CreaTemporal(kTemporal);
  S().Ejecuta("insert into tickets (Venta, Fecha) values (1, '2013-01-01'), (2, '2013-01-02');", kTemporal);
  for (const QString& nombre : {kViva, QStringLiteral("duruzerivorar"), QStringLiteral("temporal-1")}) {
    ResumenAcumulacion resumen;
    EXPECT_THROW(Corre(nombre, resumen), Falla) << nombre.toStdString();
  }
  // Without a current company (an empty name would connect to the general database).
  Bases().cMiBase = "";
  ResumenAcumulacion sinEmpresa;
  EXPECT_THROW(Corre(kTemporal, sinEmpresa), Falla);
  S().LlenaBases(kViva);
  EXPECT_TRUE(ExisteBase(kViva));
  EXPECT_TRUE(ExisteBase("duruzerivorar"));
  EXPECT_TRUE(ExisteBase(kTemporal));
  // The backup's tables must have the columns the merge copies.
  S().Ejecuta("alter table ticketsdetalle drop column ClaveAlterna;", kTemporal);
  ResumenAcumulacion resumen;
  EXPECT_THROW(Corre(kTemporal, resumen), Falla);
  EXPECT_EQ(S().Valor("select count(*) from tickets", kViva), "0");
  EXPECT_TRUE(ExisteBase(kTemporal));
}

}  // namespace

namespace {

// One case of the comparison of the two ways: how the live company and the
// backup are prepared (on top of the tricky case), what must hold after the
// first run. Both ways must leave the same rows and counters, and a second
// run over the same backup must add nothing.
struct CasoManeras {
  const char* nombre;
  std::function<void(const QString& viva, const QString& temporal)> prepara;
  std::function<void(const QString& viva, const ResumenAcumulacion&)> comprueba;
  bool desborda = false;  // the counter runs out: both ways stop at the same sale
  bool rechaza = false;   // a row is refused each run (and takes a number each time)
};

class AcumulaCasos : public Acumula, public ::testing::WithParamInterface<CasoManeras> {};

TEST_P(AcumulaCasos, AmbasManerasIgualesYSegundaCorridaSinEfecto) {
  const CasoManeras& caso = GetParam();
  const QString viva2 = "acumviva2", temporal2 = "temporalita8";
  ResumenAcumulacion resumenes[2];
  const QString vivas[2] = {kViva, viva2}, temporales[2] = {kTemporal, temporal2};
  for (int i = 0; i < 2; ++i) {
    LlenaViva(vivas[i]);
    CreaTemporal(temporales[i]);
    LlenaRespaldo(temporales[i]);
    caso.prepara(vivas[i], temporales[i]);
  }
  QString despues[2];
  for (int corrida = 0; corrida < 2; ++corrida) {
    for (int i = 0; i < 2; ++i) {
      OpcionesAcumulacion op;
      op.porRegistro = i == 1;
      op.ventasPorBloque = 2;
      S().LlenaBases(vivas[i]);
      if (corrida == 1) {
        despues[i] = Volcado(vivas[i]);
        if (!ExisteBase(temporales[i])) {
          CreaTemporal(temporales[i]);
          LlenaRespaldo(temporales[i]);
          caso.prepara(QString(), temporales[i]);
        }
      }
      Guion().Reinicia();
      Guion().RespondeCon([](const Caja&) { return Boton::Aceptar; });  // refused rows are reported
      if (caso.desborda) {
        EXPECT_THROW(Corre(temporales[i], resumenes[i], op), Falla) << i;
      } else {
        EXPECT_NO_THROW(Corre(temporales[i], resumenes[i], op)) << i;
      }
      Guion().RespondeCon(nullptr);
      if (corrida == 0 && i == 0 && caso.comprueba) caso.comprueba(vivas[i], resumenes[i]);
    }
    EXPECT_EQ(Volcado(kViva).toStdString(), Volcado(viva2).toStdString()) << "corrida " << corrida;
    // (Stopped by the counter, the row-by-row way has not yet looked at the
    // sales already merged, which the fast way looks at first.)
    for (auto campo : {&ResumenPasada::agregados, &ResumenPasada::lineas, &ResumenPasada::omitidos,
                       &ResumenPasada::propias, &ResumenPasada::completados, &ResumenPasada::lineasCompletadas})
      if (!caso.desborda || campo == &ResumenPasada::agregados || campo == &ResumenPasada::lineas) {
        EXPECT_EQ(resumenes[0].ventas.*campo, resumenes[1].ventas.*campo) << "corrida " << corrida;
      }
    if (corrida == 1 && !caso.rechaza) {
      for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Volcado(vivas[i]).toStdString(), despues[i].toStdString()) << "la segunda corrida agregó algo";
        EXPECT_EQ(resumenes[i].ventas.agregados + resumenes[i].devoluciones.agregados, 0);
      }
    }
  }
  S().BorraBase(viva2);
  S().BorraBase(temporal2);
}

const CasoManeras kCasosManeras[] = {
    {"TalCual", [](const QString&, const QString&) {}, nullptr},
    // A second till numbered its sales from 1 too: its sales share the marks
    // (number and date) of the first till's, merged before; they are other sales.
    {"DosCajasElMismoDia",
     [](const QString& viva, const QString& temporal) {
       if (!viva.isEmpty())
         S().Ejecuta("insert into tickets (Venta, Fecha, Hora, Usuario, Total, Nombre, Venta2) values"
                     " (60, '2013-05-02', '09:00:00', 'cajaA', 10, 'A uno', 1),"
                     " (61, '2013-05-02', '09:05:00', 'cajaA', 11, 'A dos', 2);"
                     "insert into ticketsdetalle (Venta, Partida, Descrip) values (60, 1, 'de A uno'),"
                     " (61, 1, 'de A dos');",
                     viva);
       S().Ejecuta("insert into tickets (Venta, Fecha, Hora, Usuario, Total, Nombre) values"
                   " (1, '2013-05-02', '10:00:00', 'cajaB', 20, 'B uno'),"
                   " (2, '2013-05-02', '10:05:00', 'cajaB', 21, 'B dos');"
                   "insert into ticketsdetalle (Venta, Partida, Descrip) values (1, 1, 'de B uno'),"
                   " (1, 2, 'de B uno, 2'), (2, 1, 'de B dos');",
                   temporal);
     },
     [](const QString& viva, const ResumenAcumulacion& r) {
       EXPECT_EQ(r.ventas.agregados, 7);
       EXPECT_EQ(r.ventas.completados, 1);  // the tricky case's sale cut short
       EXPECT_EQ(S().Consulta("select t.Nombre, d.Partida, d.Descrip from tickets t join ticketsdetalle d using (Venta)"
                              " where t.Venta2 in (1, 2) order by t.Nombre, d.Partida", viva),
                 QStringList({"A dos\t1\tde A dos", "A uno\t1\tde A uno", "B dos\t1\tde B dos", "B uno\t1\tde B uno",
                              "B uno\t2\tde B uno, 2"}));
     }},
    // The live company keeps dates with their time, or as text: a merged
    // sale is still recognised, and a date keeps its day.
    {"FechaDeLaEmpresaConHora",
     [](const QString& viva, const QString&) {
       if (!viva.isEmpty())
         S().Ejecuta("alter table tickets modify Fecha datetime; alter table ticketsdetalle modify Fecha datetime;"
                     "alter table devolucionpdv modify Fecha datetime;", viva);
     },
     [](const QString& viva, const ResumenAcumulacion& r) {
       EXPECT_EQ(r.ventas.omitidos, 1);
       EXPECT_EQ(S().Valor("select Fecha from tickets where Venta2=5", viva), "2013-04-05 00:00:00");
     }},
    {"FechaDeLaEmpresaComoTexto",
     [](const QString& viva, const QString&) {
       if (!viva.isEmpty())
         S().Ejecuta("alter table tickets modify Fecha varchar(20); alter table ticketsdetalle modify Fecha varchar(20);"
                     "alter table devolucionpdv modify Fecha varchar(20);", viva);
     },
     [](const QString& viva, const ResumenAcumulacion& r) {
       EXPECT_EQ(r.ventas.omitidos, 1);
       EXPECT_EQ(S().Valor("select Fecha from tickets where Venta2=5", viva), "2013-04-05");
       EXPECT_EQ(S().Valor("select Fecha from devolucionpdv where Devolucion2=3", viva), "2013-04-05");
     }},
    // A year below 1000 keeps its century on both ways.
    {"AnioDeTresCifras",
     [](const QString&, const QString& temporal) {
       S().Ejecuta("insert into tickets (Venta, Fecha, Nombre) values (30, '0099-01-01', 'año 99'),"
                   " (31, '0999-12-31', 'año 999');", temporal);
     },
     [](const QString& viva, const ResumenAcumulacion&) {
       EXPECT_EQ(S().Consulta("select Fecha from tickets where Venta2 in (30, 31) order by Venta2", viva),
                 QStringList({"0099-01-01", "0999-12-31"}));
     }},
    // A header the company refuses in the middle of a group: the next sale
    // gets the same number on both ways.
    {"CabeceraRechazada",
     [](const QString& viva, const QString& temporal) {
       if (!viva.isEmpty())
         S().Ejecuta("update tickets set Nombre=concat(Nombre, Venta); alter table tickets add unique key UnicoNombre (Nombre);"
                     "insert into tickets (Venta, Nombre) values (40, 'repetido');", viva);
       S().Ejecuta("update tickets set Nombre='repetido' where Venta=9;", temporal);
     },
     nullptr, false, true},
    // Sales numbered without a gap: groups whose two numberings both run
    // without a gap are written without the table of the group; each line
    // must still land under its own sale, and a line numbered between two
    // sales under none.
    {"VentasSeguidas",
     [](const QString&, const QString& temporal) {
       S().Ejecuta("insert into tickets (Venta, Fecha, Hora, Usuario, Total, Nombre) select seq, '2013-05-03',"
                   " '10:00:00', 'caja', seq, concat('seguida ', seq) from seq_200_to_209;"
                   "insert into ticketsdetalle (Venta, Partida, Descrip) select t.seq, p.seq, concat('de ', t.seq)"
                   " from seq_200_to_209 t join seq_1_to_2 p;"
                   "alter table ticketsdetalle modify Venta double;"
                   "insert into ticketsdetalle (Venta, Partida, Descrip) select seq + 0.5, 1, 'entre dos'"
                   " from seq_200_to_208;",
                   temporal);
     },
     [](const QString& viva, const ResumenAcumulacion&) {
       EXPECT_EQ(S().Valor("select count(*) from tickets t join ticketsdetalle d on d.Venta=t.Venta"
                           " where t.Venta2 between 200 and 209 and d.Descrip=concat('de ', t.Venta2)"
                           " and t.Nombre=concat('seguida ', t.Venta2)",
                           viva),
                 "20");
       EXPECT_EQ(S().Valor("select count(*) from ticketsdetalle where Descrip='entre dos'", viva), "0");
     }},
    // A live table that lost its key holds one number three times, twice as
    // the backup's own sale: the sale is the company's, on both ways, and is
    // neither added nor counted twice.
    {"EmpresaSinLlaveConUnNumeroRepetido",
     [](const QString& viva, const QString& temporal) {
       if (!viva.isEmpty())
         S().Ejecuta(QStringLiteral("alter table tickets drop primary key;"
                                    "insert into tickets (Venta, Nombre) values (5, 'otra con el 5');"
                                    "insert into tickets select * from %1.tickets where Venta=5;"
                                    "insert into tickets select * from %1.tickets where Venta=5;")
                         .arg(temporal),
                     viva);
     },
     [](const QString& viva, const ResumenAcumulacion& r) {
       EXPECT_EQ(r.ventas.propias, 1);
       EXPECT_EQ(S().Valor("select count(*) from tickets where Venta2=5", viva), "0");
       EXPECT_EQ(S().Valor("select count(*) from tickets where Venta=5", viva), "3");
     }},
    // The counter near the largest number: as many sales as SiguienteFolio
    // allows, the counter where it leaves it, then the failure.
    {"ContadorAlFinal",
     [](const QString& viva, const QString&) {
       if (!viva.isEmpty())
         S().Ejecuta("update sistema set Contenido='2147483643' where Dato='Venta';"
                     "insert into ticketsdetalle (Venta, Partida, Descrip) values (52, 2, 'dos'), (52, 3, 'tres');"
                     "insert into tickets (Venta, Nombre) values (2147483645, 'usada');", viva);
     },
     [](const QString& viva, const ResumenAcumulacion& r) {
       EXPECT_EQ(r.ventas.agregados, 3);
       EXPECT_EQ(S().Valor("select Contenido from sistema where Dato='Venta'", viva), "2147483647");
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Casos, AcumulaCasos, ::testing::ValuesIn(kCasosManeras),
                         [](const auto& i) { return std::string(i.param.nombre); });

// A backup of the live company itself (the wrong set picked): every sale is
// already there under its own number; nothing is added, and it is said.
TEST_P(AcumulaDeAmbasManeras, RespaldoDeLaMismaEmpresaNoDuplicaNada) {
  OpcionesAcumulacion op;
  op.porRegistro = GetParam();
  LlenaViva(kViva);
  S().Ejecuta("update tickets set Hora='08:00:00', Usuario='ana', Total=5 where Venta=101;", kViva);
  CreaTemporal(kTemporal);
  for (const char* t : {"tickets", "ticketsdetalle", "devolucionpdv", "devolucionpdvdet"})
    S().Ejecuta(QStringLiteral("insert into %1 select * from %2.%1;").arg(QLatin1String(t), kViva), kTemporal);
  // One sale of today that the company changed since: its number is taken, it is added anew.
  S().Ejecuta("update tickets set Total=6 where Venta=101;", kViva);
  const QString antes = Volcado(kViva);
  ResumenAcumulacion resumen;
  ASSERT_TRUE(Corre(kTemporal, resumen, op));
  EXPECT_EQ(resumen.ventas.propias, 4);
  EXPECT_EQ(resumen.ventas.agregados, 1);
  EXPECT_EQ(resumen.devoluciones.propias, 1);
  EXPECT_EQ(resumen.devoluciones.agregados, 0);
  EXPECT_EQ(S().Valor("select count(*) from tickets", kViva), "6");
  EXPECT_EQ(S().Consulta("select Venta, Venta2, Total from tickets where Venta2=101", kViva),
            QStringList({"102\t101\t5.00"}));
  EXPECT_NE(Volcado(kViva), antes);
  const QString texto = TextoAcumulacion(resumen).join('\n');
  EXPECT_TRUE(texto.contains("ya eran de esta empresa: 4")) << texto.toStdString();
  EXPECT_TRUE(TextoPropias(resumen).contains("misma empresa")) << TextoPropias(resumen).toStdString();
}

}  // namespace
