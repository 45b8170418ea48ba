#include "ventanas/frmRestaura.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "backup/Respaldo.h"
#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "ventanas/EtiquetaRecortada.h"
#include "ventanas/QtInterfaz.h"
#include "lib/libQTRM.h"
#include "restore/BitacoraRestaura.h"
#include "restore/Restaura.h"
#include "sales/AcumulaVentas.h"
#include "lib/BasesDD.h"
#include "startup/Principal.h"

namespace restaura {

namespace {

QLabel* Etiqueta(const char* nombre, const QString& texto, QWidget* padre) {
  auto* l = new QLabel(texto, padre);
  l->setObjectName(QString::fromLatin1(nombre));
  return l;
}

// A company of lstEmpresas drawn in two parts: its description, cut at the
// right when it does not fit, and the volume's file name, always whole at
// the right edge. The item's text stays the whole line.
class DelegadoEmpresa : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
    QStyleOptionViewItem o(opcion);
    initStyleOption(&o, indice);
    const QString volumen = indice.data(Qt::UserRole).toString();
    QString descripcion = o.text;
    if (descripcion.endsWith(volumen)) descripcion.chop(volumen.size());
    while (descripcion.endsWith(u' ')) descripcion.chop(1);
    o.text.clear();
    const QWidget* w = o.widget;
    QStyle* estilo = w ? w->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
    QRect r = estilo->subElementRect(QStyle::SE_ItemViewItemText, &o, w);
    const QFontMetrics fm(o.font);
    const int ancho = fm.horizontalAdvance(volumen);
    QRect rVolumen = r;
    rVolumen.setRight(r.right() - 2);
    rVolumen.setLeft(rVolumen.right() - ancho);
    QRect rDescripcion = r;
    rDescripcion.setRight(rVolumen.left() - 2 * fm.horizontalAdvance(u' '));
    const QPalette::ColorGroup grupo = o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    p->save();
    p->setFont(o.font);
    p->setPen(o.palette.color(grupo, o.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                      : QPalette::Text));
    p->drawText(rDescripcion, Qt::AlignLeft | Qt::AlignVCenter,
                fm.elidedText(descripcion, Qt::ElideRight, rDescripcion.width()));
    p->drawText(rVolumen, Qt::AlignRight | Qt::AlignVCenter, volumen);
    p->restore();
  }

  // As wide as the volume's name: the list never scrolls sideways.
  QSize sizeHint(const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override {
    QSize s = QStyledItemDelegate::sizeHint(opcion, indice);
    s.setWidth(QFontMetrics(opcion.font).horizontalAdvance(indice.data(Qt::UserRole).toString() + u' '));
    return s;
  }
};

// Sets a flag for as long as it lives.
struct Bandera {
  explicit Bandera(bool& b) : b_(b), antes_(b) { b_ = true; }
  ~Bandera() { b_ = antes_; }
  bool& b_;
  bool antes_;
};

// The folder a path names, resolved (links, "//", "/./", a final "/", the
// case of its names), so that one folder written two ways is one folder;
// empty when there is no such folder.
QString ClaveCarpeta(const QString& carpeta) {
  try {
    if (!Biblioteca::ExisteCarpeta(carpeta)) return {};
    return QFileInfo(Biblioteca::Resuelve(carpeta)).canonicalFilePath();
  } catch (const Falla&) {
    return {};
  }
}

// What a run of "&Proceder" restores, fixed when it starts: the folder, the
// backup, the mode and the data directory are copies, so that nothing done
// to the window while the run yields can change them. What the run shows
// goes to the window.
class VistaDeCorrida : public VistaRestaura {
 public:
  VistaDeCorrida(VistaRestaura& ventana, const QString& carpeta, const QString& respaldo)
      : ventana_(ventana),
        modo_(ventana.ModoRestauracion()),
        carpeta_(carpeta),
        destino_(ventana.RutaDestino()),
        respaldo_(respaldo) {}

  Modo ModoRestauracion() const override { return modo_; }
  QString TextoRuta() const override { return carpeta_; }
  QString RutaDestino() const override { return destino_; }
  QString RespaldoElegido() const override { return respaldo_; }
  QString BaseRestaurada() const override { return ventana_.BaseRestaurada(); }
  void PonBaseRestaurada(const QString& base) override { ventana_.PonBaseRestaurada(base); }
  QString CarpetaTemporal() const override { return ventana_.CarpetaTemporal(); }
  void PonCarpetaTemporal(const QString& carpeta) override { ventana_.PonCarpetaTemporal(carpeta); }
  void PonTexto(Control c, const QString& texto) override { ventana_.PonTexto(c, texto); }
  QString Texto(Control c) const override { return ventana_.Texto(c); }
  void PonVisible(Control c, bool visible) override { ventana_.PonVisible(c, visible); }
  CuadroPorcentaje& Barra(Control c) override { return ventana_.Barra(c); }
  void InformaAcumulacion(const ResumenAcumulacion& resumen) override { ventana_.InformaAcumulacion(resumen); }
  QStringList ResumenFinal() const override { return ventana_.ResumenFinal(); }

 private:
  VistaRestaura& ventana_;
  const Modo modo_;
  const QString carpeta_, destino_, respaldo_;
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
  Label4 = new EtiquetaRecortada(Qt::ElideMiddle, this);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label8 = Etiqueta("Label8", QStringLiteral("Respaldos hallados en esa ruta:"), this);
  lstArchivos = new QListWidget(this);
  lstArchivos->setObjectName(QStringLiteral("lstArchivos"));
  Label9 = new EtiquetaRecortada(Qt::ElideRight, this);
  Label9->setObjectName(QStringLiteral("Label9"));
  Label10 = Etiqueta("Label10", QStringLiteral("Empresas respaldadas"), this);
  lstEmpresas = new QListWidget(this);
  lstEmpresas->setObjectName(QStringLiteral("lstEmpresas"));
  // company lines are laid out in columns
  lstEmpresas->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  lstEmpresas->setItemDelegate(new DelegadoEmpresa(lstEmpresas));
  lstEmpresas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // a scroll bar that comes and goes must not move the columns
  for (QListWidget* l : {lstEmpresas, lstArchivos}) l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Label5 = Etiqueta("Label5", QString(), this);
  Label6 = new EtiquetaRecortada(Qt::ElideMiddle, this);
  Label6->setObjectName(QStringLiteral("Label6"));
  pctPorcen1 = new VentanaBarra(this);
  pctPorcen1->setObjectName(QStringLiteral("pctPorcen1"));
  Label7 = Etiqueta("Label7", QStringLiteral("Porcentaje restaurado"), this);
  pctPorcen2 = new VentanaBarra(this);
  pctPorcen2->setObjectName(QStringLiteral("pctPorcen2"));
  Command1 = new QPushButton(QStringLiteral("&Proceder"), this);
  Command1->setObjectName(QStringLiteral("Command1"));
  // The window has no default button: Enter presses a button only while
  // that button has the focus (keyPressEvent); in a list it presses nothing,
  // so it can neither open the folder browser nor start a restore.
  for (QPushButton* b : {cmdExaminar, Command1}) {
    b->setAutoDefault(false);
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
  rejilla->setColumnStretch(0, 2);
  rejilla->setColumnStretch(1, 1);
  rejilla->setRowStretch(4, 1);
  // Wide enough by default for a company's line (its description and
  // volume) and the longest backup date, high enough for a few lines in each
  // list, within the screen: on a small or scaled screen everything shrinks,
  // the paths and descriptions are cut (whole in their tooltips).
  const int lineaEmpresa = QFontMetrics(lstEmpresas->font()).horizontalAdvance(QString(80, u'M')) + 30;
  const int fecha = Label9->fontMetrics().horizontalAdvance(
                        QStringLiteral("Respaldo efectuado el 30 de septiembre del 2013")) + 20;
  const int ancho = 3 * std::max(lineaEmpresa / 2, fecha) + Command1->sizeHint().width() + 60;
  const QSize tamano = TamanoEnPantalla(*this, QSize(ancho, 540));
  // the date stays whole while the screen leaves room for it; the companies'
  // descriptions are cut first (their volume names never)
  rejilla->setColumnMinimumWidth(1, std::min(fecha, tamano.width() - 300));
  for (QListWidget* l : {lstArchivos, lstEmpresas}) l->setMinimumHeight(4 * l->fontMetrics().lineSpacing());
  resize(tamano.expandedTo(minimumSizeHint()));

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
  connect(Command1, &QPushButton::clicked, this, [this] { ClickProceder(); });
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
  Label4->setToolTip(datos);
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

QString frmRestaura::TextoRuta() const {
  return carpetaLista_.isEmpty() ? CarpetaRespaldos() : carpetaLista_;
}

QString frmRestaura::RespaldoElegido() const {
  const QListWidgetItem* elegido = lstArchivos->currentItem();
  return elegido ? elegido->text() : QString();
}

void frmRestaura::InformaAcumulacion(const ResumenAcumulacion& resumen) {
  resumenFinal_ += TextoAcumulacion(resumen);
}

std::vector<EntradaEmpresa> frmRestaura::Empresas() const {
  std::vector<EntradaEmpresa> empresas;
  for (int i = 0; i < lstEmpresas->count(); ++i) {
    const QListWidgetItem* item = lstEmpresas->item(i);
    empresas.push_back({item->text(), item->data(Qt::UserRole).toString()});
  }
  return empresas;
}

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

QString frmRestaura::CarpetaRespaldos() const { return CarpetaDeRespaldos(txtRuta->text()); }

void frmRestaura::MuestraFalla(int numero, const QString& descripcion) {
  UI().Mensaje(TextoError(numero, descripcion, FormaNumero::ComoTexto),
               QStringLiteral("ERROR"), Icono::Error);
}

void frmRestaura::CambiaRuta() {
  // nothing typed changes a restore that runs
  if (enCurso_) return;
  const QString carpeta = CarpetaRespaldos();
  const QString clave = ClaveCarpeta(carpeta);
  // The same folder written another way ("…/resp" for "…/resp/", spaces
  // around it): the lists and the backup chosen stay as they are.
  if (!clave.isEmpty() && clave == claveLista_) {
    carpetaLista_ = carpeta;
    return;
  }
  // a path that does not (yet) exist is normal while it is being typed
  QStringList respaldos;
  try {
    if (!clave.isEmpty()) respaldos = BuscaRespaldos(carpeta);
  } catch (const Falla&) {
  }
  LlenaRespaldos(carpeta, clave, respaldos);
}

void frmRestaura::LlenaRespaldos(const QString& carpeta, const QString& clave, const QStringList& respaldos) {
  const QString elegido = clave.isEmpty() ? QString() : elegidos_.value(clave);
  {
    const QSignalBlocker sinAvisos(lstArchivos);
    lstArchivos->clear();
    lstArchivos->addItems(respaldos);
    carpetaLista_ = carpeta;
    claveLista_ = clave;
    if (!respaldos.isEmpty()) lstArchivos->setCurrentRow(std::max<int>(0, static_cast<int>(respaldos.indexOf(elegido))));
  }
  ClickArchivos();
}

void frmRestaura::ClickArchivos() {
  if (enCurso_) return;
  // the date shown is always the one of the backup selected, if any
  Label9->clear();
  lstEmpresas->clear();
  QListWidgetItem* elegido = lstArchivos->currentItem();
  if (lstArchivos->count() == 0 || !elegido) return;
  const QString nombre = elegido->text();
  if (!claveLista_.isEmpty()) elegidos_.insert(claveLista_, nombre);
  // a name that holds no date leaves the date empty; its companies are listed
  Label9->setText(TextoFechaRespaldo(nombre));
  std::vector<EntradaEmpresa> empresas;
  try {
    empresas = LlenaEmpresas(TextoRuta(), nombre);
  } catch (const Falla& f) {
    MuestraFalla(f.Numero(), f.Descripcion());
    return;
  }
  for (const EntradaEmpresa& e : empresas) {
    auto* item = new QListWidgetItem(e.linea, lstEmpresas);
    item->setData(Qt::UserRole, e.volumen);
    item->setToolTip(e.linea.trimmed());
  }
  if (!empresas.empty()) lstEmpresas->setCurrentRow(0);
}

bool frmRestaura::ValidaRuta() {
  if (enCurso_) return true;
  Bandera enValidacion(validando_);
  validacionPendiente_ = false;
  QStringList respaldos;
  const QString error = RevisaCarpetaRespaldos(txtRuta->text(), respaldos);
  const QString carpeta = CarpetaRespaldos();
  // read again: the folder may hold other backups by now; the one chosen
  // stays chosen when it is still there
  LlenaRespaldos(carpeta, ClaveCarpeta(carpeta), respaldos);
  if (!error.isEmpty()) {
    UI().Mensaje(error, QStringLiteral("ERROR"), Icono::Error);
    txtRuta->setFocus();
    return false;
  }
  lstArchivos->setFocus();
  return true;
}

void frmRestaura::ClickExaminar() {
  // the browser opens at the folder the box names, when there is one
  QString inicio = CarpetaRespaldos();
  inicio = Biblioteca::ExisteCarpeta(inicio) ? Biblioteca::Resuelve(inicio) : QString();
  const QString carpeta = libQTRM().Carpeta(this, inicio);
  if (!libQTRM().AllTrim(carpeta).isEmpty()) txtRuta->setText(carpeta);
  {
    Bandera enValidacion(validando_);
    txtRuta->setFocus();
  }
  ValidaRuta();
}

void frmRestaura::ClickProceder() {
  // Alt+P presses the button without taking the focus out of txtRuta: the
  // path is checked first, as when the focus leaves the box.
  if (txtRuta->hasFocus() || validacionPendiente_) {
    if (!ValidaRuta()) return;
  }
  Proceder();
}

void frmRestaura::Proceder() {
  resumenFinal_.clear();
  // What the confirmation names is what the run restores, whatever happens
  // to the window while it runs.
  const QString respaldo = RespaldoElegido();
  const std::vector<EntradaEmpresa> empresas = Empresas();
  VistaDeCorrida corrida(*this, TextoRuta(), respaldo);
  const FinProceder fin = ProcedeConBitacora(corrida, respaldo, lstArchivos->count(), empresas,
                                             [this] { BloqueaEleccion(true); }, RevisionConexiones::SePregunta);
  // done() closes without the close event, which refuses while the buttons
  // are disabled.
  if (fin == FinProceder::Completa || fin == FinProceder::Incompleta) accept();
  else if (enCurso_) BloqueaEleccion(false);
}

void frmRestaura::BloqueaEleccion(bool bloquea) {
  // first the flag: a control that loses the focus as it is disabled must
  // not start the check of the path
  enCurso_ = bloquea;
  for (QWidget* w : std::initializer_list<QWidget*>{Command1, cmdExaminar, txtRuta, lstArchivos, lstEmpresas})
    w->setEnabled(!bloquea);
}

void frmRestaura::CambiaFoco(QWidget* anterior, QWidget* actual) {
  if (validando_ || enCurso_ || !actual || actual->window() != this) return;
  if (actual == txtRuta) {
    validacionPendiente_ = false;
    return;
  }
  if (anterior != txtRuta && !validacionPendiente_) return;
  // The window closing or losing its turn to another moves the focus too;
  // the user did not leave the box, and the check waits.
  if (anterior == txtRuta && (!isVisible() || salidaDeRuta_ == Qt::ActiveWindowFocusReason ||
                              salidaDeRuta_ == Qt::PopupFocusReason)) {
    validacionPendiente_ = true;
    return;
  }
  // A click on "&Examinar" (or Alt+E) is the way to a folder the box does
  // not name yet: the button checks the path itself after the browser.
  // Enter, Tab or an arrow leave the box like any other move.
  if (actual == cmdExaminar &&
      (salidaDeRuta_ == Qt::MouseFocusReason || salidaDeRuta_ == Qt::ShortcutFocusReason)) {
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
  if (objeto == txtRuta && e->type() == QEvent::FocusOut)
    salidaDeRuta_ = static_cast<QFocusEvent*>(e)->reason();
  // a locked box takes no keys (the key routine would still type into it)
  if (objeto == txtRuta && e->type() == QEvent::KeyPress && !txtRuta->isEnabled()) return true;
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
  // Enter presses the button that has the focus, and nothing else
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    auto* boton = qobject_cast<QPushButton*>(focusWidget());
    if (boton && boton->isEnabled() && (boton == Command1 || boton == cmdExaminar)) boton->click();
    return;
  }
  QDialog::keyPressEvent(e);
}

void frmRestaura::closeEvent(QCloseEvent* e) {
  // while a restore runs (its buttons disabled) the window stays
  if (enCurso_ || !Command1->isEnabled()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

}  // namespace restaura
