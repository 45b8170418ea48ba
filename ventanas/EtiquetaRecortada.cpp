/*
 * A QLabel that cuts each line of its text to the available width with the chosen elide mode.
 * Lines are split after CR LF and lone CR are turned into LF. In middle mode, a "caption: value"
 * line keeps its caption whole and cuts only the value. Painting computes the shown text and sets
 * the full text as a tooltip only when something was cut. The minimum size hint is one ellipsis
 * wide and as tall as the line count; with natural set, the size hint widens to the widest line.
 */
#include "ventanas/EtiquetaRecortada.h"

#include <QPainter>
#include <QStyle>

namespace restaura {

namespace {

QStringList Lineas(const QString& texto) {
  QString t = texto;
  // CR LF is replaced before lone CR, so "a\r\nb\rc" gives three lines, not four; empty text still
  // gives one empty line.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  return t.split(u'\n');
}

}  // namespace

EtiquetaRecortada::EtiquetaRecortada(Qt::TextElideMode modo, QWidget* padre, bool natural)
    : QLabel(padre), modo_(modo), natural_(natural) {}

// The minimum width is one ellipsis, so layouts may shrink the label almost to nothing while
// keeping every line's height.
QSize EtiquetaRecortada::minimumSizeHint() const {
  const QFontMetrics fm = fontMetrics();
  const int lineas = static_cast<int>(Lineas(text()).size());
  const QMargins m = contentsMargins();
  return {fm.horizontalAdvance(QStringLiteral("…")) + m.left() + m.right(),
          lineas * fm.lineSpacing() + m.top() + m.bottom()};
}

QSize EtiquetaRecortada::sizeHint() const {
  QSize s = minimumSizeHint();
  if (natural_) {
    int ancho = 0;
    for (const QString& l : Lineas(text())) ancho = std::max(ancho, fontMetrics().horizontalAdvance(l));
    s.setWidth(std::max(s.width(), ancho + contentsMargins().left() + contentsMargins().right()));
  }
  return s;
}

QString EtiquetaRecortada::Mostrado() const {
  const QFontMetrics fm = fontMetrics();
  const int ancho = contentsRect().width();
  QStringList r;
  for (const QString& l : Lineas(text())) {
    // "caption: value": the value is cut, the caption stays whole
    const qsizetype dosPuntos = l.indexOf(QStringLiteral(": "));
    // The caption rule applies only in middle mode, when ": " is not at the line start and the
    // line is too wide.
    if (modo_ == Qt::ElideMiddle && dosPuntos > 0 && fm.horizontalAdvance(l) > ancho) {
      const QString rotulo = l.left(dosPuntos + 2);
      const int resto = ancho - fm.horizontalAdvance(rotulo);
      // The rule applies only if the value has room for more than two ellipses; otherwise the
      // whole line is cut normally.
      if (resto > fm.horizontalAdvance(QStringLiteral("……"))) {
        r << rotulo + fm.elidedText(l.mid(dosPuntos + 2), modo_, resto);
        continue;
      }
    }
    r << fm.elidedText(l, modo_, ancho);
  }
  return r.join(u'\n');
}

void EtiquetaRecortada::paintEvent(QPaintEvent*) {
  const QString mostrado = Mostrado();
  // The shown text is compared with the normalized full text, so CR line endings alone do not
  // produce a tooltip.
  const QString entero = Lineas(text()).join(u'\n');
  setToolTip(mostrado == entero ? QString() : text());
  QPainter p(this);
  style()->drawItemText(&p, contentsRect(), alignment(), palette(), isEnabled(), mostrado, foregroundRole());
}

}  // namespace restaura
