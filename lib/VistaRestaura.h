#pragma once
// What a restore window holds and shows, as the restore procedures see it.
// The window implements it with widgets; tests and the console front end
// implement it their own way.
#include <QString>
#include <QStringList>

#include "lib/CuadroPorcentaje.h"

namespace restaura {

struct ResumenAcumulacion;

// The two restore modes: everything but the sales, or the sales merged.
enum class Modo { ExceptuandoVentas, AcumuladaVentas };

enum class Control { Label5, Label6, Label7, Porcen1, Porcen2 };

class VistaRestaura {
 public:
  virtual ~VistaRestaura() = default;

  // Held by the window.
  virtual Modo ModoRestauracion() const = 0;
  virtual QString TextoRuta() const = 0;           // txtRuta, as typed
  virtual QString RutaDestino() const = 0;         // Label4, ends in "/"
  virtual QString BaseRestaurada() const = 0;
  // Set by "&Proceder" before each company is restored.
  virtual void PonBaseRestaurada(const QString& base) = 0;
  virtual QString CarpetaTemporal() const = 0;
  virtual void PonCarpetaTemporal(const QString& carpeta) = 0;
  // The general catalog of the backup chosen, named in the confirmation;
  // empty when the view does not know it.
  virtual QString RespaldoElegido() const { return {}; }

  // Shown by the window.
  virtual void PonTexto(Control c, const QString& texto) = 0;   // Label5/6/7
  virtual QString Texto(Control c) const = 0;
  virtual void PonVisible(Control c, bool visible) = 0;
  // The surface of pctPorcen1 or pctPorcen2, for BarraPorcentaje.
  virtual CuadroPorcentaje& Barra(Control c) = 0;
  // What the merge of a company's sales did: the console prints it as it
  // comes, the window keeps it for the final message.
  virtual void InformaAcumulacion(const ResumenAcumulacion&) {}
  // Lines the final message of the restore adds (the window's summaries of
  // the merges of this run).
  virtual QStringList ResumenFinal() const { return {}; }
};

}  // namespace restaura
