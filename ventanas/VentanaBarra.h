#pragma once
// A percentage bar: a framed box with a persistent image, drawn the way the
// program's bars are drawn (a blue box over white, and a centred label that
// the not-xor pen shows white over the bar and blue beside it).
#include <QFrame>
#include <QImage>

#include "lib/CuadroPorcentaje.h"

namespace restaura {

class VentanaBarra : public QFrame, public CuadroPorcentaje {
  Q_OBJECT
 public:
  explicit VentanaBarra(QWidget* padre = nullptr);

  void Dibuja(int porcentaje) override;

  // The persistent image (empty until the first drawing) and the label drawn.
  const QImage& Imagen() const { return imagen_; }
  const QString& Etiqueta() const { return etiqueta_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Pinta(int porcentaje);

  QImage imagen_;
  QString etiqueta_;
  int ultimo_ = -1;   // redrawn at the new size when the box is resized
};

}  // namespace restaura
