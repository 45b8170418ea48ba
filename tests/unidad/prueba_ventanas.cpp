// The windows, offscreen: the main window, the restore window and the Qt
// message boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/InterfazGuion.h"
#include "lib/Regional.h"
#include "ventanas/frmRestaura.h"
#include "ventanas/QtInterfaz.h"
#include "lib/libQTRM.h"
#include "lib/BasesDD.h"
#include "ventanas/Form1.h"
#include "startup/Principal.h"

using namespace restaura;
using restaura::pruebas::Graba;
using restaura::pruebas::Guion;

namespace {

QString Descripcion(const QString& texto) { return texto.leftJustified(70, u' ', true); }

// A first volume: 10 bytes the program skips, then the company's description.
void EscribeVolumen(const QString& ruta, const QString& descripcion) {
  Graba(ruta, "RESPALDO01" + Descripcion(descripcion).toLatin1() + QByteArray(500, 'x'));
}

QString Linea(const QString& descripcion, const QString& volumen) {
  return Descripcion(descripcion) + QString(10, u' ') + volumen;
}

QStringList Elementos(const QListWidget* l) {
  QStringList r;
  for (int i = 0; i < l->count(); ++i) r << l->item(i)->text();
  return r;
}

// Shows the window and makes it the active one, as a user's click would.
void Activa(QWidget& w) {
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// Runs `f` on the first modal window that comes up while `accion` runs.
void AlAbrirseModal(const std::function<void(QWidget*)>& f, const std::function<void()>& accion) {
  bool hecho = false;
  QTimer vigia;
  vigia.setInterval(5);
  QObject::connect(&vigia, &QTimer::timeout, [&] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || hecho) return;
    hecho = true;
    vigia.stop();
    QPointer<QWidget> ventana(m);
    f(m);
    // a check that failed half-way must not leave the window waiting
    if (ventana && ventana->isVisible()) ventana->close();
  });
  vigia.start();
  accion();
  EXPECT_TRUE(hecho) << "no modal window came up";
}

QRect Disponible(const QWidget& w) {
  return (w.screen() ? w.screen() : QGuiApplication::primaryScreen())->availableGeometry();
}

// Saves what a window shows, for a person to look at, when RESTAURA_CAPTURAS
// names a folder.
void Captura(QWidget& w, const QString& nombre) {
  const QString carpeta = qEnvironmentVariable("RESTAURA_CAPTURAS");
  if (carpeta.isEmpty()) return;
  w.grab().save(carpeta + "/" + nombre + "-" + qEnvironmentVariable("QT_SCALE_FACTOR", "1") + ".png");
}

// The window lies on the screen, and each control inside the window with at
// least its minimum size (a button as wide as its text).
void CabeEnLaPantalla(QWidget& ventana, std::initializer_list<QWidget*> controles) {
  QApplication::processEvents();
  const QRect pantalla = Disponible(ventana);
  EXPECT_TRUE(pantalla.contains(ventana.frameGeometry()))
      << ventana.objectName().toStdString() << ": " << ventana.frameGeometry().width() << "x"
      << ventana.frameGeometry().height() << "+" << ventana.frameGeometry().x() << "+" << ventana.frameGeometry().y()
      << " en " << pantalla.width() << "x" << pantalla.height();
  for (QWidget* c : controles) {
    const QRect r(c->mapTo(&ventana, QPoint(0, 0)), c->size());
    EXPECT_TRUE(ventana.rect().contains(r)) << c->objectName().toStdString();
    EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
    EXPECT_GE(c->height(), c->minimumSizeHint().height()) << c->objectName().toStdString();
    if (auto* b = qobject_cast<QPushButton*>(c)) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << c->objectName().toStdString();
    }
  }
}

// A folder of backups made by hand: two backups with their general catalogs,
// first volumes of three companies, a second volume, a company catalog, and a
// backup whose name holds no date.
struct CarpetaRespaldos {
  QTemporaryDir dir;
  QString ruta = dir.path();
  CarpetaRespaldos() {
    Graba(ruta + "/abr2313G.CAT", "");
    EscribeVolumen(ruta + "/abr2313E1.001", "EMPRESA UNO, S.A.");
    EscribeVolumen(ruta + "/abr2313E2.001", "COMERCIAL DOS");
    Graba(ruta + "/abr2313E1.002", QByteArray(100, 'y'));
    Graba(ruta + "/abr2313E1.cat", "\"tickets.frm\",10\r\n");
    Graba(ruta + "/ene0513G.CAT", "");
    EscribeVolumen(ruta + "/ene0513E7.001", "SIETE");
    Graba(ruta + "/xyz9999G.CAT", "");
    EscribeVolumen(ruta + "/xyz9999E3.001", "SIN FECHA");
  }
};

class Ventanas : public ::testing::Test {
 protected:
  void SetUp() override {
    vacia_ = std::make_unique<QTemporaryDir>();
    Config().carpetaPrograma = vacia_->path();
    Config().rutaDatos = "/srv/mysql/";
    Config().archivoIni = vacia_->path() + "/Restaura.ini";
    Bases() = BasesDD{};
    Bases().cMiBase = "datos1";
    Bases().cRuta = "127.0.0.1";
  }
  std::unique_ptr<QTemporaryDir> vacia_;
};

// A restore window that counts "&Proceder" instead of restoring.
class frmRestauraContada : public frmRestaura {
 public:
  using frmRestaura::frmRestaura;
  int procederes = 0;

 protected:
  void Proceder() override { ++procederes; }
};

}  // namespace

// ---------------- Form1 ----------------

TEST_F(Ventanas, Form1MuestraVersionYDatosDeLaRestauracion) {
  const QString version = QString("%1.%2.%3")
                              .arg(RESTAURA_VERSION_MAYOR)
                              .arg(RESTAURA_VERSION_MENOR)
                              .arg(RESTAURA_VERSION_REVISION);
  for (const QString& empresa : {QString("datos1"), QString()}) {
    Bases().cMiBase = empresa;
    Form1 f;
    EXPECT_EQ(f.windowTitle(), "Restauración especial, ODPremium.   Ver. " + version);
    EXPECT_EQ(f.Label1->text(), "  Base de datos: " + empresa + "\n   Servidor: 127.0.0.1\n"
                                "   Ruta de las bases de datos: /srv/mysql/");
    EXPECT_EQ(f.optOpcion[0]->text(), "Restaurar &toda la información (exceptuando ventas)");
    EXPECT_EQ(f.optOpcion[1]->text(), "Restaurar (y acumular) &ventas");
    EXPECT_EQ(f.Command1->text(), "&Proceder");
  }
}

TEST_F(Ventanas, Form1EmpiezaEnLaPrimeraOpcionYEnterMueveElFoco) {
  Form1 f;
  Activa(f);
  EXPECT_TRUE(f.optOpcion[0]->isChecked());
  EXPECT_EQ(QApplication::focusWidget(), f.optOpcion[0]);
  // the tab stop of the options is the one selected: Enter goes on to the button
  QTest::keyClick(f.optOpcion[0], Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), f.Command1);
  EXPECT_TRUE(f.optOpcion[0]->isChecked());
  // the arrows move between the options and select them
  f.optOpcion[0]->setFocus();
  QTest::keyClick(f.optOpcion[0], Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), f.optOpcion[1]);
  EXPECT_TRUE(f.optOpcion[1]->isChecked());
  QTest::keyClick(f.optOpcion[1], Qt::Key_Enter);
  EXPECT_EQ(QApplication::focusWidget(), f.Command1);
  EXPECT_EQ(Guion().focos, (std::vector<bool>{true, true}));
  // typed letters are not swallowed by the key routine
  QTest::keyClick(f.optOpcion[1], Qt::Key_A);
  EXPECT_EQ(Guion().bips, 0);
}

TEST_F(Ventanas, Form1DobleClicAbreElArchivoDeConfiguracion) {
  Form1 f;
  Activa(f);
  QTest::mouseDClick(&f, Qt::LeftButton, {}, QPoint(f.width() - 3, f.height() - 3));
  EXPECT_EQ(Guion().documentos, std::vector<QString>{Config().archivoIni});
}

TEST_F(Ventanas, Form1ProcederAbreLaVentanaDelModoElegido) {
  struct Caso { int opcion; QString objeto, titulo; Modo modo; };
  const Caso casos[] = {
      {-1, "frmRestaura", "Restauración, exceptuando ventas (base de datos: datos1)",
       Modo::ExceptuandoVentas},
      {1, "frmRestaura2", "Restauración acumulada de ventas (base de datos: datos1)",
       Modo::AcumuladaVentas},
      {0, "frmRestaura", "Restauración, exceptuando ventas (base de datos: datos1)",
       Modo::ExceptuandoVentas},
  };
  Form1 f;
  Activa(f);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.opcion);
    if (c.opcion >= 0) f.optOpcion[c.opcion]->setChecked(true);
    AlAbrirseModal(
        [&](QWidget* m) {
          auto* v = qobject_cast<frmRestaura*>(m);
          ASSERT_NE(v, nullptr);
          EXPECT_EQ(v->objectName(), c.objeto);
          EXPECT_EQ(v->windowTitle(), c.titulo);
          EXPECT_EQ(v->ModoRestauracion(), c.modo);
          EXPECT_TRUE(v->isModal());
          v->close();
        },
        [&] {
          // by the mouse, or by Enter on the focused button
          if (c.opcion == 0) {
            f.Command1->setFocus();
            QTest::keyClick(f.Command1, Qt::Key_Return);
          } else {
            QTest::mouseClick(f.Command1, Qt::LeftButton);
          }
        });
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(f.optOpcion[0]->isChecked(), c.opcion != 1);
    EXPECT_EQ(f.optOpcion[1]->isChecked(), c.opcion == 1);
  }
}

// ---------------- Restore window ----------------

TEST_F(Ventanas, RestauraAlCargarListaLosRespaldosDeLaCarpetaDelPrograma) {
  CarpetaRespaldos r;
  Config().carpetaPrograma = r.ruta;
  Config().rutaDatos = "/srv/mysql";
  frmRestaura v(Modo::AcumuladaVentas);
  EXPECT_EQ(v.windowTitle(), "Restauración acumulada de ventas (base de datos: datos1)");
  EXPECT_EQ(v.Label4->text(), "/srv/mysql/");
  EXPECT_EQ(v.RutaDestino(), "/srv/mysql/");
  EXPECT_EQ(v.txtRuta->text(), r.ruta + "/");
  EXPECT_EQ(Elementos(v.lstArchivos), (QStringList{"abr2313G.CAT", "ene0513G.CAT", "xyz9999G.CAT"}));
  EXPECT_EQ(v.lstArchivos->currentRow(), 0);
  EXPECT_EQ(v.Label9->text(), "Respaldo efectuado el 23 de abril del 2013");
  // only the first volumes of the backup selected
  EXPECT_EQ(Elementos(v.lstEmpresas), (QStringList{Linea("EMPRESA UNO, S.A.", "abr2313E1.001"),
                                                   Linea("COMERCIAL DOS", "abr2313E2.001")}));
  EXPECT_EQ(v.lstEmpresas->currentRow(), 0);

  for (QWidget* w : std::initializer_list<QWidget*>{v.Label5, v.Label6, v.Label7, v.pctPorcen1,
                                                    v.pctPorcen2})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  for (const char* nombre : {"txtRuta", "lstArchivos", "lstEmpresas", "Label1", "Label2", "Label3",
                             "Label4", "Label5", "Label6", "Label7", "Label8", "Label9", "Label10",
                             "cmdExaminar", "Command1", "pctPorcen1", "pctPorcen2"})
    EXPECT_NE(v.findChild<QWidget*>(nombre), nullptr) << nombre;
  EXPECT_EQ(v.Label7->text(), "Porcentaje restaurado");
  EXPECT_TRUE(Guion().Cajas().empty());
}

TEST_F(Ventanas, RestauraElegirOtroRespaldoMuestraSuFechaYSusEmpresas) {
  CarpetaRespaldos r;
  Config().carpetaPrograma = r.ruta;
  frmRestaura v(Modo::ExceptuandoVentas);
  v.lstArchivos->setCurrentRow(1);
  EXPECT_EQ(v.Label9->text(), "Respaldo efectuado el 5 de enero del 2013");
  EXPECT_EQ(Elementos(v.lstEmpresas), QStringList{Linea("SIETE", "ene0513E7.001")});
  // a name that holds no date: no date shown, the companies all the same
  v.lstArchivos->setCurrentRow(2);
  EXPECT_EQ(v.Label9->text(), "");
  EXPECT_EQ(Elementos(v.lstEmpresas), QStringList{Linea("SIN FECHA", "xyz9999E3.001")});
  EXPECT_TRUE(Guion().Cajas().empty());
}

TEST_F(Ventanas, RestauraEscribirLaRutaRellenaLasListasSinAvisos) {
  CarpetaRespaldos r;
  frmRestaura v(Modo::ExceptuandoVentas);
  Activa(v);
  v.txtRuta->clear();
  EXPECT_EQ(v.lstArchivos->count(), 0);
  QTest::keyClicks(v.txtRuta, "  " + r.ruta);
  EXPECT_EQ(v.lstArchivos->count(), 3);
  EXPECT_EQ(v.lstEmpresas->count(), 2);
  QTest::keyClicks(v.txtRuta, "/  ");
  EXPECT_EQ(v.lstArchivos->count(), 3);
  QTest::keyClicks(v.txtRuta, "x");
  EXPECT_EQ(v.lstArchivos->count(), 0);
  EXPECT_EQ(v.lstEmpresas->count(), 0);
  EXPECT_EQ(v.Label9->text(), "");
  // an apostrophe is typed as a double quote
  QTest::keyClick(v.txtRuta, '\'');
  EXPECT_TRUE(v.txtRuta->text().endsWith("x\""));
  EXPECT_EQ(QApplication::focusWidget(), v.txtRuta);
  EXPECT_TRUE(Guion().Cajas().empty());
}

TEST_F(Ventanas, RestauraValidaLaRutaAlSalirDeLaCaja) {
  CarpetaRespaldos r;
  QTemporaryDir vacia;
  Graba(vacia.path() + "/abr2313E1.001", "sin catálogo general");
  struct Caso { QString texto; QString mensaje; };
  const Caso casos[] = {
      {"  " + r.ruta + "/no existe  ", "La ruta indicada ('" + r.ruta + "/no existe') no existe"},
      {r.ruta + "/abr2313G.CAT", "La ruta indicada ('" + r.ruta + "/abr2313G.CAT') no existe"},
      {" " + vacia.path() + "/ ", "La ruta indicada ('" + vacia.path() + "/') no contiene respaldos"},
      {vacia.path(), "La ruta indicada ('" + vacia.path() + "') no contiene respaldos"},
      {r.ruta, ""},
      {" " + r.ruta + "/ ", ""},
  };
  // Enter, Tab and the down arrow leave the box for "&Examinar": the path is
  // checked there already, and a second Enter cannot open the browser on a
  // bad path.
  for (Qt::Key tecla : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Down}) {
    for (const auto& c : casos) {
      SCOPED_TRACE(c.texto.toStdString() + " / " + std::to_string(tecla));
      Guion().Reinicia();
      frmRestaura v(Modo::ExceptuandoVentas);
      Activa(v);
      v.txtRuta->setText(c.texto);
      EXPECT_EQ(QApplication::focusWidget(), v.txtRuta);
      if (!c.mensaje.isEmpty()) Guion().Responde(Boton::Aceptar);
      QTest::keyClick(v.txtRuta, tecla);
      if (c.mensaje.isEmpty()) {
        EXPECT_TRUE(Guion().Cajas().empty());
        EXPECT_EQ(QApplication::focusWidget(), v.lstArchivos);
        EXPECT_EQ(v.lstArchivos->count(), 3);
        EXPECT_EQ(v.lstArchivos->currentRow(), 0);
        EXPECT_EQ(v.lstEmpresas->count(), 2);
      } else {
        ASSERT_EQ(Guion().Cajas().size(), 1u);
        EXPECT_EQ(Guion().Cajas()[0].texto, c.mensaje);
        EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
        EXPECT_EQ(Guion().Cajas()[0].icono, Icono::Error);
        EXPECT_EQ(QApplication::focusWidget(), v.txtRuta);
        EXPECT_EQ(v.lstArchivos->count(), 0);
        // a second Enter: the same message again, and no folder browser
        Guion().Responde(Boton::Aceptar, c.mensaje);
        QTest::keyClick(v.txtRuta, Qt::Key_Return);
        EXPECT_EQ(Guion().Cajas().size(), 2u);
        EXPECT_TRUE(Guion().examinadas.empty());
      }
      EXPECT_EQ(v.txtRuta->text(), c.texto);
    }
  }
}

// Alt+P presses "&Proceder" while the focus stays in the box: the path is
// checked first and the message is the one a click on the button gives.
TEST_F(Ventanas, RestauraAltPConRutaMalaDaElMensajeDeLaRuta) {
  CarpetaRespaldos r;
  frmRestauraContada v(Modo::ExceptuandoVentas);
  Activa(v);
  for (const QString& mala : {QString("/no/existe"), r.ruta + "/abr2313G.CAT"}) {
    Guion().Reinicia();
    v.txtRuta->setText(mala);
    v.txtRuta->setFocus();
    Guion().Responde(Boton::Aceptar, "La ruta indicada ('" + mala + "') no existe");
    QTest::keyClick(v.txtRuta, Qt::Key_P, Qt::AltModifier);
    QTest::qWait(300);   // the button's animated click
    EXPECT_EQ(Guion().Cajas().size(), 1u);
    EXPECT_EQ(v.procederes, 0);
    EXPECT_EQ(QApplication::focusWidget(), v.txtRuta);
  }
  // a good path: checked, and the restore goes ahead with the backup chosen
  v.txtRuta->setText(r.ruta);
  v.txtRuta->setFocus();
  QTest::keyClick(v.txtRuta, Qt::Key_P, Qt::AltModifier);
  QTest::qWait(300);
  EXPECT_EQ(v.procederes, 1);
  EXPECT_EQ(v.RespaldoElegido(), "abr2313G.CAT");
}

// Enter in a list presses no button: the window has no default button, so
// it can neither open the folder browser (which would refill the lists and
// choose another backup) nor start the restore.
TEST_F(Ventanas, RestauraEnterEnLasListasNoCambiaElRespaldoElegido) {
  CarpetaRespaldos r;
  QTemporaryDir otra;
  Graba(otra.path() + "/dic3112G.CAT", "");
  EscribeVolumen(otra.path() + "/dic3112E1.001", "OTRA");
  Config().carpetaPrograma = r.ruta;
  // a data directory that exists, where the run can take its lock
  QTemporaryDir datos;
  Config().rutaDatos = datos.path() + "/";
  frmRestaura v(Modo::ExceptuandoVentas);
  Activa(v);
  EXPECT_FALSE(v.cmdExaminar->isDefault());
  EXPECT_FALSE(v.Command1->isDefault());
  v.lstArchivos->setFocus();
  v.lstArchivos->setCurrentRow(1);
  ASSERT_EQ(v.RespaldoElegido(), "ene0513G.CAT");
  Guion().RespondeCarpeta(otra.path());
  for (QListWidget* lista : {v.lstArchivos, v.lstEmpresas}) {
    lista->setFocus();
    QTest::keyClick(lista, Qt::Key_Return);
    QTest::keyClick(lista, Qt::Key_Enter, Qt::KeypadModifier);
  }
  EXPECT_TRUE(Guion().examinadas.empty());
  EXPECT_TRUE(Guion().Cajas().empty());
  EXPECT_EQ(v.txtRuta->text(), r.ruta + "/");
  EXPECT_EQ(v.lstArchivos->currentItem()->text(), "ene0513G.CAT");
  EXPECT_EQ(Elementos(v.lstEmpresas), QStringList{Linea("SIETE", "ene0513E7.001")});

  // "&Examinar" cancelled checks the path and keeps the backup chosen
  Guion().Reinicia();
  v.cmdExaminar->click();
  ASSERT_EQ(Guion().examinadas.size(), 1u);
  EXPECT_EQ(QDir(Guion().examinadas[0]).canonicalPath(), QDir(r.ruta).canonicalPath());
  EXPECT_EQ(v.lstArchivos->currentItem()->text(), "ene0513G.CAT");

  // the confirmation names the backup chosen, on a line of its own
  Guion().Responde(Boton::No, "Confirme si desea restaurar la información desde el respaldo elegido:\r"
                              "ene0513G.CAT (Respaldo efectuado el 5 de enero del 2013)");
  v.Command1->setFocus();
  QTest::keyClick(v.Command1, Qt::Key_Return);
  EXPECT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(v.lstArchivos->currentItem()->text(), "ene0513G.CAT");
}

// Only a real change of folder refills the lists. The same folder written
// another way keeps the backup chosen; a refill of a folder (after another
// one, or by the check of the path) selects again the one chosen there.
TEST_F(Ventanas, RestauraLaMismaCarpetaEscritaDeOtraFormaConservaElRespaldoElegido) {
  CarpetaRespaldos r;
  QTemporaryDir otra;
  for (const char* n : {"/abr2313G.CAT", "/ene0513G.CAT"}) Graba(otra.path() + n, "");
  EscribeVolumen(otra.path() + "/ene0513E7.001", "OTRA SIETE");
  const QString enlace = vacia_->path() + "/enlace";
  ASSERT_TRUE(QFile::link(r.ruta, enlace));
  QTemporaryDir datos;
  Config().rutaDatos = datos.path() + "/";
  frmRestauraContada v(Modo::ExceptuandoVentas);
  Activa(v);
  struct Caso {
    const char* como;
    std::function<void()> hace;
  };
  const Caso casos[] = {
      {"«&Examinar» acepta la misma carpeta, sin la diagonal",
       [&] {
         Guion().RespondeCarpeta(r.ruta);
         QTest::mouseClick(v.cmdExaminar, Qt::LeftButton);
       }},
      {"se borra la diagonal final y Tab",
       [&] {
         v.txtRuta->setFocus();
         v.txtRuta->end(false);
         QTest::keyClick(v.txtRuta, Qt::Key_Backspace);
         QTest::keyClick(v.txtRuta, Qt::Key_Tab);
       }},
      {"espacios, «//» y «/./»", [&] { v.txtRuta->setText("  " + r.ruta + "//./  "); }},
      {"un enlace a la misma carpeta", [&] { v.txtRuta->setText(enlace); }},
      {"una carpeta que no existe, y de vuelta",
       [&] {
         v.txtRuta->setFocus();
         v.txtRuta->end(false);
         QTest::keyClicks(v.txtRuta, "x");
         EXPECT_EQ(v.lstArchivos->count(), 0);
         QTest::keyClick(v.txtRuta, Qt::Key_Backspace);
       }},
      {"otra carpeta con respaldos de los mismos nombres, y de vuelta",
       [&] {
         v.txtRuta->setText(otra.path());
         // another folder: its own first backup, not the name chosen here
         EXPECT_EQ(v.RespaldoElegido(), "abr2313G.CAT");
         v.txtRuta->setText(r.ruta);
       }},
      {"«&Proceder» pulsado desde la caja", [&] {
         v.txtRuta->setFocus();
         QTest::keyClick(v.txtRuta, Qt::Key_P, Qt::AltModifier);
         QTest::qWait(300);
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.como);
    Guion().Reinicia();
    v.txtRuta->setText(r.ruta + "/");
    v.lstArchivos->setCurrentRow(1);
    ASSERT_EQ(v.RespaldoElegido(), "ene0513G.CAT");
    c.hace();
    EXPECT_EQ(v.RespaldoElegido(), "ene0513G.CAT");
    EXPECT_EQ(v.Label9->text(), "Respaldo efectuado el 5 de enero del 2013");
    EXPECT_EQ(Elementos(v.lstEmpresas), QStringList{Linea("SIETE", "ene0513E7.001")});
    EXPECT_EQ(v.lstArchivos->count(), 3);
    EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join('\n').toStdString();
  }
  EXPECT_EQ(v.procederes, 1);
}

TEST_F(Ventanas, RestauraClicConRutaMalaNoPulsaElBoton) {
  CarpetaRespaldos r;
  frmRestauraContada v(Modo::ExceptuandoVentas);
  Activa(v);
  v.txtRuta->setText("/no/existe");
  Guion().Responde(Boton::Aceptar, "('/no/existe') no existe");
  QTest::mouseClick(v.Command1, Qt::LeftButton);
  EXPECT_EQ(v.procederes, 0);
  EXPECT_EQ(QApplication::focusWidget(), v.txtRuta);

  v.txtRuta->setText(r.ruta);
  QTest::mouseClick(v.Command1, Qt::LeftButton);
  EXPECT_EQ(v.procederes, 1);
  EXPECT_EQ(v.lstArchivos->count(), 3);
  EXPECT_EQ(Guion().Cajas().size(), 1u);

  // Enter presses the button that has the focus, and no other
  v.lstEmpresas->setFocus();
  QTest::keyClick(v.lstEmpresas, Qt::Key_Return);
  EXPECT_EQ(v.procederes, 1);
  v.Command1->setFocus();
  QTest::keyClick(v.Command1, Qt::Key_Return);
  EXPECT_EQ(v.procederes, 2);
  v.lstArchivos->setFocus();
  QTest::keyClick(v.lstArchivos, Qt::Key_Enter);
  EXPECT_EQ(v.procederes, 2);
}

TEST_F(Ventanas, RestauraExaminar) {
  CarpetaRespaldos r;
  frmRestaura v(Modo::ExceptuandoVentas);
  Activa(v);
  Guion().RespondeCarpeta(r.ruta);
  QTest::mouseClick(v.cmdExaminar, Qt::LeftButton);
  // opened at the folder the box named (the program's)
  ASSERT_EQ(Guion().examinadas.size(), 1u);
  EXPECT_EQ(QDir(Guion().examinadas[0]).canonicalPath(), QDir(vacia_->path()).canonicalPath());
  EXPECT_EQ(v.txtRuta->text(), r.ruta);
  EXPECT_EQ(v.lstArchivos->count(), 3);
  EXPECT_EQ(QApplication::focusWidget(), v.lstArchivos);
  EXPECT_TRUE(Guion().Cajas().empty());

  // cancelled (or blank): the path stays, and it is checked all the same
  for (const QString& cancelada : {QString(), QString("   ")}) {
    Guion().Reinicia();
    v.txtRuta->setText("/no/existe");
    Guion().RespondeCarpeta(cancelada);
    Guion().Responde(Boton::Aceptar, "La ruta indicada ('/no/existe') no existe");
    QTest::mouseClick(v.cmdExaminar, Qt::LeftButton);
    EXPECT_EQ(v.txtRuta->text(), "/no/existe");
    EXPECT_EQ(QApplication::focusWidget(), v.txtRuta);
    // a folder that is not there: the browser's own start
    EXPECT_EQ(Guion().examinadas, std::vector<QString>{QString()});
  }
}

TEST_F(Ventanas, RestauraFlechasMuevenElFoco) {
  CarpetaRespaldos r;
  Config().carpetaPrograma = r.ruta;
  frmRestaura v(Modo::ExceptuandoVentas);
  Activa(v);
  EXPECT_EQ(QApplication::focusWidget(), v.txtRuta);
  // leaving the box checks the path, which sends the focus on to the list
  QTest::keyClick(v.txtRuta, Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), v.lstArchivos);
  v.txtRuta->setFocus();
  QTest::keyClick(v.txtRuta, Qt::Key_Left);
  QTest::keyClick(v.txtRuta, Qt::Key_Up);
  EXPECT_EQ(Guion().focos, (std::vector<bool>{true, false}));
  EXPECT_NE(QApplication::focusWidget(), v.txtRuta);
  EXPECT_TRUE(Guion().Cajas().empty());
}

TEST_F(Ventanas, RestauraComoVistaDeLaRestauracion) {
  frmRestauraContada v(Modo::ExceptuandoVentas);
  Activa(v);
  VistaRestaura& vista = v;
  vista.PonTexto(Control::Label5, "Restaurando datos1");
  vista.PonTexto(Control::Label6, "tickets.MYD");
  EXPECT_EQ(v.Label5->text(), "Restaurando datos1");
  EXPECT_EQ(vista.Texto(Control::Label6), "tickets.MYD");
  for (Control c : {Control::Label5, Control::Label6, Control::Label7, Control::Porcen1, Control::Porcen2})
    vista.PonVisible(c, true);
  EXPECT_TRUE(v.pctPorcen2->isVisible());
  EXPECT_TRUE(v.Label7->isVisible());
  int p = 42;
  libQTRM().BarraPorcentaje(vista.Barra(Control::Porcen2), p);
  EXPECT_EQ(v.pctPorcen2->Etiqueta(), "42%");
  EXPECT_TRUE(v.pctPorcen1->Imagen().isNull());
  vista.PonBaseRestaurada("datos1");
  vista.PonCarpetaTemporal("/srv/mysql/temporalita1/");
  EXPECT_EQ(vista.BaseRestaurada(), "datos1");
  EXPECT_EQ(vista.CarpetaTemporal(), "/srv/mysql/temporalita1/");
  vista.PonVisible(Control::Porcen2, false);
  EXPECT_FALSE(v.pctPorcen2->isVisible());

  // Escape does not close the window, nor does closing it while its buttons
  // are disabled by a running restore
  QTest::keyClick(v.lstEmpresas, Qt::Key_Escape);
  EXPECT_TRUE(v.isVisible());
  v.Command1->setEnabled(false);
  v.close();
  EXPECT_TRUE(v.isVisible());
  v.Command1->setEnabled(true);
  v.close();
  EXPECT_FALSE(v.isVisible());
}

// At the window's default size nothing a user needs is cut: the labels'
// texts fit, a long destination is cut in the middle with the whole path in
// its tooltip, a company's volume name shows without scrolling sideways,
// and the columns stay where they are whatever the labels say.
TEST_F(Ventanas, RestauraTamanoInicialSinTextosCortados) {
  CarpetaRespaldos r;
  Config().carpetaPrograma = r.ruta;
  EscribeVolumen(r.ruta + "/abr2313Esucursal_centro.001", QString(70, u'W'));
  Config().rutaDatos = "/var/lib/mysql";
  frmRestaura v(Modo::ExceptuandoVentas);
  Activa(v);
  auto cabe = [](QLabel* l, const QString& texto) {
    return l->fontMetrics().horizontalAdvance(texto) <= l->contentsRect().width();
  };
  for (QLabel* l : {v.Label2, v.Label3, v.Label4, v.Label7, v.Label8, v.Label9, v.Label10})
    EXPECT_TRUE(cabe(l, l->text())) << l->objectName().toStdString();
  EXPECT_LE(v.Label1->heightForWidth(v.Label1->width()), v.Label1->height());
  EXPECT_TRUE(cabe(v.Label9, "Respaldo efectuado el 30 de septiembre del 2013"));
  for (QPushButton* b : {v.cmdExaminar, v.Command1}) EXPECT_GE(b->width(), b->sizeHint().width());
  EXPECT_LE(v.txtRuta->fontMetrics().horizontalAdvance(v.txtRuta->text()), v.txtRuta->width());

  ASSERT_EQ(v.lstEmpresas->count(), 3);
  EXPECT_EQ(v.lstEmpresas->horizontalScrollBar()->maximum(), 0);
  for (int i = 0; i < v.lstEmpresas->count(); ++i)
    EXPECT_LE(v.lstEmpresas->visualItemRect(v.lstEmpresas->item(i)).right(), v.lstEmpresas->viewport()->width())
        << i;

  const QSize tamano = v.size();
  const QRect archivos = v.lstArchivos->geometry(), empresas = v.lstEmpresas->geometry();
  const QString largo = "/var/lib/mysql/" + QString(40, u'x') + "/" + QString(60, u'y') + "/";
  v.Label4->setText(largo);
  v.Label9->setText("Respaldo efectuado el 30 de septiembre del 2013 " + QString(80, u'z'));
  v.Label6->setText("Restaurando archivo 1: " + QString(200, u'n') + ".MYD");
  v.PonVisible(Control::Label6, true);
  v.lstArchivos->addItems(QStringList(40, "feb0113G.CAT"));   // and a scroll bar
  v.layout()->activate();
  QApplication::processEvents();
  EXPECT_EQ(v.size(), tamano);
  EXPECT_EQ(v.lstArchivos->geometry(), archivos);
  EXPECT_EQ(v.lstEmpresas->geometry(), empresas);
  EXPECT_LE(v.Label4->geometry().right(), v.width());
  // the engine reads the whole destination; the user sees it in the tooltip
  EXPECT_EQ(v.RutaDestino(), largo);
  v.grab();   // paints the cut labels
  EXPECT_EQ(v.Label4->toolTip(), largo);
}

// A box belongs to the window that is open, also when no window is active
// (right after another box closed): it opens over it, not at a corner of
// the screen.
TEST_F(Ventanas, LasCajasPertenecenALaVentanaAbierta) {
  frmRestaura v(Modo::ExceptuandoVentas);
  Activa(v);
  QtInterfaz qt;
  std::vector<QWidget*> duenos;
  for (int i = 0; i < 2; ++i) {
    if (i == 1) QApplication::setActiveWindow(nullptr);
    AlAbrirseModal(
        [&](QWidget* m) {
          duenos.push_back(m->parentWidget());
          static_cast<QMessageBox*>(m)->accept();
        },
        [&] { qt.Mensaje("Restauración efectuada", "Atención", Icono::Informacion); });
  }
  EXPECT_EQ(duenos, (std::vector<QWidget*>{&v, &v}));
}

// ---------------- The screen ----------------
// Also run on a 1024x768 screen at the scale factors 1.25, 1.5 and 2 (ctest
// Ventanas.Pantalla1024x768.*), where the screen has 819, 683 and 512 points across.

// Both windows fit the screen with everything a user needs: the main window
// with a long data directory (cut in the middle, whole in its tooltip), the
// restore window with its lists, buttons and, while a restore runs, its bars.
TEST_F(Ventanas, PantallaLasDosVentanasCabenConTodosSusControles) {
  CarpetaRespaldos r;
  Config().carpetaPrograma = r.ruta;
  const QString datos = "/var/lib/mysql/" + QString(70, u'd') + "/datos/";
  Config().rutaDatos = datos;
  Form1 f;
  Activa(f);
  CabeEnLaPantalla(f, {f.Label1, f.optOpcion[0], f.optOpcion[1], f.Command1});
  Captura(f, "Form1");
  EXPECT_TRUE(f.Label1->text().endsWith(datos));
  if (f.Label1->fontMetrics().horizontalAdvance("   Ruta de las bases de datos: " + datos) > f.Label1->width()) {
    f.grab();   // paints the cut label
    EXPECT_EQ(f.Label1->toolTip(), f.Label1->text());
  }

  frmRestaura v(Modo::ExceptuandoVentas, &f);
  Activa(v);
  // as while a restore runs
  VistaRestaura& vista = v;
  for (Control c : {Control::Label5, Control::Label6, Control::Label7, Control::Porcen1, Control::Porcen2})
    vista.PonVisible(c, true);
  vista.PonTexto(Control::Label5, "datos1");
  vista.PonTexto(Control::Label6, "Restaurando archivo 12: ticketsdetalle.MYD");
  int mitad = 50;
  libQTRM().BarraPorcentaje(vista.Barra(Control::Porcen1), mitad);
  libQTRM().BarraPorcentaje(vista.Barra(Control::Porcen2), mitad);
  CabeEnLaPantalla(v, {v.txtRuta, v.cmdExaminar, v.Label4, v.lstArchivos, v.Label9, v.lstEmpresas, v.Command1,
                       v.Label5, v.Label6, v.pctPorcen1, v.Label7, v.pctPorcen2});
  EXPECT_LE(v.Label1->heightForWidth(v.Label1->width()), v.Label1->height());
  // the lists show at least a few lines
  for (QListWidget* l : {v.lstArchivos, v.lstEmpresas})
    EXPECT_GE(l->viewport()->height(), 3 * l->fontMetrics().height()) << l->objectName().toStdString();
  Captura(v, "frmRestaura");
  EXPECT_TRUE(Guion().Cajas().empty());
}

// A text longer than the screen is high scrolls inside a box that fits the
// screen, its buttons in reach; a short one is a plain message box.
TEST_F(Ventanas, PantallaUnaCajaLargaSeDesplazaDentroDeLaPantalla) {
  ASSERT_TRUE(Regional::InstalaTraduccionQt());
  frmRestaura v(Modo::AcumuladaVentas);
  Activa(v);
  QString largo = "Restauración efectuada\r";
  for (int k = 1; k <= 15; ++k) largo += QString("\rmay0213E%1.001  SUCURSAL %1: sus ventas se acumularon en 'datos1'").arg(k);
  for (int k = 1; k <= 15; ++k)
    largo += QString("\r\rAcumulación de ventas de 'temporalita%1' en 'datos1':\r  Tickets agregados: 600 (1400 partidas); "
                     "ya acumulados: 0\r  Devoluciones agregadas: 1 (1 partida); ya acumuladas: 0\r"
                     "  La base de datos temporal se borró.").arg(k);
  QString enLineas = largo;
  enLineas.replace('\r', '\n');
  QtInterfaz qt;
  struct Caso { Botones botones; Boton porDefecto; bool escape; Boton esperado; };
  const Caso casos[] = {
      {Botones::Aceptar, Boton::Aceptar, false, Boton::Aceptar},
      {Botones::SiNo, Boton::No, false, Boton::No},
      {Botones::SiNo, Boton::Si, true, Boton::No},
  };
  for (const Caso& c : casos) {
    Boton elegido = Boton::Reintentar;
    AlAbrirseModal(
        [&](QWidget* m) {
          QApplication::processEvents();
          EXPECT_TRUE(Disponible(*m).contains(m->frameGeometry()))
              << m->frameGeometry().height() << " de alto en " << Disponible(*m).height();
          auto* area = m->findChild<QScrollArea*>();
          ASSERT_NE(area, nullptr);
          EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
          bool entero = false;
          for (QLabel* l : m->findChildren<QLabel*>()) entero = entero || l->text() == enLineas;
          EXPECT_TRUE(entero);
          QStringList botones;
          for (QPushButton* b : m->findChildren<QPushButton*>()) {
            botones << b->text().remove(u'&');
            EXPECT_TRUE(m->rect().contains(QRect(b->mapTo(m, QPoint(0, 0)), b->size())));
            EXPECT_EQ(b->isDefault(), b->text().remove(u'&') == (c.porDefecto == Boton::No ? "No" : c.porDefecto == Boton::Si ? "Sí" : "Aceptar"))
                << b->text().toStdString();
          }
          EXPECT_EQ(botones.size(), c.botones == Botones::SiNo ? 2 : 1) << botones.join(',').toStdString();
          Captura(*m, QString("caja-larga-%1").arg(static_cast<int>(c.botones)));
          if (c.escape) {
            QTest::keyClick(m, Qt::Key_Escape);
          } else {
            for (QPushButton* b : m->findChildren<QPushButton*>())
              if (b->isDefault()) b->click();
          }
        },
        [&] { elegido = qt.Mensaje(largo, "Atención", Icono::Informacion, c.botones, c.porDefecto); });
    EXPECT_EQ(elegido, c.esperado);
  }
  AlAbrirseModal(
      [&](QWidget* m) {
        EXPECT_NE(qobject_cast<QMessageBox*>(m), nullptr);
        EXPECT_EQ(m->findChild<QScrollArea*>(), nullptr);
        QApplication::processEvents();
        EXPECT_TRUE(Disponible(*m).contains(m->frameGeometry()));
        static_cast<QMessageBox*>(m)->accept();
      },
      [&] { qt.Mensaje("Restauración efectuada", "Atención", Icono::Informacion); });
}

// ---------------- Qt front end ----------------

TEST(QtInterfaz, CajasConBotonesEnEspanol) {
  ASSERT_TRUE(Regional::InstalaTraduccionQt());
  QtInterfaz qt;
  struct Caso {
    Botones botones; Boton porDefecto; QString pulsar;   // empty: Escape
    QStringList textos; QString porDefectoTexto; Boton esperado;
  };
  const Caso casos[] = {
      {Botones::SiNo, Boton::No, "Sí", {"Sí", "No"}, "No", Boton::Si},
      {Botones::SiNo, Boton::Si, "", {"Sí", "No"}, "Sí", Boton::No},
      {Botones::AceptarCancelar, Boton::Aceptar, "", {"Aceptar", "Cancelar"}, "Aceptar", Boton::Cancelar},
      {Botones::Aceptar, Boton::Aceptar, "Aceptar", {"Aceptar"}, "Aceptar", Boton::Aceptar},
  };
  auto sinAcelerador = [](QString t) { return t.remove(u'&'); };
  for (const auto& c : casos) {
    Boton elegido = Boton::Aceptar;
    AlAbrirseModal(
        [&](QWidget* m) {
          auto* caja = qobject_cast<QMessageBox*>(m);
          ASSERT_NE(caja, nullptr);
          EXPECT_EQ(caja->windowTitle(), "Restaurar");
          EXPECT_EQ(caja->text(), "uno\ndos\n\ntres");
          EXPECT_EQ(caja->icon(), QMessageBox::Question);
          QStringList textos;
          for (QAbstractButton* b : caja->buttons()) textos << sinAcelerador(b->text());
          for (const QString& t : c.textos) EXPECT_TRUE(textos.contains(t)) << t.toStdString();
          EXPECT_EQ(textos.size(), c.textos.size());
          EXPECT_EQ(sinAcelerador(caja->defaultButton()->text()), c.porDefectoTexto);
          if (c.pulsar.isEmpty()) {
            QTest::keyClick(caja, Qt::Key_Escape);
          } else {
            for (QAbstractButton* b : caja->buttons())
              if (sinAcelerador(b->text()) == c.pulsar) b->click();
          }
        },
        [&] {
          elegido = qt.Mensaje("uno\rdos\r\rtres", "Restaurar", Icono::Pregunta, c.botones, c.porDefecto);
        });
    EXPECT_EQ(elegido, c.esperado);
  }
}

TEST(QtInterfaz, FocoSaltaLosControlesQueNoLoToman) {
  QWidget w;
  auto* a = new QLineEdit(&w);
  auto* b = new QPushButton("b", &w);
  auto* c = new QLabel("c", &w);
  auto* d = new QLineEdit(&w);
  auto* e = new QLineEdit(&w);
  a->move(0, 0); b->move(0, 30); c->move(0, 60); d->move(0, 90); e->move(0, 120);
  b->setEnabled(false);
  e->hide();
  Activa(w);
  a->setFocus();
  QtInterfaz qt;
  qt.Foco(true);
  EXPECT_EQ(QApplication::focusWidget(), d);
  qt.Foco(true);   // round to the first again
  EXPECT_EQ(QApplication::focusWidget(), a);
  qt.Foco(false);
  EXPECT_EQ(QApplication::focusWidget(), d);
}

TEST(QtInterfaz, CentraLaVentanaEnLaPantalla) {
  QWidget w;
  w.resize(300, 120);
  w.show();
  QtInterfaz().CentraVentana(&w);
  const QRect pantalla = w.screen()->geometry();
  const QPoint centro = w.frameGeometry().center();
  EXPECT_LE(std::abs(centro.x() - pantalla.center().x()), 1);
  EXPECT_LE(std::abs(centro.y() - pantalla.center().y()), 1);
}
