#pragma once
// The seam through which the program reaches the person at the machine:
// message boxes and questions, the pointer, the focus, the beep, documents,
// the folder chooser and the end of the program. Windows, tests and the
// console front end each provide one.
#include <QObject>
#include <QString>
#include <stdexcept>

namespace restaura {

enum class Icono { Ninguno, Error, Exclamacion, Informacion, Pregunta, Critico };
enum class Botones { Aceptar, AceptarCancelar, SiNo, ReintentarCancelar };
enum class Boton { Aceptar, Cancelar, Si, No, Reintentar };

QString NombreIcono(Icono);
QString NombreBotones(Botones);
QString NombreBoton(Boton);

// Thrown by front ends that cannot end the process (the scripted one) when the
// program asks to end at once; nothing in the program catches it.
struct FinAplicacion : std::runtime_error {
  explicit FinAplicacion(int c) : std::runtime_error("fin de la aplicación"), codigo(c) {}
  int codigo;
};

class Interfaz {
 public:
  virtual ~Interfaz() = default;
  // A modal box. Returns the button chosen.
  virtual Boton Mensaje(const QString& texto, const QString& titulo, Icono icono,
                        Botones botones = Botones::Aceptar,
                        Boton porDefecto = Boton::Aceptar) = 0;
  virtual void ProcesaEventos() = 0;
  // true: hourglass; false: the normal pointer.
  virtual void Puntero(bool espera) = 0;
  // Moves the focus to the next (true) or previous (false) control.
  virtual void Foco(bool siguiente) = 0;
  virtual void Bip() = 0;
  virtual void AbreDocumento(const QString& ruta) = 0;
  // The folder chooser owned by a window, opened at `inicio` when given;
  // empty when cancelled.
  virtual QString EligeCarpeta(QObject* ventana, const QString& inicio = {}) = 0;
  virtual void CentraVentana(QObject* ventana) = 0;
  // Ends the program at once. Does not return.
  [[noreturn]] virtual void TerminaAplicacion(int codigo = 1) = 0;
};

// The front end in use. Always set before any procedure of the program runs.
Interfaz& UI();
void PonInterfaz(Interfaz* interfaz);

}  // namespace restaura
