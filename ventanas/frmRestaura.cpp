#include "ventanas/frmRestaura.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "backup/Respaldo.h"
#include "db/TempDeODBC.h"
#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "ventanas/QtInterfaz.h"
#include "lib/libQTRM.h"
#include "restore/BitacoraRestaura.h"
#include "restore/Restaura.h"
#include "startup/BasesDD.h"
#include "startup/Principal.h"

namespace restaura {

namespace {

QLabel* Etiqueta(const char* nombre, const QString& texto, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setObjectName(QString::fromLatin1(nombre));
  return l;
}

// Sets a flag for as long as it lives.
struct Bandera {
  explicit Bandera(bool& b) : b_(b), antes_(b) { b_ = true; }
  ~Bandera() { b_ = antes_; }
  bool& b_;
  bool antes_;
};

}  // namespace

QString TituloRestauracion(Modo modo) {
  return modo == Modo::ExceptuandoVentas ? QStringLiteral("Restauración, exceptuando ventas")
                                         : QStringLiteral("Restauración acumulada de ventas");
}

frmRestaura::frmRestaura(Modo modo, QWidget* padre) : QDialog(padre), modo_(modo) {
  setObjectName(modo == Modo::ExceptuandoVentas ? QStringLiteral("frmRestaura")
                                                : QStringLiteral("frmRestaura2"));
  Label1 = Etiqueta("Label1",
                    QStringLiteral("Para restaurar y respaldar la información es necesario que "
                                   "ningún usuario esté utilizando el sistema"),
                    this);
  Label1->setWordWrap(true);
  QFont negrita = Label1->font();
  negrita.setBold(true);
  Label1->setFont(negrita);
  Label2 = Etiqueta("Label2", QStringLiteral("Ruta, desde la cual será restaurada la información:"), this);
  txtRuta = new QLineEdit(this);
  txtRuta->setObjectName(QStringLiteral("txtRuta"));
  cmdExaminar = new QPushButton(QStringLiteral("&Examinar"), this);
  cmdExaminar->setObjectName(QStringLiteral("cmdExaminar"));
  Label3 = Etiqueta("Label3", QStringLiteral("Restaurando hacia:"), this);
  Label4 = Etiqueta("Label4", QString(), this);
  Label8 = Etiqueta("Label8", QStringLiteral("Respaldos hallados en esa ruta:"), this);
  lstArchivos = new QListWidget(this);
  lstArchivos->setObjectName(QStringLiteral("lstArchivos"));
  Label9 = Etiqueta("Label9", QString(), this);
  Label10 = Etiqueta("Label10", QStringLiteral("Empresas respaldadas"), this);
  lstEmpresas = new QListWidget(this);
  lstEmpresas->setObjectName(QStringLiteral("lstEmpresas"));
  // company lines are laid out in columns
  lstEmpresas->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Label5 = Etiqueta("Label5", QString(), this);
  Label6 = Etiqueta("Label6", QString(), this);
  pctPorcen1 = new VentanaBarra(this);
  pctPorcen1->setObjectName(QStringLiteral("pctPorcen1"));
  Label7 = Etiqueta("Label7", QStringLiteral("Porcentaje restaurado"), this);
  pctPorcen2 = new VentanaBarra(this);
  pctPorcen2->setObjectName(QStringLiteral("pctPorcen2"));
  Command1 = new QPushButton(QStringLiteral("&Proceder"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  // Enter presses a button only while the button has the focus; elsewhere
  // it moves the focus (txtRuta) or does nothing
  for (QPushButton* b : {cmdExaminar, Command1}) {
    b->setAutoDefault(true);
    b->setDefault(false);
  }

  auto* rejilla = new QGridLayout(this);
  rejilla->addWidget(Label1, 0, 0, 1, 3);
  rejilla->addWidget(Label2, 1, 0, 1, 3);
  rejilla->addWidget(txtRuta, 2, 0, 1, 2);
  rejilla->addWidget(cmdExaminar, 2, 2);
  auto* destino = new QHBoxLayout;
  destino->addWidget(Label3);
  destino->addWidget(Label4, 1);
  rejilla->addLayout(destino, 3, 0);
  rejilla->addWidget(Label8, 3, 1);
  auto* empresas = new QVBoxLayout;
  empresas->addWidget(Label10);
  empresas->addWidget(lstEmpresas, 1);
  rejilla->addLayout(empresas, 4, 0, 2, 1);
  rejilla->addWidget(lstArchivos, 4, 1);
  rejilla->addWidget(Command1, 4, 2, Qt::AlignTop);
  rejilla->addWidget(Label9, 5, 1);
  auto* progreso = new QHBoxLayout;
  progreso->addWidget(Label5);
  progreso->addWidget(Label6, 1);
  rejilla->addLayout(progreso, 6, 0, 1, 3);
  rejilla->addWidget(pctPorcen1, 7, 0, 1, 3);
  rejilla->addWidget(Label7, 8, 0, 1, 3);
  rejilla->addWidget(pctPorcen2, 9, 0, 1, 3);
  rejilla->setColumnStretch(0, 3);
  rejilla->setColumnStretch(1, 2);
  rejilla->setRowStretch(4, 1);
  setMinimumSize(720, 460);

  setTabOrder(txtRuta, cmdExaminar);
  setTabOrder(cmdExaminar, lstArchivos);
  setTabOrder(lstArchivos, Command1);
  setTabOrder(Command1, lstEmpresas);

  for (QWidget* w : {static_cast<QWidget*>(Label5), static_cast<QWidget*>(Label6),
                     static_cast<QWidget*>(pctPorcen1), static_cast<QWidget*>(Label7),
                     static_cast<QWidget*>(pctPorcen2)}) {
    // hidden until a restore runs, without the layout closing the gap
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
    w->hide();
  }

  connect(txtRuta, &QLineEdit::textChanged, this, [this] { CambiaRuta(); });
  connect(lstArchivos, &QListWidget::currentRowChanged, this, [this] { ClickArchivos(); });
  connect(cmdExaminar, &QPushButton::clicked, this, [this] { ClickExaminar(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Proceder(); });
  cambioDeFoco_ = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget* anterior, QWidget* actual) { CambiaFoco(anterior, actual); });
  txtRuta->installEventFilter(this);
  qApp->installEventFilter(this);

  // Load
  setWindowTitle(TituloRestauracion(modo) + QStringLiteral(" (base de datos: ") + Bases().cMiBase +
                 u')');
  QString datos = Config().rutaDatos;
  if (!datos.endsWith(u'/')) datos += u'/';
  Label4->setText(datos);
  QString programa = Config().carpetaPrograma;
  if (programa.isEmpty()) programa = QCoreApplication::applicationDirPath();
  txtRuta->setText(programa + u'/');
  txtRuta->setFocus();
}

frmRestaura::~frmRestaura() {
  // the controls go before the window: no check of the path on the way out
  disconnect(cambioDeFoco_);
  qApp->removeEventFilter(this);
}

QString frmRestaura::TextoRuta() const { return txtRuta->text(); }

QString frmRestaura::RutaDestino() const { return Label4->text(); }

void frmRestaura::PonTexto(Control c, const QString& texto) {
  switch (c) {
    case Control::Label5: Label5->setText(texto); break;
    case Control::Label6: Label6->setText(texto); break;
    case Control::Label7: Label7->setText(texto); break;
    case Control::Porcen1:
    case Control::Porcen2: break;
  }
}

QString frmRestaura::Texto(Control c) const {
  switch (c) {
    case Control::Label5: return Label5->text();
    case Control::Label6: return Label6->text();
    case Control::Label7: return Label7->text();
    case Control::Porcen1: return pctPorcen1->Etiqueta();
    case Control::Porcen2: return pctPorcen2->Etiqueta();
  }
  return {};
}

void frmRestaura::PonVisible(Control c, bool visible) {
  switch (c) {
    case Control::Label5: Label5->setVisible(visible); break;
    case Control::Label6: Label6->setVisible(visible); break;
    case Control::Label7: Label7->setVisible(visible); break;
    case Control::Porcen1: pctPorcen1->setVisible(visible); break;
    case Control::Porcen2: pctPorcen2->setVisible(visible); break;
  }
}

CuadroPorcentaje& frmRestaura::Barra(Control c) {
  return c == Control::Porcen2 ? *pctPorcen2 : *pctPorcen1;
}

QString frmRestaura::CarpetaRespaldos() const {
  QString carpeta = libQTRM().AllTrim(txtRuta->text());
  if (!carpeta.endsWith(u'/')) carpeta += u'/';
  return carpeta;
}

void frmRestaura::MuestraFalla(int numero, const QString& descripcion) {
  UI().Mensaje(QStringLiteral("Error No.") + NumeroConEspacio(numero) + QStringLiteral(": ") +
                   descripcion,
               QStringLiteral("ERROR"), Icono::Error);
}

void frmRestaura::CambiaRuta() {
  lstArchivos->clear();
  lstEmpresas->clear();
  const QString carpeta = CarpetaRespaldos();
  // a path that does not (yet) exist is normal while it is being typed
  QStringList respaldos;
  try {
    if (!Biblioteca::ExisteCarpeta(carpeta)) return;
    respaldos = BuscaRespaldos(carpeta);
  } catch (const Falla&) {
    return;
  }
  lstArchivos->addItems(respaldos);
  if (!respaldos.isEmpty()) lstArchivos->setCurrentRow(0);
}

void frmRestaura::ClickArchivos() {
  // the date shown is always the one of the backup selected, if any
  Label9->clear();
  QListWidgetItem* elegido = lstArchivos->currentItem();
  if (lstArchivos->count() == 0 || !elegido) return;
  const QString nombre = elegido->text();
  // a name that holds no date leaves the date empty; its companies are listed
  Label9->setText(TextoFechaRespaldo(nombre));
  lstEmpresas->clear();
  QStringList empresas;
  try {
    empresas = LlenaEmpresas(CarpetaRespaldos(), nombre);
  } catch (const Falla& f) {
    MuestraFalla(f.Numero(), f.Descripcion());
    return;
  }
  lstEmpresas->addItems(empresas);
  if (!empresas.isEmpty()) lstEmpresas->setCurrentRow(0);
}

bool frmRestaura::ValidaRuta() {
  Bandera enValidacion(validando_);
  validacionPendiente_ = false;
  lstArchivos->clear();
  const QString escrita = libQTRM().AllTrim(txtRuta->text());
  const QString carpeta = CarpetaRespaldos();
  auto falla = [this] {
    txtRuta->setFocus();
    return false;
  };
  QStringList respaldos;
  try {
    if (!Biblioteca::ExisteCarpeta(carpeta)) {
      UI().Mensaje(Reemplaza(QStringLiteral("La ruta indicada ('XXX') no existe"), escrita),
                   QStringLiteral("ERROR"), Icono::Error);
      return falla();
    }
    respaldos = BuscaRespaldos(carpeta);
  } catch (const Falla& f) {
    // a folder that exists but cannot be read
    MuestraFalla(f.Numero(), f.Descripcion());
    return falla();
  }
  if (respaldos.isEmpty()) {
    UI().Mensaje(Reemplaza(QStringLiteral("La ruta indicada ('XXX') no contiene respaldos"), escrita),
                 QStringLiteral("ERROR"), Icono::Error);
    return falla();
  }
  lstArchivos->addItems(respaldos);
  lstArchivos->setCurrentRow(0);
  lstArchivos->setFocus();
  return true;
}

void frmRestaura::ClickExaminar() {
  const QString carpeta = libQTRM().Carpeta(this);
  if (!libQTRM().AllTrim(carpeta).isEmpty()) txtRuta->setText(carpeta);
  {
    Bandera enValidacion(validando_);
    txtRuta->setFocus();
  }
  ValidaRuta();
}

void frmRestaura::Proceder() {
  QStringList empresas;
  for (int i = 0; i < lstEmpresas->count(); ++i) empresas << lstEmpresas->item(i)->text();
  const QString respaldo = lstArchivos->currentItem() ? lstArchivos->currentItem()->text() : QString();
  const FinProceder fin = ProcedeConBitacora(*this, respaldo, lstArchivos->count(), empresas, [this] {
    // They stay disabled: the window closes at the end.
    Command1->setEnabled(false);
    cmdExaminar->setEnabled(false);
  });
  // done() closes without the close event, which refuses while the buttons
  // are disabled.
  if (fin == FinProceder::Completa || fin == FinProceder::Incompleta) accept();
}

void frmRestaura::CambiaFoco(QWidget* anterior, QWidget* actual) {
  if (validando_ || !actual || actual->window() != this) return;
  if (actual == txtRuta) {
    validacionPendiente_ = false;
    return;
  }
  if (anterior != txtRuta && !validacionPendiente_) return;
  if (actual == cmdExaminar) {
    validacionPendiente_ = true;
    return;
  }
  if (!ValidaRuta()) {
    txtRuta->setFocus();
    // a mouse press moves the focus before it reaches its control; it is
    // still on its way and is dropped, up to the end of this event
    descartaPulsacion_ = true;
    QTimer::singleShot(0, this, [this] { descartaPulsacion_ = false; });
  }
}

bool frmRestaura::eventFilter(QObject* objeto, QEvent* e) {
  if (objeto == txtRuta && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // key down
    const int codigo = CodigoTecla(*k);
    if (codigo == 38 || codigo == 40) {
      libQTRM().Teclas(codigo);
      return true;
    }
    // key press
    int tecla = CodigoCaracter(*k);
    if (tecla == 0) return false;
    const int original = tecla;
    libQTRM().Enter(tecla, QStringLiteral("X"));
    if (tecla == 0) return true;
    if (tecla != original) {
      txtRuta->insert(QString(QChar(static_cast<char16_t>(tecla))));
      return true;
    }
    return false;
  }

  // The click whose focus change failed the check of the path is dropped:
  // the control it was meant for is not pressed.
  if (descartaPulsacion_ &&
      (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
    auto* w = qobject_cast<QWidget*>(objeto);
    if (w && w->window() == this) {
      descartaPulsacion_ = false;
      return true;
    }
  }
  return QDialog::eventFilter(objeto, e);
}

bool frmRestaura::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) {
    if (primeraActivacion_) {
      primeraActivacion_ = false;
      txtRuta->setFocus();
    }
    UI().Puntero(false);
  }
  return QDialog::event(e);
}

void frmRestaura::keyPressEvent(QKeyEvent* e) {
  // the window has no cancel button: Escape does not close it
  if (e->key() == Qt::Key_Escape) {
    e->ignore();
    return;
  }
  QDialog::keyPressEvent(e);
}

void frmRestaura::closeEvent(QCloseEvent* e) {
  // while a restore runs (its buttons disabled) the window stays
  if (!Command1->isEnabled()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

}  // namespace restaura
