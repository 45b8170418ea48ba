#pragma once
// Restoring companies from a backup set into temporary databases, and the
// walk over the companies that both front ends start with "&Proceder".
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "backup/Respaldo.h"

#include "backup/Respaldo.h"
#include "lib/VistaRestaura.h"

namespace restaura {

// Restores one company: reads its catalog, copies the data stream out of its
// volumes into the temporary database "temporalita" & ordinal (report files
// into its "reportes" subfolder), runs the sales step of the view's mode and
// the steps after it. True when every step succeeded; false when a request
// for a volume was declined, or anything failed (already reported), in which
// case nothing after the extraction runs and the live database is untouched.
bool Restaura(VistaRestaura& vista, const QString& base, std::int16_t ordinal);

// Reads a company catalog and checks every entry as the restore needs it
// (plain file names, lengths that add up, at least one file); a blank last
// line is told and allowed. False after the message that says what is wrong.
bool LeeCatalogoEmpresa(const QString& rutaCatalogo, std::vector<EntradaCatalogo>& catalogo, std::int64_t& total);

// The base name of a company of the company list: the file name of its
// first volume up to the first ".001" (any case). Empty when that names no
// first volume.
QString BaseDeEmpresa(const EntradaEmpresa& empresa);

// Bytes a restore of a set whose catalogs add up to `totalRespaldo` needs
// free in the data directory before it writes: the set, the set-aside copy of
// the current company (`bytesActual`, when it replaces it) and as much again
// as the set for the repairs, the rebuilds and the copy into place, with a
// small reserve. A full disk must never reach the server, which waits for
// space instead of failing. The restore and the check of a set both hold to it.
std::int64_t EspacioNecesario(std::int64_t totalRespaldo, Modo modo, std::int64_t bytesActual);
// Bytes of the plain files of a database folder and of its "reportes"
// subfolder (0 when there is none; links are not followed).
std::int64_t TamanoCarpeta(const QString& carpeta);

enum class FinProceder {
  SinRespaldos, NoConfirmada, Completa, Incompleta, OtraEnCurso, ConOtrasConexiones,
  ServidorNoApto,  // the server's login or settings do not allow a restore (RequisitosServidor.h)
};

// What "&Proceder" does about other connections to the companies' databases
// (OtrasConexiones.h): not look (tests without a server), ask whether to
// retry or cancel, or show them and go on.
enum class RevisionConexiones { NoSeRevisan, SePregunta, SeSigue };

// "&Proceder": with no backup listed, says so; otherwise looks at the server
// (ServidorListoParaRestaurar: unfit, ServidorNoApto), takes the run's
// lock of the data directory (another run holding it: says which, and
// OtraEnCurso), looks for other connections as `conexiones` says, asks for
// confirmation (naming the view's chosen backup), calls `alConfirmar` (the
// window disables its buttons there), restores every company of `empresas`
// with ordinals 1, 2, …, hides the progress controls and reports the end:
// "Restauración efectuada" only when there were companies and every one was
// restored (Completa); otherwise one error box that names the companies
// restored and those not (Incompleta). The lock is held until it returns.
FinProceder ProcedeRestauracion(VistaRestaura& vista, int respaldos, const std::vector<EntradaEmpresa>& empresas,
                                const std::function<void()>& alConfirmar = {},
                                RevisionConexiones conexiones = RevisionConexiones::NoSeRevisan);

}  // namespace restaura
