// "&Proceder": the walk over the companies of a backup, on its own and from
// the restore window.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/VistaPrueba.h"
#include "backup/Respaldo.h"
#include "lib/Costuras.h"
#include "ventanas/frmRestaura.h"
#include "restore/Restaura.h"
#include "lib/Plantilla.h"
#include "sales/AcumulaVentas.h"
#include "lib/BasesDD.h"
#include "startup/Principal.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// BaseDeEmpresa reads the base from the volume name carried in the entry. Only a first volume
// (.001) with no folder in its name gives a base, so a .002 volume, a name starting with "../" and
// an empty name all give an empty string.
TEST(BaseDeEmpresa, TomaElNombreDelPrimerVolumen) {
  // The volume's name travels beside the line: a company part longer than
  // the line's last 20 characters keeps its whole name.
  struct Caso { QString volumen; QString base; };
  const Caso casos[] = {
      {"abr2313e1.001", "abr2313e1"},
      {"ABR2313E12.001", "ABR2313E12"},
      {"abr2313Esucursal_centro_norte.001", "abr2313Esucursal_centro_norte"},
      {"abr2313e1.002", ""},
      {"../abr2313e1.001", ""},
      {"", ""},
  };
  for (const Caso& c : casos) {
    // The list line is 70 filler characters, 10 spaces and the volume name, so a long company part
    // runs past the line's last 20 characters and would be cut if the base came from the line.
    const EntradaEmpresa e{QString(70, 'D') + QString(10, ' ') + c.volumen, c.volumen};
    EXPECT_EQ(BaseDeEmpresa(e), c.base) << c.volumen.toStdString();
  }
}

// Rellena matches each marker regardless of case ('xxx' and 'yYy' count) and does not scan text it
// has already inserted. So the "YYY.CAT" put in place of XXX is not then replaced by the YYY
// value. "XXXX" gives "1X" because only three of the four X form a marker. An empty value simply
// removes its marker.
TEST(Rellena, InsertaCadaValorUnaSolaVez) {
  struct Caso { QString plantilla, x, y, esperado; };
  const Caso casos[] = {
      {"El respaldo 'XXX' no está en la ruta 'YYY'", "YYY.CAT", "/media/XXX", "El respaldo 'YYY.CAT' no está en la ruta '/media/XXX'"},
      {"'XXX' y 'xxx' o 'yYy'", "a", "b", "'a' y 'a' o 'b'"},
      {"sin marcas", "a", "b", "sin marcas"},
      {"XXXX", "1", "2", "1X"},
      {"XXX", "", "b", ""},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(Rellena(c.plantilla, {{"XXX", c.x}, {"YYY", c.y}}), c.esperado) << c.plantilla.toStdString();
}

// Three companies of one backup, and the current company "actual" whose
// sales every restored company receives.
class Proceder : public ::testing::Test {
 protected:
  // Builds three one-company backups in respaldos/ and a current company "actual" in datos/; every
  // test starts from this same layout.
  void SetUp() override {
    // the extraction alone: no database server here
    PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return true; });
    ASSERT_TRUE(raiz.isValid());
    respaldos = raiz.path() + "/respaldos/";
    datos = raiz.path() + "/datos/";
    QDir().mkpath(datos + "actual");
    // Names "actual" as the current database; its sales tables are what each restored company must
    // receive.
    Bases().cMiBase = "actual";
    // Each file of "actual" holds its own name as content, so RevisaRestauradas can tell a file
    // copied from "actual" from one that came out of the backup.
    for (const QString& t : kTablasVentas)
      for (const char* ext : {".frm", ".MYD"}) Graba(datos + "actual/" + t + ext, ("actual " + t + ext).toUtf8());
    // Company k gets suffix k, description "EMPRESA k" and a clientes.myd of Patron(100 * k, k).
    // Its data is then distinct from the other two, while its sales tables all hold "respaldo".
    for (int k = 1; k <= 3; ++k) {
      std::vector<ArchivoRespaldo> archivos = {{"clientes.myd", Patron(100 * k, k)}};
      for (const QString& t : kTablasVentas)
        for (const char* ext : {".frm", ".myd", ".myi"}) archivos.push_back({t + ext, "respaldo"});
      OpcionesRespaldo op;
      op.sufijo = QString::number(k);
      op.descripcion = "EMPRESA " + QString::number(k);
      sets.push_back(EscribeRespaldo(respaldos, archivos, op));
    }
    // The assertion of three entries shows that the general catalog written with the first set
    // lists the companies of all three sets.
    empresas = LlenaEmpresas(respaldos, sets[0].catalogoGeneral);
    ASSERT_EQ(empresas.size(), 3u);
  }

  // Company k is extracted into datos/temporalitak. Its clientes data must match its own pattern,
  // its sales .MYD and .frm files must come from "actual", and the index tickets.MYI must keep the
  // backup's content. The backup's lower-case names are read back here with upper-case extensions.
  void RevisaRestauradas() {
    for (int k = 1; k <= 3; ++k) {
      const QString t = datos + "temporalita" + QString::number(k) + "/";
      EXPECT_EQ(Lee(t + "clientes.MYD"), Patron(100 * k, k)) << k;
      // Both companies get the same current sales.
      EXPECT_EQ(Lee(t + "tickets.MYD"), "actual tickets.MYD") << k;
      EXPECT_EQ(Lee(t + "devolucionpdvdet.frm"), "actual devolucionpdvdet.frm") << k;
      EXPECT_EQ(Lee(t + "tickets.MYI"), "respaldo") << k;
    }
  }

  // QTemporaryDir removes the whole tree when the fixture is destroyed, so each test sees only its
  // own files.
  QTemporaryDir raiz;
  // Both paths end in '/', so file and folder names are appended directly.
  QString respaldos, datos;
  // One set per company in creation order: sets[1] is company 2.
  std::vector<SetRespaldo> sets;
  std::vector<EntradaEmpresa> empresas;
};

// With 0 as the second argument the walk stops at once with SinRespaldos after a single ERROR box.
// The confirmation callback is never run.
TEST_F(Proceder, SinRespaldosLoDiceYNoPregunta) {
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  bool confirmada = false;
  Guion().Responde(Boton::Aceptar, "La lista de respaldos está vacía");
  EXPECT_EQ(ProcedeRestauracion(vista, 0, empresas, [&] { confirmada = true; }), FinProceder::SinRespaldos);
  EXPECT_FALSE(confirmada);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
}

// Answering No ends with NoConfirmada and calls no callback. The question box uses the title
// "Restaurar", the question icon and Yes/No buttons with No as the default.
TEST_F(Proceder, SinConfirmacionNoRestauraNada) {
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  bool confirmada = false;
  Guion().Responde(Boton::No, "Confirme si desea restaurar la información desde el respaldo elegido:");
  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas, [&] { confirmada = true; }), FinProceder::NoConfirmada);
  EXPECT_FALSE(confirmada);
  const Caja& c = Guion().Cajas()[0];
  EXPECT_EQ(c.titulo, "Restaurar");
  EXPECT_EQ(c.icono, Icono::Pregunta);
  EXPECT_EQ(c.botones, Botones::SiNo);
  EXPECT_EQ(c.porDefecto, Boton::No);
  // Only "actual" is left in datos/, so nothing was extracted before the confirmation.
  EXPECT_EQ(QDir(datos).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"actual"});
}

// Each company of a set replaces the current company in turn: the boxes say
// so before the confirmation and at the end name every company with the
// database it went into, the one that stays, and where the former files are.
TEST_F(Proceder, TresEmpresasConOrdinalesUnoDosYTres) {
  // the replacement sets the current company aside, once per run
  PonPasoVerificacion([this](VistaRestaura&, QString&, std::int16_t) { return QDir().mkpath(datos + "dshactual"); });
  // The verification step above creates dshactual, standing in for setting "actual" aside; the
  // final box must still mention that folder once.
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  bool confirmada = false;

  // The databases are used in order datos1, datos2, datos3, and Label5 shows each name in turn
  // while its company is processed.
  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas, [&] { confirmada = true; }), FinProceder::Completa);
  EXPECT_TRUE(confirmada);
  EXPECT_EQ(vista.bases, (std::vector<QString>{"datos1", "datos2", "datos3"}));
  EXPECT_EQ(vista.historia[Control::Label5], (std::vector<QString>{"datos1", "datos2", "datos3"}));
  RevisaRestauradas();
  // At the end every progress label and both percentage controls are hidden again.
  for (Control c : {Control::Label5, Control::Label6, Control::Label7, Control::Porcen1, Control::Porcen2})
    EXPECT_FALSE(vista.visibles[c]);
  // The confirmation lists each company as its first volume and description, with '\r' between
  // lines, and names the folder where "actual" is set aside.
  EXPECT_EQ(Guion().Cajas()[0].texto,
            "Confirme si desea restaurar la información desde el respaldo elegido:\r\r"
            "El respaldo tiene 3 empresas y cada una reemplazará, una tras otra, a 'actual'; al final 'actual' "
            "tendrá la última que se restaure:\r"
            "  abr2313E1.001  EMPRESA 1\r  abr2313E2.001  EMPRESA 2\r  abr2313E3.001  EMPRESA 3\r"
            "Lo que 'actual' tiene ahora se aparta una sola vez, en '" + datos + "dshactual', y ahí se conserva.");
  // The final box names, for each company but the last, the volume that replaced it, and says the
  // last one stays; it uses the title "Atención" and the information icon.
  const Caja& fin = Guion().Cajas().back();
  EXPECT_EQ(fin.texto, "Restauración efectuada\r\r"
                       "abr2313E1.001  EMPRESA 1: se restauró en 'actual'; después la reemplazó abr2313E2.001\r"
                       "abr2313E2.001  EMPRESA 2: se restauró en 'actual'; después la reemplazó abr2313E3.001\r"
                       "abr2313E3.001  EMPRESA 3: se restauró en 'actual' y es la que queda\r"
                       "Lo que 'actual' tenía antes de esta restauración quedó en '" + datos + "dshactual'.");
  EXPECT_EQ(fin.titulo, "Atención");
  EXPECT_EQ(fin.icono, Icono::Informacion);
}

// A company that fails is named with the reason; the progress does not show
// the company before it meanwhile (its last file, its bars at 100).
TEST_F(Proceder, UnaEmpresaFallidaNoDetieneLasDemasYSeNombraAlFinal) {
  // Deleting the catalog of the second set makes company 2 fail with error 53 while companies 1
  // and 3 still restore.
  QFile::remove(respaldos + sets[1].catalogo);
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  QString archivoAlFallar = "<ninguna caja>";
  int barra1 = -1, barra2 = -1;
  // The callback answers every box and, when the error 53 box appears, records what Label6 and
  // both bars show at that moment.
  Guion().RespondeCon([&](const Caja& c) {
    if (c.titulo == "Restaurar") return Boton::Si;
    if (c.texto.startsWith("Error No. 53")) {
      archivoAlFallar = vista.Texto(Control::Label6);
      barra1 = vista.barra1.valores.back();
      barra2 = vista.barra2.valores.back();
    }
    return Boton::Aceptar;
  });

  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas), FinProceder::Incompleta);
  // Company 3 was extracted after the failure, and no folder was left for company 2.
  EXPECT_EQ(Lee(datos + "temporalita3/clientes.MYD"), Patron(300, 3));
  EXPECT_FALSE(QFile::exists(datos + "temporalita2"));
  // Label6 is empty and both bars are at 0 when the error is shown. The progress was reset before
  // company 2 began, instead of still showing company 1's last file at 100.
  EXPECT_EQ(archivoAlFallar, "");
  EXPECT_EQ(barra1, 0);
  EXPECT_EQ(barra2, 0);
  // one box that does not say the restore was done
  const Caja& fin = Guion().Cajas().back();
  // Since company 2 failed, company 1 is reported as replaced by company 3. The reason for the
  // failure is given with the catalog path, and the box uses the ERROR title and icon.
  EXPECT_EQ(fin.texto, "La restauración no se completó.\r\r"
                       "abr2313E1.001  EMPRESA 1: se restauró en 'actual'; después la reemplazó abr2313E3.001\r"
                       "abr2313E2.001  EMPRESA 2: no se restauró: Error No. 53: No se ha encontrado el archivo (" +
                           respaldos + sets[1].catalogo + ")\r"
                       "abr2313E3.001  EMPRESA 3: se restauró en 'actual' y es la que queda");
  EXPECT_EQ(fin.titulo, "ERROR");
  EXPECT_EQ(fin.icono, Icono::Error);
}

// Nothing restored: the current company is named as unchanged.
TEST_F(Proceder, NingunaEmpresaRestauradaDiceQueLaActualNoCambio) {
  // A verification step that always fails makes every company count as not restored, with no
  // reason given.
  PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return false; });
  // AcumuladaVentas mode merges each company's sales into "actual".
  VistaPrueba vista(Modo::AcumuladaVentas, respaldos, datos);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "La restauración no se completó.\r\r"
                                   "abr2313E1.001  EMPRESA 1: no se restauró\r"
                                   "abr2313E2.001  EMPRESA 2: no se restauró\r"
                                   "abr2313E3.001  EMPRESA 3: no se restauró\r"
                                   "'actual' no cambió.");
  // The scripted final box ends with "'actual' no cambió.", and the run ends as Incompleta.
  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas), FinProceder::Incompleta);
  // a merge of several companies replaces nothing: no notice before
  EXPECT_FALSE(Guion().Cajas()[0].texto.contains("reemplazará"));
}

// No first volume of the backup in the folder: nothing is restored, and the
// end says so instead of "Restauración efectuada".
TEST_F(Proceder, SinEmpresasNoDiceQueSeRestauro) {
  // With an empty company list the confirmation is still asked, but the walk ends as Incompleta
  // with an error-icon box.
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "La restauración no se efectuó");
  EXPECT_EQ(ProcedeRestauracion(vista, 1, {}), FinProceder::Incompleta);
  EXPECT_FALSE(Guion().Cajas().back().texto.contains("efectuada"));
  EXPECT_EQ(Guion().Cajas().back().icono, Icono::Error);
}

// Config().rutaDatos points the window at the test data folder. Typing the path fills the backup
// and company lists, and clicking Command1 runs the same walk as ProcedeRestauracion.
TEST_F(Proceder, DesdeLaVentanaDeRestauracion) {
  Config().rutaDatos = datos;
  frmRestaura ventana(Modo::ExceptuandoVentas);
  ventana.txtRuta->setText(respaldos);
  ASSERT_EQ(ventana.lstEmpresas->count(), 3);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");

  ventana.Command1->click();

  RevisaRestauradas();
  // After a completed run, Command1 and cmdExaminar stay disabled, Label5 is hidden and the dialog
  // is accepted.
  EXPECT_FALSE(ventana.Command1->isEnabled());
  EXPECT_FALSE(ventana.cmdExaminar->isEnabled());
  EXPECT_TRUE(ventana.Label5->isHidden());
  EXPECT_EQ(ventana.result(), QDialog::Accepted);
  // BaseRestaurada reports the last database used, datos3 for the third company.
  EXPECT_EQ(ventana.BaseRestaurada(), "datos3");
  // From the window, the confirmation also names the chosen general catalog and the date read from
  // its name before listing the companies.
  EXPECT_TRUE(Guion().Cajas()[0].texto.startsWith(
      "Confirme si desea restaurar la información desde el respaldo elegido:\r"
      "abr2313G.CAT (Respaldo efectuado el 23 de abril del 2013)\r\rEl respaldo tiene 3 empresas"))
      << Guion().Cajas()[0].texto.toStdString();
  // the last box names the companies and the database they went into
  EXPECT_TRUE(Guion().Cajas()[1].texto.endsWith("abr2313E3.001  EMPRESA 3: se restauró en 'actual' y es la que queda"))
      << Guion().Cajas()[1].texto.toStdString();
}

// The folder typed with spaces around it: the restore reads the folder the
// lists came from.
TEST_F(Proceder, VentanaConEspaciosAlrededorDeLaRutaRestauraDeEsaCarpeta) {
  Config().rutaDatos = datos;
  frmRestaura ventana(Modo::ExceptuandoVentas);
  // chopped(1) drops the trailing '/', and spaces go on both sides; the lists must still show the
  // three companies of that folder.
  ventana.txtRuta->setText("   " + respaldos.chopped(1) + "  ");
  ASSERT_EQ(ventana.lstEmpresas->count(), 3);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  ventana.Command1->click();
  RevisaRestauradas();
  // Exactly two boxes, the confirmation and the end, so no error box came from the padded path.
  EXPECT_EQ(Guion().Cajas().size(), 2u) << Guion().Textos().join('\n').toStdString();
}

// The merge's summary of every company is in the window's final box.
TEST_F(Proceder, VentanaDeVentasMuestraElResumenDeLaAcumulacion) {
  // The step reports a summary with 6 * ordinal tickets added. Ordinals 1, 2 and 3 give 6, 12 and
  // 18, so "18" in the final box proves the third company's summary is there too.
  PonPasoVerificacion([](VistaRestaura& vista, QString& base, std::int16_t ordinal) {
    ResumenAcumulacion r;
    r.base = base;
    r.ventas.agregados = 6 * ordinal;
    r.ventas.lineas = 9;
    r.devoluciones.agregados = 1;
    r.completa = r.temporalBorrada = true;
    vista.InformaAcumulacion(r);
    return true;
  });
  Config().rutaDatos = datos;
  Bases().cMiBase = "actual";
  frmRestaura ventana(Modo::AcumuladaVentas);
  ventana.txtRuta->setText(respaldos);
  Guion().Responde(Boton::Si, "Confirme");
  // The scripted text shows that the first summary is for temporalita1 with 6 tickets, so ordinals
  // start at 1.
  Guion().Responde(Boton::Aceptar, "Restauración efectuada\r\r"
                                   "abr2313E1.001  EMPRESA 1: sus ventas se acumularon en 'actual'\r"
                                   "abr2313E2.001  EMPRESA 2: sus ventas se acumularon en 'actual'\r"
                                   "abr2313E3.001  EMPRESA 3: sus ventas se acumularon en 'actual'\r\r"
                                   "Acumulación de ventas de 'temporalita1' en 'actual':\r"
                                   "  Tickets agregados: 6 (9 partidas); ya acumulados: 0\r");
  ventana.Command1->click();
  const QString fin = Guion().Cajas().back().texto;
  EXPECT_TRUE(fin.contains("Tickets agregados: 18 (9 partidas)")) << fin.toStdString();
  EXPECT_TRUE(fin.contains("Devoluciones agregadas: 1")) << fin.toStdString();
  // One temporary-database line per company: three companies give three lines.
  EXPECT_EQ(fin.count("La base de datos temporal se borró."), 3);
  EXPECT_EQ(Guion().Cajas().back().icono, Icono::Informacion);
}

// From the confirmation to the last box nothing done to the window changes
// what is restored: keys typed in the path box, a path put there, another
// backup or company selected. Another folder holds a set of the same name.
TEST_F(Proceder, VentanaNadaDeLoQueSeHaceDuranteLaCorridaCambiaLoQueSeRestaura) {
  // The other folder holds three sets with the same catalog names but different data, so any
  // switch to it would show in RevisaRestauradas.
  const QString otra = raiz.path() + "/otra/";
  for (int k = 1; k <= 3; ++k) {
    OpcionesRespaldo op;
    op.sufijo = QString::number(k);
    op.descripcion = "OTRA " + QString::number(k);
    EscribeRespaldo(otra, {{"clientes.myd", "de la otra carpeta"}}, op);
  }
  OpcionesRespaldo mas;
  mas.codigoFecha = "dic3112";
  // A second backup with another date code gives lstArchivos two entries, while the one chosen
  // stays abr2313G.CAT.
  EscribeRespaldo(respaldos, {{"clientes.myd", "de otro respaldo"}}, mas);
  Config().rutaDatos = datos;
  frmRestaura ventana(Modo::ExceptuandoVentas);
  ventana.show();
  ventana.txtRuta->setText(respaldos);
  ASSERT_EQ(ventana.RespaldoElegido(), "abr2313G.CAT");
  ASSERT_EQ(ventana.lstArchivos->count(), 2);
  bool tocada = false;
  // AlProcesar runs its callback while the run is processing. The guard makes the body act only
  // once, when the first database is in use and Label6 already names a file.
  Guion().AlProcesar([&] {
    // once, while the first company is extracted
    if (tocada || ventana.BaseRestaurada() != "datos1" || ventana.Label6->text().isEmpty()) return;
    tocada = true;
    EXPECT_TRUE(ventana.RestauracionEnCurso());
    for (QWidget* w : std::initializer_list<QWidget*>{ventana.txtRuta, ventana.cmdExaminar, ventana.lstArchivos,
                                                      ventana.lstEmpresas, ventana.Command1})
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Typed keys must leave the path unchanged while the window is busy; the setText, row changes
    // and click below then try every other way of changing the source.
    ventana.txtRuta->setFocus();
    QTest::keyClicks(ventana.txtRuta, "/x'");
    QTest::keyClick(ventana.txtRuta, Qt::Key_Backspace);
    QTest::keyClick(ventana.txtRuta, Qt::Key_Down);
    EXPECT_EQ(ventana.txtRuta->text(), respaldos);
    ventana.txtRuta->setText(otra);
    ventana.lstArchivos->setCurrentRow(1);
    ventana.lstEmpresas->setCurrentRow(2);
    ventana.cmdExaminar->click();
  });
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");

  ventana.Command1->click();

  EXPECT_TRUE(tocada);
  RevisaRestauradas();   // the three companies of the folder confirmed
  // No folder browse was opened, and the company list still has three entries, so the click on
  // cmdExaminar did nothing during the run.
  EXPECT_TRUE(Guion().examinadas.empty());
  EXPECT_EQ(ventana.lstEmpresas->count(), 3);
  EXPECT_EQ(Guion().Cajas().size(), 2u) << Guion().Textos().join('\n').toStdString();
  EXPECT_EQ(ventana.result(), QDialog::Accepted);
}

// After a No, the window keeps Command1 and cmdExaminar enabled for another try, and no company
// folder was created.
TEST_F(Proceder, VentanaSinConfirmacionSigueAbiertaYUsable) {
  Config().rutaDatos = datos;
  frmRestaura ventana(Modo::ExceptuandoVentas);
  ventana.txtRuta->setText(respaldos);
  Guion().Responde(Boton::No, "Confirme");
  ventana.Command1->click();
  EXPECT_TRUE(ventana.Command1->isEnabled());
  EXPECT_TRUE(ventana.cmdExaminar->isEnabled());
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
}

// An empty folder leaves lstArchivos with no entries. The click shows the empty-list box, Command1
// stays enabled and the dialog is not accepted.
TEST_F(Proceder, VentanaSinRespaldosLoDiceYSigueAbierta) {
  Config().rutaDatos = datos;
  frmRestaura ventana(Modo::ExceptuandoVentas);
  QDir().mkpath(raiz.path() + "/vacia");
  ventana.txtRuta->setText(raiz.path() + "/vacia/");
  ASSERT_EQ(ventana.lstArchivos->count(), 0);
  Guion().Responde(Boton::Aceptar, "La lista de respaldos está vacía");
  ventana.Command1->click();
  EXPECT_TRUE(ventana.Command1->isEnabled());
  EXPECT_NE(ventana.result(), QDialog::Accepted);
}

}  // namespace
