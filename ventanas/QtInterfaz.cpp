#include "ventanas/QtInterfaz.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QWidget>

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

Boton QtInterfaz::Mensaje(const QString& texto, const QString& titulo, Icono icono,
                          Botones botones, Boton porDefecto) {
  QMessageBox caja(Dueno());
  caja.setWindowTitle(titulo);
  caja.setTextFormat(Qt::PlainText);
  // the program's texts break lines with a carriage return
  QString t = texto;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  caja.setText(t);
  switch (icono) {
    case Icono::Ninguno: caja.setIcon(QMessageBox::NoIcon); break;
    case Icono::Error:
    case Icono::Critico: caja.setIcon(QMessageBox::Critical); break;
    case Icono::Exclamacion: caja.setIcon(QMessageBox::Warning); break;
    case Icono::Informacion: caja.setIcon(QMessageBox::Information); break;
    case Icono::Pregunta: caja.setIcon(QMessageBox::Question); break;
  }
  Boton escape = Boton::Aceptar;
  switch (botones) {
    case Botones::Aceptar:
      caja.setStandardButtons(QMessageBox::Ok);
      porDefecto = Boton::Aceptar;
      break;
    case Botones::AceptarCancelar:
      caja.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      escape = Boton::Cancelar;
      if (porDefecto != Boton::Cancelar) porDefecto = Boton::Aceptar;
      break;
    case Botones::SiNo:
      caja.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      escape = Boton::No;
      if (porDefecto != Boton::No) porDefecto = Boton::Si;
      break;
    case Botones::ReintentarCancelar:
      caja.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      escape = Boton::Cancelar;
      if (porDefecto != Boton::Cancelar) porDefecto = Boton::Reintentar;
      break;
  }
  caja.setDefaultButton(BotonQt(porDefecto));
  caja.setEscapeButton(BotonQt(escape));
  // a box raised while the hourglass is up must show the normal pointer
  const bool espera = QApplication::overrideCursor() != nullptr;
  if (espera) QApplication::setOverrideCursor(Qt::ArrowCursor);
  caja.exec();
  if (espera) QApplication::restoreOverrideCursor();
  switch (caja.standardButton(caja.clickedButton())) {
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
