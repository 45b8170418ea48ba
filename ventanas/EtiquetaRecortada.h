#pragma once
// A label whose text never widens its window beyond the screen: a line that
// does not fit is shown cut (in the middle for a path, at the right for a
// description), and the whole text is in its tooltip. text() is always the
// whole text.
#include <QLabel>

namespace restaura {

class EtiquetaRecortada : public QLabel {
 public:
  // `natural`: the label asks for the width of its longest line, so that a
  // window opens wide enough to show it whole when the screen allows;
  // otherwise it asks for nothing and takes the width the layout gives it.
  EtiquetaRecortada(Qt::TextElideMode modo, QWidget* padre, bool natural = false);

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;
  // What is shown at the label's present width, line by line.
  QString Mostrado() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Qt::TextElideMode modo_;
  bool natural_;
};

}  // namespace restaura
