#pragma once
// The restore's part of the journal: the block of a run of "&Proceder" (the
// window's or the console's) and a company's lines in it.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "lib/VistaRestaura.h"
#include "restore/Restaura.h"

namespace restaura {

// "Restauración, exceptuando ventas" or "Restauración acumulada de ventas".
QString TextoModo(Modo modo);

// ProcedeRestauracion inside a block of the journal: its header names the
// mode, the backup folder and set (`respaldo`, the general catalog's name),
// the current company and the data directory; every box shown, each
// company's outcome and, for a merge, its summary go into it; it ends with
// the run's result.
FinProceder ProcedeConBitacora(VistaRestaura& vista, const QString& respaldo, int respaldos,
                               const std::vector<EntradaEmpresa>& empresas,
                               const std::function<void()>& alConfirmar = {},
                               RevisionConexiones conexiones = RevisionConexiones::NoSeRevisan);

// A company of a backup as the boxes and the journal name it: its first
// volume's file name and its description ("abr2313E1.001  EMPRESA UNO").
QString EmpresaDelRespaldo(const EntradaEmpresa& empresa);

// A company's lines: its start (gives the mark to pass to its end), naming
// the company and the database it goes into (the current company), and its
// outcome: restored, or not restored with the texts of the boxes that said
// why; the set-aside folder of the current company when there is one.
// Nothing when no block is open.
int AnotaInicioEmpresa(const VistaRestaura& vista, const EntradaEmpresa& empresa);
void AnotaFinEmpresa(const VistaRestaura& vista, bool restaurada, int marca);
// A company that was not even tried, and why.
void AnotaEmpresaOmitida(const EntradaEmpresa& empresa, const QString& motivo);

}  // namespace restaura
