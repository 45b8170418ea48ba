#include "consola/VistaConsola.h"

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>

#include "sales/AcumulaVentas.h"

namespace restaura {

namespace {

// Texts break lines with a carriage return, as the windows do; a carriage
// return must not reach a log (nor rewrite a line on a terminal).
QString SinRetornos(const QString& texto) {
  QString t = texto;
  return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

}  // namespace

Terminal::Terminal(std::FILE* salida) : salida_(salida), enUnaLinea_(::isatty(::fileno(salida)) == 1) {}

void Terminal::CierraProgreso() {
  if (ancho_ > 0) {
    std::fputc('\n', salida_);
    ancho_ = 0;
  }
}

void Terminal::Progreso(const QString& linea) {
  if (!enUnaLinea_) {
    Linea(linea);
    return;
  }
  QString texto = SinRetornos(linea);
  texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
  const qsizetype ancho = texto.size();
  // Blanks over what is left of a longer previous line.
  if (texto.size() < ancho_) texto += QString(ancho_ - texto.size(), QLatin1Char(' '));
  std::fputs(("\r" + texto).toLocal8Bit().constData(), salida_);
  std::fflush(salida_);
  ancho_ = std::max<qsizetype>(ancho, 1);
}

void Terminal::Linea(const QString& texto) {
  CierraProgreso();
  std::fputs((SinRetornos(texto) + QLatin1Char('\n')).toLocal8Bit().constData(), salida_);
  std::fflush(salida_);
}

void Terminal::Pregunta(const QString& texto) {
  CierraProgreso();
  std::fputs(SinRetornos(texto).toLocal8Bit().constData(), salida_);
  std::fflush(salida_);
}

InterfazConsola::InterfazConsola(Terminal& terminal, bool siConfirma, bool interactiva)
    : terminal_(terminal), siConfirma_(siConfirma), interactiva_(interactiva) {}

namespace {

bool EsConfirmacion(const QString& titulo, Botones botones) {
  return botones == Botones::SiNo && titulo == QLatin1String("Restaurar");
}

QString Opciones(Botones botones) {
  if (botones == Botones::ReintentarCancelar) return QStringLiteral(" [r=Reintentar/c=Cancelar] ");
  return botones == Botones::SiNo ? QStringLiteral(" [s/n] ") : QStringLiteral(" [a=Aceptar/c=Cancelar] ");
}

}  // namespace

Boton InterfazConsola::LeeRespuesta(Botones botones, Boton porDefecto) {
  const Boton abandona = botones == Botones::SiNo ? Boton::No : Boton::Cancelar;
  for (;;) {
    std::string linea;
    if (!std::getline(std::cin, linea)) {
      terminal_.Linea(QString());
      return abandona;
    }
    const QString r = QString::fromLocal8Bit(linea).trimmed().toLower();
    if (r.isEmpty()) return porDefecto;
    if (botones == Botones::SiNo) {
      if (r == QLatin1String("s") || r == QLatin1String("si") || r == QStringLiteral("sí")) return Boton::Si;
      if (r == QLatin1String("n") || r == QLatin1String("no")) return Boton::No;
    } else if (botones == Botones::ReintentarCancelar) {
      if (r == QLatin1String("r") || r == QLatin1String("reintentar")) return Boton::Reintentar;
      if (r == QLatin1String("c") || r == QLatin1String("cancelar")) return Boton::Cancelar;
    } else {
      if (r == QLatin1String("a") || r == QLatin1String("aceptar")) return Boton::Aceptar;
      if (r == QLatin1String("c") || r == QLatin1String("cancelar")) return Boton::Cancelar;
    }
    terminal_.Pregunta(QStringLiteral("Respuesta no válida.") + Opciones(botones));
  }
}

Boton InterfazConsola::Mensaje(const QString& texto, const QString& titulo, Icono, Botones botones,
                               Boton porDefecto) {
  // Message texts break lines with a carriage return, as the windows do.
  QString cuerpo = texto;
  cuerpo.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  const QString linea = titulo + QStringLiteral(": ") + cuerpo;
  if (botones == Botones::Aceptar) {
    terminal_.Linea(linea);
    return Boton::Aceptar;
  }
  if (siConfirma_ && EsConfirmacion(titulo, botones)) {
    terminal_.Linea(linea + QStringLiteral(" Sí"));
    return Boton::Si;
  }
  if (!interactiva_) {
    const Boton abandona = botones == Botones::SiNo ? Boton::No : Boton::Cancelar;
    terminal_.Linea(linea + QLatin1Char(' ') + NombreBoton(abandona));
    return abandona;
  }
  terminal_.Pregunta(linea + Opciones(botones));
  return LeeRespuesta(botones, porDefecto);
}

// There is no window to repaint and nothing to poll for: only the events the
// program posted itself are delivered (a poll on every piece of a restore
// costs more system time than the copy's own reads).
void InterfazConsola::ProcesaEventos() { QCoreApplication::sendPostedEvents(); }

void InterfazConsola::AbreDocumento(const QString& ruta) {
  terminal_.Linea(QStringLiteral("Abra para editarlo: ") + ruta);
}

void InterfazConsola::TerminaAplicacion(int codigo) {
  std::fflush(terminal_.Salida());
  std::exit(codigo);
}

VistaConsola::VistaConsola(Terminal& terminal, Modo modo, const QString& ruta, const QString& destino,
                           const QString& respaldo)
    : terminal_(terminal), modo_(modo), ruta_(ruta), destino_(destino), respaldo_(respaldo) {}

void VistaConsola::PonTexto(Control c, const QString& texto) {
  switch (c) {
    case Control::Label5: label5_ = texto; break;
    case Control::Label6: label6_ = texto; break;
    case Control::Label7: label7_ = texto; break;
    default: return;
  }
  Muestra();
}

QString VistaConsola::Texto(Control c) const {
  switch (c) {
    case Control::Label5: return label5_;
    case Control::Label6: return label6_;
    case Control::Label7: return label7_;
    default: return {};
  }
}

void VistaConsola::PonVisible(Control c, bool visible) {
  if (c != Control::Porcen2) return;   // the line follows the set's bar
  visible_ = visible;
  if (!visible) {
    terminal_.CierraProgreso();
    mostrada_.clear();
    pasoMostrado_.clear();
    completoMostrado_ = false;
  } else {
    Muestra();
  }
}

CuadroPorcentaje& VistaConsola::Barra(Control c) { return c == Control::Porcen1 ? barra1_ : barra2_; }

void VistaConsola::InformaAcumulacion(const ResumenAcumulacion& resumen) {
  for (const QString& linea : TextoAcumulacion(resumen)) terminal_.Linea(linea);
}

void VistaConsola::BarraConsola::Dibuja(int porcentaje) {
  if (porcentaje == valor) return;
  valor = porcentaje;
  vista_.Muestra();
}

void VistaConsola::Muestra() {
  if (!visible_ || label6_.isEmpty()) return;
  if (!terminal_.ProgresoEnUnaLinea()) {
    // One line per company, file and step (a change of any of the three
    // labels), and one more when the set's bar reaches 100: never a line per
    // piece of a file.
    const QString paso = label5_ + QStringLiteral(" | ") + label6_ + u'\n' + label7_;
    const bool completo = barra2_.valor == 100;
    if (paso == pasoMostrado_ && (completoMostrado_ || !completo)) return;
    pasoMostrado_ = paso;
    completoMostrado_ = completo;
    QString linea = label5_ + QStringLiteral(" | ") + label6_;
    if (barra2_.valor >= 0) linea += QStringLiteral(" | %1: %2%").arg(label7_).arg(barra2_.valor);
    terminal_.Linea(linea);
    return;
  }
  QString linea = label5_ + QStringLiteral(" | ") + label6_;
  if (barra1_.valor >= 0) linea += QStringLiteral(" | %1%").arg(barra1_.valor);
  if (barra2_.valor >= 0) linea += QStringLiteral(" | %1: %2%").arg(label7_).arg(barra2_.valor);
  // Printed only when it changes: a large set draws its bars many thousand times.
  if (linea == mostrada_) return;
  mostrada_ = linea;
  terminal_.Progreso(linea);
}

}  // namespace restaura
