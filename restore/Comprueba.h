#pragma once
// Checking a backup set without touching anything: every company's first
// volume header, catalog and volumes are read as a restore reads them (the
// same catalog checks, the same disk prompts), every file to its end; the
// current company is held to the restore's rule, the space a restore would
// need to the restore's own figure, and the user running the check to the
// right to write where a restore writes. Nothing is written, and no database
// server is needed.
//
// The deeper check goes on where reading bytes cannot see: it extracts each
// company with the restore's own extraction into a private scratch folder
// outside the data directory, runs MariaDB's offline checker of MyISAM files
// on every table, opens every table's definition in a private server of its
// own on that folder, and compares the tables with the reference definitions
// of the general database, read over a read-only connection when the
// product's server can be reached. The scratch folder goes at the end.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "backup/Respaldo.h"
#include "lib/VistaRestaura.h"
#include "restore/Restaura.h"

namespace restaura {

struct ComprobacionEmpresa {
  QString volumen;          // the first volume's file name
  QString descripcion;      // the header's description, trimmed
  bool correcta = false;
  int volumenes = 0;        // volumes read
  int archivos = 0;         // catalog entries
  std::int64_t bytes = 0;   // the catalog's total
  QStringList problemas;    // why it could not be restored
  std::vector<EntradaCatalogo> catalogo;
  EspacioEmpresa espacio;   // the restore's figure for this company
  QStringList aFondo;       // what the deeper check found that does not stop a restore
};

struct Comprobacion {
  std::vector<ComprobacionEmpresa> empresas;
  std::int64_t necesarios = 0;   // bytes a restore needs in the data directory (the largest company's)
  std::int64_t libres = -1;      // free bytes there for it; -1 when unknown
  QStringList problemas;         // of the whole run (space, current company, permissions, a restore running)
  bool PuedeRestaurarse() const;
};

struct OpcionesComprobacion {
  // Why the product's current company is not known (its file could not be
  // read); empty when it was read.
  QString sinEmpresa;
  // The product's folder, whose record a restore may complete (a line says
  // whether the user may write there); empty: not said.
  QString carpetaProducto;
  // The deeper check, and where its scratch folder goes (empty: the
  // system's folder for temporary files).
  bool aFondo = false;
  QString carpetaTrabajo;
  // Shows the deeper check's extraction; null: shown nowhere.
  VistaRestaura* vista = nullptr;
};

// Checks the backup `respaldo` (a general catalog's name) of `carpeta` for a
// restore in `modo` into `rutaDatos` over the current company (EmpresaActual:
// the product's name as the start-up read it). Each company's line, and at
// the end the verdict, go to `informa` and into the journal's open block.
// Boxes (disk prompts, catalog errors) go through the front end as in a
// restore.
Comprobacion CompruebaRespaldo(const QString& carpeta, const QString& respaldo, Modo modo,
                               const QString& rutaDatos, const std::function<void(const QString&)>& informa,
                               const OpcionesComprobacion& opciones = {});

// Why the user running the program cannot write into `carpeta` (where a
// restore writes: the folder, and the run's lock file when it is there),
// naming the user and the folder; empty when they can.
QString SinPermisoDeEscritura(const QString& carpeta);

// "1.5 MB" style sizes for people.
QString TextoBytes(std::int64_t bytes);

}  // namespace restaura
