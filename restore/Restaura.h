#pragma once
// Restoring companies from a backup set into temporary databases, and the
// walk over the companies that both front ends start with "&Proceder".
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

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

// The steps after the sales step: the structure verification, and with it
// the replacement of the current database or the merge of the sales
// (VerificaEstructuras). Tests of the extraction alone, which run without a
// database server, put their own here; an empty one restores
// VerificaEstructuras.
using PasoVerificacion = std::function<bool(VistaRestaura& vista, QString& base, std::int16_t ordinal)>;
void PonPasoVerificacion(PasoVerificacion paso);

// The base name of a company line of the company list: its last 20
// characters, trimmed of spaces, up to the first ".001" (any case). Empty
// when the line names no first volume.
QString BaseDeEmpresa(const QString& linea);

enum class FinProceder { SinRespaldos, NoConfirmada, Completa, Incompleta };

// "&Proceder": with no backup listed, says so; otherwise asks for
// confirmation, calls `alConfirmar` (the window disables its buttons there),
// restores every company of `empresas` with ordinals 1, 2, …, hides the
// progress controls and reports the end. Completa when every company was
// restored.
FinProceder ProcedeRestauracion(VistaRestaura& vista, int respaldos, const QStringList& empresas,
                                const std::function<void()>& alConfirmar = {});

}  // namespace restaura
