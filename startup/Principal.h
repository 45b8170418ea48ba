#pragma once
// Start-up: the working folder, the program's settings file, the product's
// settings record and the current company. Shared by the window front end
// (main.cpp, which then shows Form1) and any other front end.
#include <QString>
#include <memory>

#include "lib/BasesDD.h"
#include "startup/ArchivoIni.h"
#include "startup/Componentes.h"

namespace restaura {

// Settings loaded at start-up and read by the windows and the restore.
struct Configuracion {
  QString carpetaPrograma;   // the executable's folder
  QString archivoIni;        // Restaura.ini beside the executable
  QString rutaDatos;         // the server's data directory, ends in "/"
  QString rutaProducto;      // the product's folder, as the settings give it
};
Configuracion& Config();

// The component objects created at start-up. The first three are released
// when the main window closes; the other two live as long as the program.
struct Componentes {
  std::unique_ptr<varnel5::LibQTRM> libQTRM;
  std::unique_ptr<varnel5::DeArchivos> deArchivos;
  std::unique_ptr<varnel5::Utilerias> utilerias;
  std::unique_ptr<varnel5::DelRegistro> delRegistro;
  BasesDD* basesDD = nullptr;
};
Componentes& ObjetosComponentes();
void CreaComponentes();
void LiberaComponentes();

// Defaults of Restaura.ini, section "Configuración".
extern const QString kSeccionConfiguracion;
extern const QString kClaveDatos;
extern const QString kClaveProducto;
extern const QString kDatosPorDefecto;
extern const QString kProductoPorDefecto;

// The journal's file, key "Bitácora" of the same section. The key is read
// only, never written: without it the journal is Restaura.log beside the
// settings; a relative name is taken from the settings' folder.
extern const QString kClaveBitacora;
QString ArchivoBitacoraIni(const varnel5::LibQTRM& libQTRM, const QString& archivoIni);

// The key's value; when it is missing (absent or empty) the default is
// written into the file and read back. A file that cannot be written is
// reported once per file and the default is used for this run.
QString LeeIniDefecto(const QString& seccion, const QString& clave, const QString& defecto,
                      const varnel5::LibQTRM& libQTRM, const QString& archivoIni);

// The settings file beside the program, and the product's file that names
// the current company (section "Particulares", key "Ultima empresa").
QString ArchivoIniDe(const QString& carpetaEjecutable);
ArchivoIni ArchivoDelProducto(const QString& rutaProducto);
QString EmpresaDelProducto(const ArchivoIni& archivoProducto);

// Confirms the product's folder through its settings record and loads the
// connection settings into `basesDD`, storing in the record any of them it
// lacked. False when the product's folder is not confirmed (the user has
// been told and may have opened the settings file). Without `escribe`
// nothing is stored: the defaults stand in for what is missing.
bool CargaConfiguracion(const varnel5::LibQTRM& libQTRM, varnel5::DelRegistro& delRegistro,
                        BasesDD& basesDD, const QString& archivoIni, bool escribe = true);

// The settings of a run, read as the start-up reads them, with the settings
// file beside `carpetaEjecutable` (which becomes the current folder): the
// data directory, the journal, the product's folder and record (connection
// settings) and the current company, into Config() and Bases(). With
// `escribe` the keys missing from Restaura.ini and from the record are
// written with their defaults (the start-up); without, nothing is written
// (the check of a set) and the defaults stand in. False, after the message,
// when the run cannot go on: a Restaura.ini that is there but cannot be read
// (its defaults would point at folders nobody chose), a product folder
// without its record. A current company's file that cannot be read is said,
// with its reason in `sinEmpresa`; the company stays unknown. Boxes shown
// here, before any run's journal block opens, are written in the next block.
bool LeeConfiguracion(const QString& carpetaEjecutable, bool escribe, QString* sinEmpresa = nullptr);

// Every start-up step before the main window is shown, with the settings
// file beside `carpetaEjecutable`, which becomes the current folder. False
// when the program must end without showing any window.
bool Main(const QString& carpetaEjecutable);

}  // namespace restaura
