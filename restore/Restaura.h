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
// line is told and allowed. Then the volumes of the set that are in the
// catalog's folder are measured: a set whose volumes hold more bytes than the
// catalog adds up to, or a volume past the one where the catalog ends, would
// be extracted shifted, so it is refused. False after the message that says
// what is wrong. The restore and the check of a set both read catalogs here.
bool LeeCatalogoEmpresa(const QString& rutaCatalogo, std::vector<EntradaCatalogo>& catalogo, std::int64_t& total);

// The words for a set whose volume `disco` (file `nombre`) holds `sobran`
// bytes past the catalog's `total`, and for a volume `disco` (file `nombre`)
// past the catalog's last one.
QString TextoBytesDeMas(int disco, const QString& nombre, std::int64_t sobran, std::int64_t total);
QString TextoVolumenDeMas(int disco, const QString& nombre);

// The base name of a company of the company list: the file name of its
// first volume up to the first ".001" (any case). Empty when that names no
// first volume.
QString BaseDeEmpresa(const EntradaEmpresa& empresa);

// What a restore of one company writes into the data directory at its
// peak, from the set's catalog and the current company's folder:
struct TamanosRestauracion {
  std::int64_t respaldo = 0;        // the set, as extracted
  std::int64_t mayorTabla = 0;      // data and index of the largest table, which a repair or a rebuild writes again
  std::int64_t ventasRespaldo = 0;  // data and index of the set's sales tables: what a merge adds to the company
  std::int64_t ventasActuales = 0;  // the current company's sales tables, which "todo" copies into the set
};
// Bytes free that a restore of one company needs: the set; in "todo" the
// current company's sales tables that the sales step copies in; the room a
// repair or a rebuild of the largest table takes (in a merge, the rows it
// adds to the company when they are more); and a reserve of 10 %, at least
// 64 MiB, for what the server writes on its own. Setting the current company
// aside moves its files and needs no room. A full disk must never reach the
// server, which waits for space instead of failing.
std::int64_t EspacioNecesario(const TamanosRestauracion& tamanos, Modo modo);
TamanosRestauracion TamanosDeRestauracion(const std::vector<EntradaCatalogo>& catalogo, Modo modo,
                                          const QString& carpetaActual);

// The sales tables that the sales step of "todo" takes from the current
// company in place of the set's own, or that a merge keeps from the set.
QStringList TablasDeVentas(Modo modo);

// The one figure of free space the restore and the check hold to, for the
// company whose temporary database is `carpetaTemporal`: what the restore
// needs, and what is free in the data directory counting the temporary
// database it empties before it writes.
struct EspacioEmpresa {
  std::int64_t necesario = 0;
  std::int64_t libre = -1;   // -1 when it could not be known (`falla` says why)
  QString falla;
  bool Alcanza() const { return libre >= 0 && libre >= necesario; }
};
EspacioEmpresa EspacioParaEmpresa(const std::vector<EntradaCatalogo>& catalogo, Modo modo,
                                  const QString& rutaDestino, const QString& carpetaTemporal,
                                  const QString& empresaActual);
// "se necesitan N MB y hay L MB libres" (needed rounded up, free down).
QString TextoEspacio(const EspacioEmpresa& espacio);

// Bytes of the plain files of a database folder and of its "reportes"
// subfolder (0 when there is none; links are not followed).
std::int64_t TamanoCarpeta(const QString& carpeta);

// Extracts one company's set (catalog `base`.cat in `ruta`, ending in "/")
// into `carpeta` as a restore extracts it into its temporary database, with
// the same catalog checks and disk prompts, the files taking the owner of
// `carpetaDueno`. Nothing runs after the extraction. False after the message
// that says why.
bool ExtraeEmpresa(VistaRestaura& vista, const QString& ruta, const QString& base, const QString& carpeta,
                   const QString& carpetaDueno);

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
