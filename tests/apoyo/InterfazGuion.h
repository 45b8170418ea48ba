#pragma once
// A scripted front end for tests: records every box, answers from a queue.
// A box that nobody expected fails the test (and is answered with the button
// that gives up, so that the program under test still ends).
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "lib/Interfaz.h"

namespace restaura::pruebas {

struct Caja {
  QString texto;
  QString titulo;
  Icono icono;
  Botones botones;
  Boton porDefecto;
};

class InterfazGuion : public Interfaz {
 public:
  // Queues the answer to the next box. When `contiene` is not empty, the box's
  // text must contain it.
  void Responde(Boton respuesta, const QString& contiene = QString());
  // Answers every box with a function instead of the queue (null: back to the queue).
  void RespondeCon(std::function<Boton(const Caja&)> f) { respondedor_ = std::move(f); }
  // Queues the folder that the next folder chooser returns.
  void RespondeCarpeta(const QString& carpeta) { carpetas_.push_back(carpeta); }
  // Runs on every "process pending events" (e.g. to inject a fault mid-way).
  void AlProcesar(std::function<void()> f) { alProcesar_ = std::move(f); }

  void Reinicia();
  int RespuestasPendientes() const { return static_cast<int>(respuestas_.size()); }

  const std::vector<Caja>& Cajas() const { return cajas_; }
  QStringList Textos() const;
  std::vector<bool> punteros;     // every pointer change, true = hourglass
  std::vector<bool> focos;        // every focus move, true = next
  std::vector<QString> documentos;
  std::vector<QString> examinadas;   // every folder chooser opened, by its start folder
  int bips = 0;
  long eventos = 0;

  Boton Mensaje(const QString& texto, const QString& titulo, Icono icono, Botones botones,
                Boton porDefecto) override;
  void ProcesaEventos() override;
  void Puntero(bool espera) override { punteros.push_back(espera); }
  void Foco(bool siguiente) override;
  void Bip() override { ++bips; }
  void AbreDocumento(const QString& ruta) override { documentos.push_back(ruta); }
  QString EligeCarpeta(QObject* ventana, const QString& inicio) override;
  void CentraVentana(QObject* ventana) override;
  [[noreturn]] void TerminaAplicacion(int codigo) override;

 private:
  struct Respuesta {
    Boton boton;
    QString contiene;
  };
  std::deque<Respuesta> respuestas_;
  std::deque<QString> carpetas_;
  std::vector<Caja> cajas_;
  std::function<Boton(const Caja&)> respondedor_;
  std::function<void()> alProcesar_;
};

// The instance installed by the tests' main, reset before every test.
InterfazGuion& Guion();

}  // namespace restaura::pruebas
