#include "ventanas/VentanaBarra.h"

#include <QFontMetricsF>
#include <QPainter>

namespace restaura {

VentanaBarra::VentanaBarra(QWidget* padre) : QFrame(padre) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(1);
  // plain pixels, so that the not-xor pen inverts the label exactly
  QFont f = font();
  f.setStyleStrategy(QFont::NoAntialias);
  setFont(f);
  setMinimumHeight(QFontMetrics(f).height() + 2 * frameWidth() + 4);
}

QSize VentanaBarra::sizeHint() const {
  return {300, QFontMetrics(font()).height() + 2 * frameWidth() + 6};
}

void VentanaBarra::Dibuja(int porcentaje) {
  Pinta(porcentaje);
  // shown at once, not at the next pass of the event loop
  if (isVisible()) repaint();
}

void VentanaBarra::Pinta(int porcentaje) {
  ultimo_ = porcentaje;
  const QColor frente(0, 0, 255);
  const QSize tamano = contentsRect().size().expandedTo(QSize(1, 1));
  // the box keeps a persistent image from now on
  if (imagen_.size() != tamano) imagen_ = QImage(tamano, QImage::Format_RGB32);
  imagen_.fill(Qt::white);

  QPainter p(&imagen_);
  p.setFont(font());
  const double escalaX = imagen_.width() / 100.0;   // one unit is one percent
  const double altoEscala = imagen_.height();

  etiqueta_ = (porcentaje == 0 ? QString() : QString::number(porcentaje)) + u'%';
  const QFontMetricsF m(font());
  const double x = 50.0 - (m.horizontalAdvance(etiqueta_) / escalaX) / 2.0;
  const double y = (altoEscala - m.height()) / 2.0;
  p.setPen(frente);
  p.drawText(QPointF(x * escalaX, y + m.ascent()), etiqueta_);

  p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  p.fillRect(QRectF(0, 0, porcentaje * escalaX, altoEscala), frente);
  p.end();
}

void VentanaBarra::paintEvent(QPaintEvent* e) {
  {
    QPainter p(this);
    if (imagen_.isNull()) p.fillRect(contentsRect(), Qt::white);
    else p.drawImage(contentsRect().topLeft(), imagen_);
  }
  QFrame::paintEvent(e);
}

void VentanaBarra::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  if (ultimo_ >= 0 && imagen_.size() != contentsRect().size()) Pinta(ultimo_);
}

}  // namespace restaura
