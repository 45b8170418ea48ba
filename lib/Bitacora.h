#pragma once
// The journal: one block of plain UTF-8 text per run (restore or check),
// appended to a file and written to disk line by line, so that a run that is
// killed half-way leaves what it did up to then. A journal that cannot be
// written never stops a run: the user is told once per run and the run goes
// on without it.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "lib/Interfaz.h"

namespace restaura {

// The journal file; empty (the default) keeps no journal.
void PonArchivoBitacora(const QString& ruta);
QString ArchivoBitacora();

// The name of the system user running the program, with the user it runs
// for when started through sudo or pkexec.
QString UsuarioSistema();

// A front end that forwards everything to the one it wraps and keeps the
// boxes shown: their texts (with the answer when there was a choice) go into
// the open run of the journal (when no run is open, as the start-up's do,
// they are kept and written at the start of the next block), and those that
// report a problem are kept for `ProblemasDesde`.
class InterfazAnotada : public Interfaz {
 public:
  explicit InterfazAnotada(Interfaz& destino, bool anotaEnBitacora = true)
      : destino_(destino), anotaEnBitacora_(anotaEnBitacora) {}

  // Texts of the boxes with an error, critical or exclamation icon shown
  // since `marca` (a value of `Marca()`): notices, and questions answered
  // with Cancel or No.
  int Marca() const { return static_cast<int>(problemas_.size()); }
  QStringList ProblemasDesde(int marca) const { return problemas_.mid(marca); }

  Boton Mensaje(const QString& texto, const QString& titulo, Icono icono, Botones botones,
                Boton porDefecto) override;
  void ProcesaEventos() override { destino_.ProcesaEventos(); }
  void Puntero(bool espera) override { destino_.Puntero(espera); }
  void Foco(bool siguiente) override { destino_.Foco(siguiente); }
  void Bip() override { destino_.Bip(); }
  void AbreDocumento(const QString& ruta) override { destino_.AbreDocumento(ruta); }
  QString EligeCarpeta(QObject* ventana, const QString& inicio = {}) override {
    return destino_.EligeCarpeta(ventana, inicio);
  }
  void CentraVentana(QObject* ventana) override { destino_.CentraVentana(ventana); }
  [[noreturn]] void TerminaAplicacion(int codigo) override;

 private:
  Interfaz& destino_;
  bool anotaEnBitacora_;
  QStringList problemas_;
};

// One run's block. While it lives, every box goes through an InterfazAnotada
// installed over the front end in use, and `AnotaBitacora` writes into it.
// The block opens on a line of its own (after a file cut in the middle of a
// line, on the next) with a title line, the start time, the system user, the
// given details and the boxes shown before it began; it closes with the end
// time and the result.
class CorridaBitacora {
 public:
  using Datos = std::vector<std::pair<QString, QString>>;
  CorridaBitacora(const QString& titulo, const Datos& datos);
  ~CorridaBitacora();
  CorridaBitacora(const CorridaBitacora&) = delete;
  CorridaBitacora& operator=(const CorridaBitacora&) = delete;

  // Writes the end line with `resultado`; without it the destructor writes
  // the end line with no result.
  void Termina(const QString& resultado);
  InterfazAnotada& Anotada() { return anotada_; }

 private:
  Interfaz* anterior_;
  InterfazAnotada anotada_;
  bool terminada_ = false;
};

// Forgets the boxes kept for the next block (a new start-up begins).
void DescartaAnotacionesPrevias();

// A line into the open run's block (indented by `sangria` levels); nothing
// when no run is open or the journal is off.
void AnotaBitacora(const QString& linea, int sangria = 1);
// The open run, or null.
CorridaBitacora* CorridaAbierta();

// "clave:" padded so that the values of a block line up.
QString LineaDato(const QString& clave, const QString& valor);

}  // namespace restaura
