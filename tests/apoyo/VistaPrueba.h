/*
 * Stands in for the window: getters return the constructor's values or the last value set, and
 * each setter also appends to a public log that tests read afterwards.
 */
#pragma once
// A restore view for tests: holds the window's fields and records what the
// restore procedures show (label texts, visibility, every bar value).
#include <QString>
#include <map>
#include <vector>

#include "lib/VistaRestaura.h"

namespace restaura::pruebas {

class BarraPrueba : public CuadroPorcentaje {
 public:
  // Every call is appended, so repeated and decreasing values stay visible.
  void Dibuja(int porcentaje) override { valores.push_back(porcentaje); }
  std::vector<int> valores;
};

class VistaPrueba : public VistaRestaura {
 public:
  VistaPrueba(Modo modo, const QString& ruta, const QString& destino)
      : modo_(modo), ruta_(ruta), destino_(destino) {}

  Modo ModoRestauracion() const override { return modo_; }
  QString TextoRuta() const override { return ruta_; }
  QString RutaDestino() const override { return destino_; }
  QString BaseRestaurada() const override { return base_; }
  // Keeps the current base for BaseRestaurada and appends it to the public history.
  void PonBaseRestaurada(const QString& base) override {
    base_ = base;
    bases.push_back(base);
  }
  QString CarpetaTemporal() const override { return carpeta_; }
  void PonCarpetaTemporal(const QString& carpeta) override { carpeta_ = carpeta; }

  void PonTexto(Control c, const QString& texto) override {
    textos_[c] = texto;
    historia[c].push_back(texto);
  }
  // A control never given text reads as an empty string.
  QString Texto(Control c) const override {
    auto i = textos_.find(c);
    return i == textos_.end() ? QString() : i->second;
  }
  // Only the last visibility of each control is kept.
  void PonVisible(Control c, bool visible) override { visibles[c] = visible; }
  // Any control other than Porcen1 gets barra2.
  CuadroPorcentaje& Barra(Control c) override { return c == Control::Porcen1 ? barra1 : barra2; }

  // Lets a test change what TextoRuta returns between runs.
  void PonRuta(const QString& ruta) { ruta_ = ruta; }

  std::map<Control, bool> visibles;
  std::map<Control, std::vector<QString>> historia;   // every text put into a label
  std::vector<QString> bases;                         // every BaseRestaurada set
  BarraPrueba barra1, barra2;

 private:
  Modo modo_;
  QString ruta_, destino_, base_, carpeta_;
  std::map<Control, QString> textos_;
};

}  // namespace restaura::pruebas
