#pragma once
// Seams for tests: switches that make the file layer, the statement layer or
// the restore's verification step fail, or behave, as a test needs. They are
// built only with RESTAURA_COSTURAS_DE_PRUEBA (the build the tests use):
// without it the switch points compile to nothing and the functions that set
// them are not declared. Only a call to one of these functions sets a switch;
// no setting or environment variable does.
#include <QString>
#include <cstdint>
#include <functional>

#include "lib/VistaRestaura.h"

namespace restaura::Biblioteca {

// The file layer's operations a failure can be programmed for.
enum class Operacion { Abrir, Leer, Escribir, Cerrar, Listar, CrearCarpeta, Borrar, Sincronizar, Mover };

}  // namespace restaura::Biblioteca

#ifdef RESTAURA_COSTURAS_DE_PRUEBA

namespace restaura::Biblioteca {

// The file layer: make the n-th call (counted from 1 after the call to
// ProgramaFalla) of one operation fail with errno `err`. Costs a single
// check of a flag when nothing is programmed.
void ProgramaFalla(Operacion op, int n, int err);
void QuitaFallas();
// EspacioLibre answers `bytes` (a negative value returns to the real
// answer). QuitaFallas returns to it too.
void FijaEspacioLibre(std::int64_t bytes);
// Called with the path of every Sincroniza, before it syncs.
void AlSincronizar(void (*aviso)(const QString& ruta));

}  // namespace restaura::Biblioteca

// The statement layer: makes the n-th statement from now (execute or open,
// 1 = the next one) fail with the given error instead of reaching the server.
namespace restaura::FallaProgramada {
void Programa(int enesima, int numero, const QString& descripcion);
// The error a lost connection gives.
void ProgramaConexionPerdida(int enesima);
// The error a statement the server rejects gives.
void ProgramaRechazo(int enesima);
void Quita();
// Statements counted while a failure was programmed (up to the failing one).
long Sentencias();
}  // namespace restaura::FallaProgramada

namespace restaura {

// The steps after the sales step: the structure verification, and with it
// the replacement of the current database or the merge of the sales
// (VerificaEstructuras). Tests of the extraction alone, which run without a
// database server, put their own here (and "&Proceder" then does not look
// at the server's process list); an empty one restores VerificaEstructuras.
using PasoVerificacion = std::function<bool(VistaRestaura& vista, QString& base, std::int16_t ordinal)>;
void PonPasoVerificacion(PasoVerificacion paso);

}  // namespace restaura

#endif  // RESTAURA_COSTURAS_DE_PRUEBA
