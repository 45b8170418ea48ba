#pragma once
// Backup sets: general catalogs, company catalogs, volume headers, and the
// location of volumes with the disk prompts.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/Biblioteca.h"

namespace restaura {

// A company of a backup as the restore window lists it: the line shown
// (the last 70 header characters, 10 spaces, the volume's file name) and the
// file name of its first volume, which is what the restore is given.
struct EntradaEmpresa {
  QString linea;
  QString volumen;
};

struct EntradaCatalogo {
  QString nombre;
  std::int64_t longitud = 0;   // bytes
  bool longitudLeida = true;   // false for the entry of a blank last line
};

// General catalog names ("???????G.CAT", any case) in `carpeta`, in listing
// order; empty when the folder is missing or cannot be read.
QStringList BuscaRespaldos(const QString& carpeta);
// The folder a path box names: trimmed of spaces, ending in "/". The same
// folder serves the listing and the restore.
QString CarpetaDeRespaldos(const QString& texto);
// The check of a folder of backups that the window makes when the focus
// leaves its path box and the console before it lists or restores. Empty
// when the folder holds backups (listed into `respaldos`); otherwise the
// message for the user: the folder does not exist, holds no backup, or
// cannot be read.
QString RevisaCarpetaRespaldos(const QString& texto, QStringList& respaldos);
// The backup date carried by characters 1 to 7 of a catalog name.
std::optional<QDate> FechaRespaldo(const QString& nombreCatalogo);
// "Respaldo efectuado el 5 de marzo del 2009"; empty when the name holds no date.
QString TextoFechaRespaldo(const QString& nombreCatalogo);

// Reads a company catalog item by item. A blank last line gives a last entry
// with an empty name and longitudLeida false. A catalog that cannot be read,
// or that is malformed (unterminated quote, a length that is not a whole
// non-negative number, more than 32767 entries), throws Falla with a clear
// description.
std::vector<EntradaCatalogo> LeeCatalogo(const QString& ruta);

// The 70-character description of a first volume's 80-byte header, decoded
// from Windows-1252. Throws Falla when the file is shorter than 80 bytes.
QString DescripcionVolumen(const QString& ruta);

// The companies of a backup: for each first volume matching the first
// seven characters of the catalog name followed by "E*.001" in `carpeta`,
// its line (the last 70 header characters, 10 spaces and the volume's file
// name) and the volume's file name.
// A first volume whose header cannot be read (shorter than 80 bytes,
// unreadable) is listed with what there is of its description (blanks when
// none), so that its restore is tried and fails visibly; a folder that
// cannot be listed gives an empty list.
std::vector<EntradaEmpresa> LlenaEmpresas(const QString& carpeta, const QString& nombreCatalogo);

// Finds volume `disco`+1 of a set (adds 1 to `disco` first), asking for disks
// through the front end. True with `volumen` open and `longitud` set; false
// when the user gave up (Cancel on the prompt, or on the error box shown when
// the folder is not there at all or the volume cannot be opened).
bool PideDisco(std::int16_t& disco, const QString& carpeta, const QString& base,
               Biblioteca::Archivo& volumen, std::int64_t& longitud);

}  // namespace restaura
