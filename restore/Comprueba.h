#pragma once
// Checking a backup set without touching anything: every company's first
// volume header, catalog and volumes are read as a restore reads them (the
// same catalog checks, the same disk prompts), every file to its end; then
// the space a restore would need in the data directory is set against the
// space there is. Nothing is written, and no database server is needed.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

#include "lib/VistaRestaura.h"

namespace restaura {

struct ComprobacionEmpresa {
  QString volumen;          // the first volume's file name
  QString descripcion;      // the header's description, trimmed
  bool correcta = false;
  int volumenes = 0;        // volumes read
  int archivos = 0;         // catalog entries
  std::int64_t bytes = 0;   // the catalog's total
  QStringList problemas;    // why it could not be restored
};

struct Comprobacion {
  std::vector<ComprobacionEmpresa> empresas;
  std::int64_t necesarios = 0;   // bytes a restore needs in the data directory
  std::int64_t libres = -1;      // free bytes there; -1 when unknown
  QStringList problemas;         // of the whole run (space, current company, a restore running)
  bool PuedeRestaurarse() const;
};


// Checks the backup `respaldo` (a general catalog's name) of `carpeta` for a
// restore in `modo` into `rutaDatos` over the current company `baseActual`.
// Each company's line, and at the end the verdict, go to `informa` and into
// the journal's open block. Boxes (disk prompts, catalog errors) go through
// the front end as in a restore.
Comprobacion CompruebaRespaldo(const QString& carpeta, const QString& respaldo, Modo modo,
                               const QString& rutaDatos, const QString& baseActual,
                               const std::function<void(const QString&)>& informa);

// "1.5 MB" style sizes for people.
QString TextoBytes(std::int64_t bytes);

}  // namespace restaura
