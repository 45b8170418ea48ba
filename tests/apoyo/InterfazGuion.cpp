/*
 * Implements the scripted front end. Each message box is logged in cajas_, then answered by
 * respondedor_ when it is set, else by the next queued answer, else reported as a test failure.
 * Folder choosers pop their own queue. Pointer, focus, beep, document and event calls are only
 * counted or logged in public fields, which Reinicia empties.
 */
#include "apoyo/InterfazGuion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

namespace restaura::pruebas {

void InterfazGuion::Responde(Boton respuesta, const QString& contiene) {
  respuestas_.push_back({respuesta, contiene});
}

void InterfazGuion::Reinicia() {
  respuestas_.clear();
  carpetas_.clear();
  cajas_.clear();
  respondedor_ = nullptr;
  alProcesar_ = nullptr;
  punteros.clear();
  focos.clear();
  documentos.clear();
  examinadas.clear();
  bips = 0;
  eventos = 0;
}

QStringList InterfazGuion::Textos() const {
  QStringList l;
  for (const auto& c : cajas_) l << c.texto;
  return l;
}

// Chooses the button that gives up on an unexpected box: Cancelar for both cancel sets, No for
// SiNo, and Aceptar for anything else.
static Boton Rendicion(Botones b) {
  switch (b) {
    case Botones::Aceptar: return Boton::Aceptar;
    case Botones::AceptarCancelar:
    case Botones::ReintentarCancelar: return Boton::Cancelar;
    case Botones::SiNo: return Boton::No;
  }
  return Boton::Aceptar;
}

Boton InterfazGuion::Mensaje(const QString& texto, const QString& titulo, Icono icono,
                             Botones botones, Boton porDefecto) {
  // The box is logged before it is answered, so Cajas() and Textos() also list unexpected boxes.
  cajas_.push_back({texto, titulo, icono, botones, porDefecto});
  if (respondedor_) return respondedor_(cajas_.back());
  if (respuestas_.empty()) {
    ADD_FAILURE() << "caja inesperada: [" << titulo.toStdString() << "] " << texto.toStdString()
                  << " (" << NombreIcono(icono).toStdString() << ", "
                  << NombreBotones(botones).toStdString() << ")";
    return Rendicion(botones);
  }
  Respuesta r = respuestas_.front();
  respuestas_.pop_front();
  // A wrong text is a non-fatal expectation: the queue has already advanced and the queued button
  // is still returned.
  if (!r.contiene.isEmpty()) {
    EXPECT_TRUE(texto.contains(r.contiene))
        << "se esperaba una caja con «" << r.contiene.toStdString() << "» y llegó: ["
        << titulo.toStdString() << "] " << texto.toStdString();
  }
  return r.boton;
}

void InterfazGuion::ProcesaEventos() {
  ++eventos;
  if (alProcesar_) alProcesar_();
  // The hook runs before Qt's pending events. processEvents is skipped when no application exists.
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void InterfazGuion::Foco(bool siguiente) {
  // The direction is logged even when no widget has the focus.
  focos.push_back(siguiente);
  if (QWidget* w = QApplication::focusWidget()) {
    QWidget* destino = siguiente ? w->nextInFocusChain() : w->previousInFocusChain();
    // skip widgets that cannot take the focus, as the tab key does
    for (int i = 0; destino && destino != w && i < 200; ++i) {
      if (destino->isEnabled() && destino->isVisible() && (destino->focusPolicy() & Qt::TabFocus))
        break;
      destino = siguiente ? destino->nextInFocusChain() : destino->previousInFocusChain();
    }
    if (destino) destino->setFocus(siguiente ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  }
}

QString InterfazGuion::EligeCarpeta(QObject*, const QString& inicio) {
  examinadas.push_back(inicio);
  // An empty queue answers with an empty string.
  if (carpetas_.empty()) return QString();
  QString c = carpetas_.front();
  carpetas_.pop_front();
  return c;
}

void InterfazGuion::CentraVentana(QObject*) {}

// Throwing instead of exiting lets the test catch FinAplicacion and go on running.
void InterfazGuion::TerminaAplicacion(int codigo) { throw FinAplicacion(codigo); }

InterfazGuion& Guion() {
  static InterfazGuion guion;
  return guion;
}

}  // namespace restaura::pruebas
