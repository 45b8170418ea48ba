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

// The settings a check needs, read only: a check writes nothing, not even
// a missing key's default (the defaults stand in for missing keys).
struct AjustesLeidos {
  QString rutaDatos, baseActual, bitacora;
};
AjustesLeidos LeeAjustesSinEscribir(const QString& carpetaEjecutable);

// Confirms the product's folder through its settings record and loads the
// connection settings into `basesDD`, storing in the record any of them it
// lacked. False when the product's folder is not confirmed (the user has
// been told and may have opened the settings file).
bool CargaConfiguracion(const varnel5::LibQTRM& libQTRM, varnel5::DelRegistro& delRegistro,
                        BasesDD& basesDD, const QString& archivoIni);

// Every start-up step before the main window is shown, with the settings
// file beside `carpetaEjecutable`, which becomes the current folder. False
// when the program must end without showing any window.
bool Main(const QString& carpetaEjecutable);

}  // namespace restaura
