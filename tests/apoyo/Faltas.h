#pragma once
// Harness of the fault scenarios: a live company on the run's private server,
// a backup set packed from real MyISAM files, a restore run through the
// console program or through the engine, and the invariants that must hold
// whatever fault was injected:
//   (a) the live company is unchanged, or correctly replaced or merged;
//   (b) nothing was written outside the temporary database folders, the
//       set-aside folder and the live company's folder (nor into the backup
//       folder, the program's folders or next to the data directory);
//   (c) a failed run says so (a message and exit status 1, or false);
//   (d) a second run without the fault ends correctly.
// Each scenario appends its outcome to a results file in the build folder;
// tests/fallas/cifras.sh adds them up.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/ServidorPruebas.h"
#include "apoyo/VistaPrueba.h"
#include "lib/Interfaz.h"
#include "restore/Restaura.h"

namespace restaura::pruebas {

struct Caja;
// The scripted answers of an engine run: the confirmation yes, every other
// question the answer that gives up (Cancel, No).
Boton ConfirmaYRinde(const Caja& c);

// CHECKSUM TABLE of every table of a database: table -> checksum.
using Sumas = std::map<QString, QString>;
Sumas SumasDeBase(const QString& base);

// Files under a folder, recursively: relative path -> size and MD5.
struct DatosArchivo {
  std::int64_t largo = 0;
  QByteArray md5;
  bool operator==(const DatosArchivo& o) const { return largo == o.largo && md5 == o.md5; }
};
using Listado = std::map<QString, DatosArchivo>;
// `ignora` decides which relative paths are left out.
Listado ListaArchivos(const QString& carpeta, const std::function<bool(const QString&)>& ignora = {});

// A console transcript for a failure message: progress lines cut to their
// last state.
std::string Resumen(const QString& texto);

// A company's files as its set-aside folder keeps them: a database folder
// without the server's db.opt (it stays with the database) and without the
// restore's hidden notes.
Listado ArchivosDeEmpresa(const QString& carpeta);

// Relative paths that differ between two listings (new, changed or gone).
QStringList Diferencias(const Listado& antes, const Listado& despues);

// The outcome of one run of the console program.
struct Corrida {
  int salida = -1;     // exit status; -1 when it did not end normally
  QString texto;
};

class EscenarioFalla : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The live company (current company of the product), afresh, with rows.
  QString Viva() const { return viva_; }
  // Run by SetUp: the live company afresh (CreaEmpresaConDatos).
  virtual void PreparaViva();
  QString viva_ = QStringLiteral("fzviva");
  // A company database afresh with every reference table and a few rows of
  // each; `semilla` makes their values differ. Values carry quotes,
  // backslashes, accents and NULLs.
  void CreaEmpresaConDatos(const QString& base, int semilla) const;
  // Packs `origen` (a database of the server) into a backup set in the
  // backup folder, with the given options, after flushing the server's
  // tables. The source database stays for comparisons.
  SetRespaldo EmpacaBase(const QString& origen, OpcionesRespaldo op = {});

  // The console program, with its own Restaura.ini and product folder
  // pointing at the server and its data directory.
  Corrida Consola(const QStringList& argumentos, int esperaMs = 300000);
  // The console on a pseudo-terminal: `dialogo` gets the output so far and
  // may answer (text to write) or act; it is called whenever output
  // arrives. Returns when the program ends (or `matar` says so).
  Corrida ConsolaEnTerminal(const QStringList& argumentos,
                            const std::function<QByteArray(const QString& salida, bool& matar)>& dialogo);
  QStringList ArgumentosRestaura(const QString& modo = QStringLiteral("todo")) const;
  // The current company as the product's Ondaro.ini names it (for the console).
  void EscribeEmpresaActual(const QString& empresa);

  // The engine in this process with the scripted front end: "&Proceder" over
  // the companies of the backup, confirmation answered yes.
  // `alEmpezar` runs once the companies are listed, just before the restore
  // (where a fault is programmed).
  // A program that asked to end at once (a lost server, the retry declined)
  // gives Incompleta with `terminada` set.
  FinProceder Engine(Modo modo = Modo::ExceptuandoVentas, const std::function<void()>& alEmpezar = {});
  bool terminada = false;
  // The view of the engine run in progress (for fault hooks), else null.
  VistaPrueba* vista = nullptr;

  // The state before the fault.
  void FotoAntes();
  // Invariant (b): relative paths of the data directory that changed outside
  // the allowed folders, and anything changed in the other watched folders.
  QStringList ArchivosFuera() const;
  // Invariant (a) for a failed run: the live company's tables and files are
  // as they were.
  bool VivaIntacta() const;
  // Invariant (a) after a run that succeeded, in "todo" mode: the live
  // company holds the source's tables, with its own sales tables kept; the
  // former files are in the set-aside folder; no temporary database is left.
  bool VivaReemplazada(const Sumas& esperadas, const Sumas& ventasPrevias, QString& detalle) const;

  // Invariant (a) after a run that succeeded, whatever the mode: the live
  // company replaced or merged as it should be.
  bool ResultadoCorrecto(Modo modo, QString& detalle) const;
  // Invariant (a) after a merge: every sale and return of the source (the
  // packed database) is in the live company exactly once, with its values
  // and lines; the live company's own rows and other tables are as before.
  bool VivaAcumulada(QString& detalle) const;

  // Asserts (a), (b) and (c) for a failed run and keeps the outcome for the
  // scenario's line in the results file. With `caso`, the line is written at
  // once under that name (a table of cases in one test).
  // `intacta`: the caller's own judgement of (a), when the live company may
  // rightly have changed (a replacement or merge stopped half-way).
  void CompruebaFalla(bool fallaInformada, const QString& detalle = {}, const QString& caso = {},
                      std::optional<bool> intacta = std::nullopt);
  // A run that must succeed despite the fault (a wrong disk, a blank line),
  // or the second run without the fault: asserts the result and (b).
  // `segunda`: this is the second run of the scenario.
  void CompruebaExito(int salida, Modo modo, const QString& texto, bool segunda);

  QString DirDatos() const { return datos_; }
  QString Respaldos() const { return respaldos_; }
  QString Raiz() const { return raiz_->path(); }
  QString Programa() const { return programa_; }

  ServidorPruebas& srv = ServidorPruebas::Uno();
  SetRespaldo set;          // the last set packed
  Sumas sumasOrigen;        // the source of that set
  Sumas sumasVivaAntes;     // the live company before the fault
  Sumas ventasVivaAntes;    // its sales tables
  QString origen = QStringLiteral("fzorigen");  // the database the set was packed from
  std::map<QString, QStringList> filasVivaAntes;  // rows of the merged tables

 private:
  void EscribeResultado(const QString& caso = {});
  std::unique_ptr<QTemporaryDir> raiz_;
  QString datos_, respaldos_, programa_, producto_;
  Listado datosAntes_, vigiladosAntes_, servidorAntes_;
  bool anotado_ = false;
  bool intacta_ = false;
  int fuera_ = 0;
  bool exitoFalso_ = false;
  int segunda_ = -1;  // -1 not run, 0 wrong, 1 right
};

}  // namespace restaura::pruebas
