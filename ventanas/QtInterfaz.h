#pragma once
// The front end of the windows: Qt message boxes with Spanish buttons, the
// override cursor, focus moves, the beep, the desktop's document opener and
// the folder chooser.
#include "lib/Interfaz.h"

class QKeyEvent;
class QSize;
class QWidget;

namespace restaura {

class QtInterfaz : public Interfaz {
 public:
  Boton Mensaje(const QString& texto, const QString& titulo, Icono icono,
                Botones botones = Botones::Aceptar, Boton porDefecto = Boton::Aceptar) override;
  void ProcesaEventos() override;
  void Puntero(bool espera) override;
  void Foco(bool siguiente) override;
  void Bip() override;
  void AbreDocumento(const QString& ruta) override;
  QString EligeCarpeta(QObject* ventana, const QString& inicio) override;
  void CentraVentana(QObject* ventana) override;
  [[noreturn]] void TerminaAplicacion(int codigo = 1) override;
};

// `deseado` made no larger than the screen of `ventana` leaves room for,
// with its frame and title bar.
QSize TamanoEnPantalla(const QWidget& ventana, QSize deseado);

// Moves the focus from the focus widget to the next (or previous) control
// of its window that takes the focus with the tab key.
void MueveFoco(bool siguiente);

// The key code of a key-down event (37 to 40 the arrows, 13 Enter, letters
// and digits their upper-case character code; 0 for keys without one).
int CodigoTecla(const QKeyEvent& e);
// The character code of a key-press event (13 Enter, 8 backspace, the
// typed character otherwise); 0 for keys that type nothing.
int CodigoCaracter(const QKeyEvent& e);

}  // namespace restaura
