#pragma once
// The console front end: messages and questions on the terminal, and a
// restore view that shows its progress on one line (one line per file and
// per step when the output is not a terminal).
#include <QString>
#include <cstdio>

#include "lib/Interfaz.h"
#include "lib/VistaRestaura.h"

namespace restaura {

// The terminal both of them write to. On a terminal the progress shows on
// one line, rewritten in place, that stays open (no line end) until something
// else is printed. Into a file or a pipe (a log of cron, ssh, tee) every
// progress line is a line of its own and no carriage return is written.
class Terminal {
 public:
  // The progress on one line when `salida` is a terminal.
  explicit Terminal(std::FILE* salida = stdout);
  Terminal(std::FILE* salida, bool progresoEnUnaLinea) : salida_(salida), enUnaLinea_(progresoEnUnaLinea) {}
  bool ProgresoEnUnaLinea() const { return enUnaLinea_; }
  // Replaces the open progress line (on a terminal), or prints it as a line.
  void Progreso(const QString& linea);
  // A line of its own, after closing the progress line if one is open.
  void Linea(const QString& texto);
  // Text with no line end (a question waiting for its answer).
  void Pregunta(const QString& texto);
  // Ends the open progress line, if any.
  void CierraProgreso();
  std::FILE* Salida() const { return salida_; }

 private:
  std::FILE* salida_;
  bool enUnaLinea_;
  qsizetype ancho_ = 0;    // width of the open progress line, 0 when none
};

class InterfazConsola : public Interfaz {
 public:
  // `siConfirma`: the restore confirmation is answered yes without asking.
  // Other questions are read from the terminal when standard input is one;
  // otherwise they get the answer that gives up (Cancel or No).
  InterfazConsola(Terminal& terminal, bool siConfirma, bool interactiva);

  Boton Mensaje(const QString& texto, const QString& titulo, Icono icono, Botones botones,
                Boton porDefecto) override;
  void ProcesaEventos() override;
  void Puntero(bool) override {}
  void Foco(bool) override {}
  void Bip() override {}
  void AbreDocumento(const QString& ruta) override;
  QString EligeCarpeta(QObject*, const QString&) override { return {}; }
  void CentraVentana(QObject*) override {}
  [[noreturn]] void TerminaAplicacion(int codigo) override;

 private:
  Boton LeeRespuesta(Botones botones, Boton porDefecto);
  Terminal& terminal_;
  bool siConfirma_;
  bool interactiva_;
};

class VistaConsola : public VistaRestaura {
 public:
  // `ruta`: the folder of the backups; `respaldo`: the backup chosen.
  VistaConsola(Terminal& terminal, Modo modo, const QString& ruta, const QString& destino,
               const QString& respaldo = {});

  Modo ModoRestauracion() const override { return modo_; }
  QString TextoRuta() const override { return ruta_; }
  QString RutaDestino() const override { return destino_; }
  QString BaseRestaurada() const override { return base_; }
  void PonBaseRestaurada(const QString& base) override { base_ = base; }
  QString CarpetaTemporal() const override { return carpeta_; }
  void PonCarpetaTemporal(const QString& carpeta) override { carpeta_ = carpeta; }
  QString RespaldoElegido() const override { return respaldo_; }

  void PonTexto(Control c, const QString& texto) override;
  QString Texto(Control c) const override;
  void PonVisible(Control c, bool visible) override;
  CuadroPorcentaje& Barra(Control c) override;
  void InformaAcumulacion(const ResumenAcumulacion& resumen) override;

 private:
  class BarraConsola : public CuadroPorcentaje {
   public:
    BarraConsola(VistaConsola& vista) : vista_(vista) {}
    void Dibuja(int porcentaje) override;
    int valor = -1;

   private:
    VistaConsola& vista_;
  };
  void Muestra();

  Terminal& terminal_;
  Modo modo_;
  QString ruta_, destino_, respaldo_, base_, carpeta_;
  QString label5_, label6_, label7_;
  bool visible_ = false;
  BarraConsola barra1_{*this}, barra2_{*this};
  QString mostrada_;
  // Without a terminal: the step (company, file, step's text) last printed,
  // and whether its set's bar was at 100 then.
  QString pasoMostrado_;
  bool completoMostrado_ = false;
};

}  // namespace restaura
