#include "ventanas/QtInterfaz.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace restaura {

namespace {

QMessageBox::StandardButton BotonQt(Boton b) {
  switch (b) {
    case Boton::Aceptar: return QMessageBox::Ok;
    case Boton::Cancelar: return QMessageBox::Cancel;
    case Boton::Si: return QMessageBox::Yes;
    case Boton::No: return QMessageBox::No;
    case Boton::Reintentar: return QMessageBox::Retry;
  }
  return QMessageBox::Ok;
}

// The window a box belongs to: the modal window on top (the restore window
// while it is open), else the active one, else a window of the program that
// is shown. Right after a box closes no window is active yet, and a box
// without an owner opens at a corner of the screen, maybe behind the window.
QWidget* Dueno() {
  if (QWidget* m = QApplication::activeModalWidget()) return m;
  if (QWidget* a = QApplication::activeWindow()) return a;
  QWidget* visible = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) continue;
    if (w->isModal()) return w;
    if (!visible) visible = w;
  }
  return visible;
}

QWidget* Ventana(QObject* o) {
  auto* w = qobject_cast<QWidget*>(o);
  return w ? w->window() : Dueno();
}

}  // namespace

namespace {

QRect Disponible(const QWidget* w) {
  QScreen* pantalla = w && w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  return pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Room left around a window for its frame and its title bar.
constexpr int kMarcoAncho = 16;
constexpr int kMarcoAlto = 48;

// True when a message box would be taller than the screen leaves room for:
// the text as the box wraps it (at half the screen, 500 points at most) with
// its buttons and margins.
bool CajaMasAltaQueLaPantalla(const QWidget* dueno, const QFont& fuente, const QString& texto) {
  const QRect d = Disponible(dueno);
  const int ancho = std::min(500, d.width() / 2);
  const QRect r = QFontMetrics(fuente).boundingRect(QRect(0, 0, ancho, 1 << 24), Qt::TextWordWrap, texto);
  return r.height() + 140 > d.height() - kMarcoAlto;
}

// A message box whose text scrolls: for texts taller than the screen, so
// that the box fits the screen and its buttons stay in reach. The same
// icon, buttons, default and escape button as the program's message boxes.
class CajaDesplazable : public QDialog {
 public:
  CajaDesplazable(QWidget* dueno, const QString& titulo, const QString& texto, QMessageBox::Icon icono,
                  QMessageBox::StandardButtons botones, QMessageBox::StandardButton porDefecto,
                  QMessageBox::StandardButton escape)
      : QDialog(dueno), escape_(escape), elegido_(escape) {
    setWindowTitle(titulo);
    setModal(true);
    auto* imagen = new QLabel(this);
    QStyle::StandardPixmap dibujo = QStyle::SP_MessageBoxInformation;
    switch (icono) {
      case QMessageBox::Critical: dibujo = QStyle::SP_MessageBoxCritical; break;
      case QMessageBox::Warning: dibujo = QStyle::SP_MessageBoxWarning; break;
      case QMessageBox::Question: dibujo = QStyle::SP_MessageBoxQuestion; break;
      default: break;
    }
    if (icono != QMessageBox::NoIcon) {
      const int lado = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
      imagen->setPixmap(style()->standardIcon(dibujo, nullptr, this).pixmap(QSize(lado, lado), devicePixelRatio()));
    }
    auto* etiqueta = new QLabel(texto);
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->setWordWrap(true);
    etiqueta->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    etiqueta->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    etiqueta->setContentsMargins(4, 4, 4, 4);
    auto* area = new QScrollArea(this);
    area->setWidget(etiqueta);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* caja = new QDialogButtonBox(QDialogButtonBox::StandardButtons(static_cast<int>(botones)), this);
    connect(caja, &QDialogButtonBox::clicked, this, [this, caja](QAbstractButton* b) {
      elegido_ = static_cast<QMessageBox::StandardButton>(caja->standardButton(b));
      accept();
    });
    if (QPushButton* b = caja->button(static_cast<QDialogButtonBox::StandardButton>(porDefecto))) {
      b->setDefault(true);
      b->setFocus();
    }
    auto* rejilla = new QGridLayout(this);
    rejilla->addWidget(imagen, 0, 0, Qt::AlignTop);
    rejilla->addWidget(area, 0, 1);
    rejilla->addWidget(caja, 1, 0, 1, 2);
    rejilla->setColumnStretch(1, 1);

    // As wide as its longest line where the screen allows, and as high as
    // the screen leaves room for.
    const QRect d = Disponible(dueno);
    int lineas = 0;
    for (const QString& l : texto.split(u'\n')) lineas = std::max(lineas, etiqueta->fontMetrics().horizontalAdvance(l));
    const int extra = imagen->sizeHint().width() + area->verticalScrollBar()->sizeHint().width() + 60;
    const int ancho = std::min({lineas + extra, 900, d.width() - kMarcoAncho});
    resize(std::max(ancho, std::min(360, d.width() - kMarcoAncho)), std::min(d.height() * 9 / 10, d.height() - kMarcoAlto));
  }

  QMessageBox::StandardButton Elegido() const { return elegido_; }

  void reject() override {
    // Escape and the close button answer as the escape button
    elegido_ = escape_;
    QDialog::reject();
  }

 private:
  QMessageBox::StandardButton escape_;
  QMessageBox::StandardButton elegido_;
};

}  // namespace

QSize TamanoEnPantalla(const QWidget& ventana, QSize deseado) {
  const QRect d = Disponible(&ventana);
  return deseado.boundedTo(QSize(d.width() - kMarcoAncho, d.height() - kMarcoAlto));
}

Boton QtInterfaz::Mensaje(const QString& texto, const QString& titulo, Icono icono,
                          Botones botones, Boton porDefecto) {
  // the program's texts break lines with a carriage return
  QString t = texto;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (icono) {
    case Icono::Ninguno: icon = QMessageBox::NoIcon; break;
    case Icono::Error:
    case Icono::Critico: icon = QMessageBox::Critical; break;
    case Icono::Exclamacion: icon = QMessageBox::Warning; break;
    case Icono::Informacion: icon = QMessageBox::Information; break;
    case Icono::Pregunta: icon = QMessageBox::Question; break;
  }
  Boton escape = Boton::Aceptar;
  QMessageBox::StandardButtons estandar = QMessageBox::Ok;
  switch (botones) {
    case Botones::Aceptar:
      estandar = QMessageBox::Ok;
      porDefecto = Boton::Aceptar;
      break;
    case Botones::AceptarCancelar:
      estandar = QMessageBox::Ok | QMessageBox::Cancel;
      escape = Boton::Cancelar;
      if (porDefecto != Boton::Cancelar) porDefecto = Boton::Aceptar;
      break;
    case Botones::SiNo:
      estandar = QMessageBox::Yes | QMessageBox::No;
      escape = Boton::No;
      if (porDefecto != Boton::No) porDefecto = Boton::Si;
      break;
    case Botones::ReintentarCancelar:
      estandar = QMessageBox::Retry | QMessageBox::Cancel;
      escape = Boton::Cancelar;
      if (porDefecto != Boton::Cancelar) porDefecto = Boton::Reintentar;
      break;
  }
  // a box raised while the hourglass is up must show the normal pointer
  const bool espera = QApplication::overrideCursor() != nullptr;
  if (espera) QApplication::setOverrideCursor(Qt::ArrowCursor);
  QMessageBox::StandardButton elegido = BotonQt(escape);
  QWidget* dueno = Dueno();
  if (CajaMasAltaQueLaPantalla(dueno, QApplication::font("QMessageBox"), t)) {
    CajaDesplazable caja(dueno, titulo, t, icon, estandar, BotonQt(porDefecto), BotonQt(escape));
    caja.exec();
    elegido = caja.Elegido();
  } else {
    QMessageBox caja(dueno);
    caja.setWindowTitle(titulo);
    caja.setTextFormat(Qt::PlainText);
    caja.setText(t);
    caja.setIcon(icon);
    caja.setStandardButtons(estandar);
    caja.setDefaultButton(BotonQt(porDefecto));
    caja.setEscapeButton(BotonQt(escape));
    caja.exec();
    elegido = caja.standardButton(caja.clickedButton());
  }
  if (espera) QApplication::restoreOverrideCursor();
  switch (elegido) {
    case QMessageBox::Ok: return Boton::Aceptar;
    case QMessageBox::Cancel: return Boton::Cancelar;
    case QMessageBox::Yes: return Boton::Si;
    case QMessageBox::No: return Boton::No;
    case QMessageBox::Retry: return Boton::Reintentar;
    default: return escape;
  }
}

void QtInterfaz::ProcesaEventos() { QCoreApplication::processEvents(); }

void QtInterfaz::Puntero(bool espera) {
  if (espera) {
    if (QApplication::overrideCursor()) QApplication::changeOverrideCursor(Qt::WaitCursor);
    else QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
}

void MueveFoco(bool siguiente) {
  QWidget* actual = QApplication::focusWidget();
  if (!actual) return;
  QWidget* destino = actual;
  // the focus chain of a window is a ring; at most one full turn
  for (int i = 0; i < 1000; ++i) {
    destino = siguiente ? destino->nextInFocusChain() : destino->previousInFocusChain();
    if (!destino || destino == actual) return;
    if (destino->window() == actual->window() && destino->isEnabled() && destino->isVisible() &&
        (destino->focusPolicy() & Qt::TabFocus) && !destino->focusProxy()) {
      destino->setFocus(siguiente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  }
}

void QtInterfaz::Foco(bool siguiente) { MueveFoco(siguiente); }

void QtInterfaz::Bip() { QApplication::beep(); }

void QtInterfaz::AbreDocumento(const QString& ruta) {
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ruta))) {
    Mensaje(QStringLiteral("No se pudo abrir el documento") + QChar(13) + ruta,
            QStringLiteral("ERROR"), Icono::Error);
  }
}

QString QtInterfaz::EligeCarpeta(QObject* ventana, const QString& inicio) {
  // the instruction line is the file system's root, as the platform writes it
  return QFileDialog::getExistingDirectory(Ventana(ventana), QStringLiteral("/"), inicio,
                                           QFileDialog::ShowDirsOnly);
}

void QtInterfaz::CentraVentana(QObject* ventana) {
  auto* w = qobject_cast<QWidget*>(ventana);
  if (!w) return;
  QScreen* pantalla = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!pantalla) return;
  const QRect r = pantalla->geometry();
  const QRect marco = w->frameGeometry();
  w->move(r.x() + static_cast<int>((r.width() - marco.width()) / 2.0),
          r.y() + static_cast<int>((r.height() - marco.height()) / 2.0));
}

void QtInterfaz::TerminaAplicacion(int codigo) {
  std::fflush(nullptr);
  std::_Exit(codigo);
}

int CodigoTecla(const QKeyEvent& e) {
  const int k = e.key();
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: break;
  }
  if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z)) return k;
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return 112 + (k - Qt::Key_F1);
  return 0;
}

int CodigoCaracter(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    default: break;
  }
  const QString t = e.text();
  if (t.size() != 1 || t[0].unicode() < 32 || t[0].unicode() == 127) return 0;
  return t[0].unicode();
}

}  // namespace restaura
