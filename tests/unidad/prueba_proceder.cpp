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
#include "ventanas/frmRestaura.h"
#include "restore/Restaura.h"
#include "startup/BasesDD.h"
#include "startup/Principal.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QLineEdit>

using namespace restaura;
using namespace restaura::pruebas;

namespace {

TEST(BaseDeEmpresa, TomaElNombreDelPrimerVolumenDeLaLinea) {
  const QString descripcion = QString(70, 'D') + QString(10, ' ');
  struct Caso { QString linea; QString base; };
  const Caso casos[] = {
      {descripcion + "abr2313e1.001", "abr2313e1"},
      {descripcion + "ABR2313E12.001", "ABR2313E12"},
      {descripcion + "abr2313e1.001  ", "abr2313e1"},
      {descripcion + "abr2313e1.002", ""},
      {"", ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(BaseDeEmpresa(c.linea), c.base) << c.linea.toStdString();
}

// Three companies of one backup, and the current company "actual" whose
// sales every restored company receives.
class Proceder : public ::testing::Test {
 protected:
  void SetUp() override {
    // the extraction alone: no database server here
    PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return true; });
    ASSERT_TRUE(raiz.isValid());
    respaldos = raiz.path() + "/respaldos/";
    datos = raiz.path() + "/datos/";
    QDir().mkpath(datos + "actual");
    Bases().cMiBase = "actual";
    for (const QString& t : kTablasVentas)
      for (const char* ext : {".frm", ".MYD"}) Graba(datos + "actual/" + t + ext, ("actual " + t + ext).toUtf8());
    for (int k = 1; k <= 3; ++k) {
      std::vector<ArchivoRespaldo> archivos = {{"clientes.myd", Patron(100 * k, k)}};
      for (const QString& t : kTablasVentas)
        for (const char* ext : {".frm", ".myd", ".myi"}) archivos.push_back({t + ext, "respaldo"});
      OpcionesRespaldo op;
      op.sufijo = QString::number(k);
      op.descripcion = "EMPRESA " + QString::number(k);
      sets.push_back(EscribeRespaldo(respaldos, archivos, op));
    }
    empresas = LlenaEmpresas(respaldos, sets[0].catalogoGeneral);
    ASSERT_EQ(empresas.size(), 3);
  }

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

  QTemporaryDir raiz;
  QString respaldos, datos;
  std::vector<SetRespaldo> sets;
  QStringList empresas;
};

TEST_F(Proceder, SinRespaldosLoDiceYNoPregunta) {
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  bool confirmada = false;
  Guion().Responde(Boton::Aceptar, "La lista de respaldos está vacía");
  EXPECT_EQ(ProcedeRestauracion(vista, 0, empresas, [&] { confirmada = true; }), FinProceder::SinRespaldos);
  EXPECT_FALSE(confirmada);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
}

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
  EXPECT_EQ(QDir(datos).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"actual"});
}

TEST_F(Proceder, TresEmpresasConOrdinalesUnoDosYTres) {
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  bool confirmada = false;

  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas, [&] { confirmada = true; }), FinProceder::Completa);
  EXPECT_TRUE(confirmada);
  EXPECT_EQ(vista.bases, (std::vector<QString>{"datos1", "datos2", "datos3"}));
  EXPECT_EQ(vista.historia[Control::Label5], (std::vector<QString>{"datos1", "datos2", "datos3"}));
  RevisaRestauradas();
  for (Control c : {Control::Label5, Control::Label6, Control::Label7, Control::Porcen1, Control::Porcen2})
    EXPECT_FALSE(vista.visibles[c]);
  const Caja& fin = Guion().Cajas().back();
  EXPECT_EQ(fin.texto, "Restauración efectuada");
  EXPECT_EQ(fin.titulo, "Atención");
  EXPECT_EQ(fin.icono, Icono::Informacion);
}

TEST_F(Proceder, UnaEmpresaFallidaNoDetieneLasDemasYSeNombraAlFinal) {
  QFile::remove(respaldos + sets[1].catalogo);
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Error No. 53");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");

  EXPECT_EQ(ProcedeRestauracion(vista, 1, empresas), FinProceder::Incompleta);
  EXPECT_TRUE(Guion().Cajas().back().texto.contains("No se restauró: datos2"));
  EXPECT_EQ(Lee(datos + "temporalita3/clientes.MYD"), Patron(300, 3));
  EXPECT_FALSE(QFile::exists(datos + "temporalita2"));
}

TEST_F(Proceder, DesdeLaVentanaDeRestauracion) {
  Config().rutaDatos = datos;
  frmRestaura ventana(Modo::ExceptuandoVentas);
  ventana.txtRuta->setText(respaldos);
  ASSERT_EQ(ventana.lstEmpresas->count(), 3);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");

  ventana.Command1->click();

  RevisaRestauradas();
  EXPECT_FALSE(ventana.Command1->isEnabled());
  EXPECT_FALSE(ventana.cmdExaminar->isEnabled());
  EXPECT_TRUE(ventana.Label5->isHidden());
  EXPECT_EQ(ventana.result(), QDialog::Accepted);
  EXPECT_EQ(ventana.BaseRestaurada(), "datos3");
}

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
