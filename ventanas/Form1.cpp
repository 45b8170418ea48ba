/*
 * Builds the main window: a label naming the database, the server and the data directory, two
 * options that choose the restore mode, and a button that opens the restore window modally in the
 * chosen mode. Keys pressed on either option pass through eventFilter to libQTRM().Enter. A double
 * click on the window opens the configuration file. Closing the window calls LiberaComponentes.
 */
#include "ventanas/Form1.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "ventanas/EtiquetaRecortada.h"
#include "ventanas/frmRestaura.h"
#include "ventanas/QtInterfaz.h"
#include "lib/libQTRM.h"
#include "lib/BasesDD.h"
#include "startup/Componentes.h"
#include "startup/Principal.h"

namespace restaura {

QString TituloForm1() {
  // The three version numbers are joined with dots after the fixed name; for example 2, 1 and 5
  // give "… Ver. 2.1.5".
  return QStringLiteral("Restauración especial, ODPremium") + QStringLiteral(".   Ver. ") +
         QString::number(RESTAURA_VERSION_MAYOR) + u'.' + QString::number(RESTAURA_VERSION_MENOR) +
         u'.' + QString::number(RESTAURA_VERSION_REVISION);
}

Form1::Form1(QWidget* padre) : QWidget(padre) {
  setObjectName(QStringLiteral("Form1"));
  // a long data directory is cut in the middle (whole in the tooltip) rather
  // than widening the window past the screen
  Label1 = new EtiquetaRecortada(Qt::ElideMiddle, this, true);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setTextInteractionFlags(Qt::NoTextInteraction);
  optOpcion[0] = new QRadioButton(QStringLiteral("Restaurar &toda la información (exceptuando ventas)"), this);
  optOpcion[1] = new QRadioButton(QStringLiteral("Restaurar (y acumular) &ventas"), this);
  auto* grupo = new QButtonGroup(this);
  for (int i = 0; i < 2; ++i) {
    optOpcion[i]->setObjectName(QStringLiteral("optOpcion%1").arg(i));
    // Each button's id in the group is its index in optOpcion.
    grupo->addButton(optOpcion[i], i);
    // Key presses on either option reach eventFilter before the option handles them.
    optOpcion[i]->installEventFilter(this);
  }
  optOpcion[0]->setChecked(true);
  Command1 = new QPushButton(QStringLiteral("&Proceder"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  // Enter on the focused button presses it
  Command1->setAutoDefault(true);

  auto* caja = new QVBoxLayout(this);
  caja->addWidget(Label1);
  caja->addSpacing(8);
  caja->addWidget(optOpcion[0]);
  caja->addWidget(optOpcion[1]);
  auto* botones = new QHBoxLayout;
  botones->addStretch(1);
  botones->addWidget(Command1);
  caja->addLayout(botones);
  setTabOrder(optOpcion[0], optOpcion[1]);
  setTabOrder(optOpcion[1], Command1);

  // The mode is read when the button is clicked, so the option checked last is the one that
  // counts.
  connect(Command1, &QPushButton::clicked, this, [this] { AbreRestauracion(ModoElegido()); });

  // Load
  setWindowTitle(TituloForm1());
  Label1->setText(QStringLiteral("  Base de datos: ") + Bases().cMiBase + u'\n' +
                  QStringLiteral("   Servidor: ") + Bases().cRuta + u'\n' +
                  QStringLiteral("   Ruta de las bases de datos: ") + Config().rutaDatos);
  // The window asks for its natural size, which includes the label's longest line, but never more
  // than the screen leaves room for.
  resize(TamanoEnPantalla(*this, sizeHint()));
  optOpcion[0]->setFocus();
}

Modo Form1::ModoElegido() const {
  return optOpcion[0]->isChecked() ? Modo::ExceptuandoVentas : Modo::AcumuladaVentas;
}

void Form1::AbreRestauracion(Modo modo) {
  frmRestaura ventana(modo, this);
  ventana.exec();
}

bool Form1::event(QEvent* e) {
  // Only the first activation moves the focus to the first option; later activations leave the
  // focus where it is.
  if (e->type() == QEvent::WindowActivate && primeraActivacion_) {
    primeraActivacion_ = false;
    optOpcion[0]->setFocus();
  }
  return QWidget::event(e);
}

bool Form1::eventFilter(QObject* objeto, QEvent* e) {
  if (e->type() == QEvent::KeyPress && (objeto == optOpcion[0] || objeto == optOpcion[1])) {
    int tecla = CodigoCaracter(*static_cast<QKeyEvent*>(e));
    // A key that types nothing has code 0 and goes to the option untouched.
    if (tecla != 0) {
      libQTRM().Enter(tecla);
      // Enter can set the code to zero; a zero afterwards means the key was consumed, so the
      // option never receives it.
      if (tecla == 0) return true;
    }
  }
  return QWidget::eventFilter(objeto, e);
}

void Form1::mouseDoubleClickEvent(QMouseEvent* e) {
  varnel5::DeArchivos().AbreDocumento(Config().archivoIni, 0, 1);
  QWidget::mouseDoubleClickEvent(e);
}

void Form1::closeEvent(QCloseEvent* e) {
  LiberaComponentes();
  QWidget::closeEvent(e);
}

}  // namespace restaura
