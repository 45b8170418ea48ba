#pragma once
// A surface on which a percentage bar is drawn. The restore window's bars are
// widgets; tests and the console front end draw them their own way.
namespace restaura {

class CuadroPorcentaje {
 public:
  virtual ~CuadroPorcentaje() = default;
  // Draws the bar at `porcentaje` (already clamped to 0..100).
  virtual void Dibuja(int porcentaje) = 0;
};

}  // namespace restaura
