/*
 * Wraps a restore run in a journal block and writes each company's lines into it.
 * ProcedeConBitacora opens a CorridaBitacora with the run's header and runs ProcedeRestauracion
 * through VistaAnotada, which forwards every call to the real view and also journals a merge's
 * summary; the block ends with the text for the returned FinProceder. AnotaInicioEmpresa records
 * the company in progress and returns a mark; AnotaFinEmpresa uses that mark to gather the
 * problems shown since, and adds a failed company to the list that an Incompleta ending names.
 * Both pieces of state are function-local statics shared by all these calls.
 */
#include "restore/BitacoraRestaura.h"

#include <QDateTime>

#include "backup/Respaldo.h"
#include "lib/Biblioteca.h"
#include "lib/Bitacora.h"
#include "lib/libQTRM.h"
#include "lib/Nombres.h"
#include "sales/AcumulaVentas.h"
#include "lib/BasesDD.h"
#include "lib/EmpresaActual.h"

namespace restaura {

namespace {

// The companies of the open block that were not restored, and the one
// being restored.
QStringList& NoRestauradas() {
  // A function-local static, so the list lives across calls; only ProcedeConBitacora clears it, at
  // the start of each run.
  static QStringList l;
  return l;
}
QString& EmpresaEnCurso() {
  static QString e;
  return e;
}

// Forwards to the window's view and writes the merge's summary into the
// journal as soon as the merge reports it.
class VistaAnotada : public VistaRestaura {
 public:
  explicit VistaAnotada(VistaRestaura& v) : v_(v) {}
  Modo ModoRestauracion() const override { return v_.ModoRestauracion(); }
  QString TextoRuta() const override { return v_.TextoRuta(); }
  QString RutaDestino() const override { return v_.RutaDestino(); }
  QString BaseRestaurada() const override { return v_.BaseRestaurada(); }
  void PonBaseRestaurada(const QString& base) override { v_.PonBaseRestaurada(base); }
  QString CarpetaTemporal() const override { return v_.CarpetaTemporal(); }
  void PonCarpetaTemporal(const QString& carpeta) override { v_.PonCarpetaTemporal(carpeta); }
  QString RespaldoElegido() const override { return v_.RespaldoElegido(); }
  QStringList ResumenFinal() const override { return v_.ResumenFinal(); }
  void PonTexto(Control c, const QString& texto) override { v_.PonTexto(c, texto); }
  QString Texto(Control c) const override { return v_.Texto(c); }
  void PonVisible(Control c, bool visible) override { v_.PonVisible(c, visible); }
  CuadroPorcentaje& Barra(Control c) override { return v_.Barra(c); }
  void InformaAcumulacion(const ResumenAcumulacion& resumen) override {
    // Each line of the summary is journaled trimmed, with 3 as the second argument when it begins
    // with a space and 2 otherwise, before the real view is told.
    for (const QString& l : TextoAcumulacion(resumen)) AnotaBitacora(l.trimmed(), l.startsWith(u' ') ? 3 : 2);
    v_.InformaAcumulacion(resumen);
  }

 private:
  VistaRestaura& v_;
};

QString TextoFin(FinProceder fin) {
  switch (fin) {
    case FinProceder::SinRespaldos: return QStringLiteral("no había respaldos; no se restauró nada");
    case FinProceder::NoConfirmada: return QStringLiteral("no se confirmó; no se restauró nada");
    case FinProceder::Completa: return QStringLiteral("Restauración efectuada: se restauraron todas las empresas");
    case FinProceder::OtraEnCurso: return QStringLiteral("otra restauración estaba en curso; no se restauró nada");
    case FinProceder::ConOtrasConexiones:
      return QStringLiteral("otras conexiones usaban las bases de datos; no se restauró nada");
    case FinProceder::ServidorNoApto:
      return QStringLiteral("el servidor no está preparado para la restauración; no se restauró nada");
    case FinProceder::Incompleta:
      // Names every company collected since the run began, joined with ", ".
      return QStringLiteral("Restauración incompleta; no se restauró: ") +
             NoRestauradas().join(QStringLiteral(", "));
  }
  // Reached only for a value no case names; the block then ends with an empty text.
  return {};
}

}  // namespace

QString TextoModo(Modo modo) {
  return modo == Modo::ExceptuandoVentas ? QStringLiteral("Restauración, exceptuando ventas")
                                         : QStringLiteral("Restauración acumulada de ventas");
}

FinProceder ProcedeConBitacora(VistaRestaura& vista, const QString& respaldo, int respaldos,
                               const std::vector<EntradaEmpresa>& empresas,
                               const std::function<void()>& alConfirmar, RevisionConexiones conexiones) {
  const QString fecha = TextoFechaRespaldo(respaldo);
  CorridaBitacora corrida(TextoModo(vista.ModoRestauracion()),
                          {{QStringLiteral("Carpeta"), libQTRM().AllTrim(vista.TextoRuta())},
                           {QStringLiteral("Respaldo"),
                            respaldo + (fecha.isEmpty() ? QString() : QStringLiteral(" (") + fecha + u')')},
                           {QStringLiteral("Empresa actual"), Bases().cMiBase},
                           {QStringLiteral("Datos"), vista.RutaDestino()}});
  // Cleared before the restore runs, so the ending names only this run's companies.
  NoRestauradas().clear();
  VistaAnotada anotada(vista);
  // The restore sees the annotating view, so a merge's summary lands inside this block, which
  // Termina closes before the result is returned.
  const FinProceder fin = ProcedeRestauracion(anotada, respaldos, empresas, alConfirmar, conexiones);
  corrida.Termina(TextoFin(fin));
  return fin;
}

QString EmpresaDelRespaldo(const EntradaEmpresa& empresa) {
  QString descripcion = empresa.linea;
  // With linea "EMPRESA UNO abr2313E1.001" and volumen "abr2313E1.001", the description becomes
  // "EMPRESA UNO" and the result "abr2313E1.001  EMPRESA UNO" after NombreVisible; without a
  // volumen, the line's last 20 characters, trimmed, stand in for it.
  if (descripcion.endsWith(empresa.volumen)) descripcion.chop(empresa.volumen.size());
  descripcion = NombreVisible(descripcion.trimmed());
  const QString volumen = NombreVisible(empresa.volumen.isEmpty() ? libQTRM().AllTrim(empresa.linea.right(20))
                                                                  : empresa.volumen);
  return descripcion.isEmpty() ? volumen : volumen + QStringLiteral("  ") + descripcion;
}

int AnotaInicioEmpresa(const VistaRestaura& vista, const EntradaEmpresa& empresa) {
  // Set even when no block is open, so AnotaFinEmpresa names the most recently started company.
  EmpresaEnCurso() = NombreVisible(empresa.volumen);
  CorridaBitacora* corrida = CorridaAbierta();
  if (!corrida) return 0;
  // The current company when there is one, else the view's restored database.
  const QString destino = EmpresaActual().isEmpty() ? vista.BaseRestaurada() : EmpresaActual();
  AnotaBitacora(QStringLiteral("Empresa ") + EmpresaDelRespaldo(empresa) + QStringLiteral(" hacia '") + destino +
                QStringLiteral("', ") + QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
  // The mark lets AnotaFinEmpresa gather only the problems shown after this line; with no open
  // block the result is 0.
  return corrida->Anotada().Marca();
}

void AnotaFinEmpresa(const VistaRestaura& vista, bool restaurada, int marca) {
  CorridaBitacora* corrida = CorridaAbierta();
  if (!corrida) return;
  if (restaurada) {
    AnotaBitacora(QStringLiteral("Restaurada."), 2);
  } else {
    // A failed company is named by its volume as set at its start, and its reasons are the
    // problems recorded since that start's mark.
    NoRestauradas() << EmpresaEnCurso();
    const QStringList porque = corrida->Anotada().ProblemasDesde(marca);
    AnotaBitacora(porque.isEmpty() ? QStringLiteral("No restaurada.")
                                   : QStringLiteral("No restaurada: ") + porque.join(QStringLiteral(" | ")),
                  2);
  }
  // Where the former company went; after a failure the boxes above say it.
  const QString actual = EmpresaActual();
  // Only a restored company in ExceptuandoVentas mode with a simple current name gets this line;
  // the folder is the data directory plus "dsh" plus the name, with no separator added.
  if (restaurada && vista.ModoRestauracion() == Modo::ExceptuandoVentas && EsNombreSimple(actual)) {
    const QString apartado = vista.RutaDestino() + QStringLiteral("dsh") + actual;
    if (Biblioteca::ExisteCarpeta(apartado))
      AnotaBitacora(QStringLiteral("Archivos anteriores de '") + actual + QStringLiteral("' apartados en ") +
                        Biblioteca::Resuelve(apartado),
                    2);
  }
}

void AnotaEmpresaOmitida(const EntradaEmpresa& empresa, const QString& motivo) {
  if (!CorridaAbierta()) return;
  // An omitted company is listed by the first space-separated word of its name, its volume's file
  // name.
  NoRestauradas() << EmpresaDelRespaldo(empresa).section(QLatin1Char(' '), 0, 0);
  AnotaBitacora(QStringLiteral("Empresa ") + EmpresaDelRespaldo(empresa) + QStringLiteral(": no restaurada: ") + motivo);
}

}  // namespace restaura
