/*
 * Holds the front end the program talks to, and names the icon and button enums in Spanish.
 * PonInterfaz stores a pointer that UI() hands out. The pointer is never deleted here, so the
 * object must outlive every call to UI().
 */
#include "lib/Interfaz.h"

#include <cstdio>
#include <cstdlib>

namespace restaura {

namespace {
Interfaz* gInterfaz = nullptr;
}

Interfaz& UI() {
  // Calling UI() before PonInterfaz, or after PonInterfaz(nullptr), prints to stderr and aborts
  // the process rather than returning a null reference.
  if (!gInterfaz) {
    std::fputs("restaura: no front end has been installed\n", stderr);
    std::abort();
  }
  return *gInterfaz;
}

void PonInterfaz(Interfaz* interfaz) { gInterfaz = interfaz; }

QString NombreIcono(Icono i) {
  switch (i) {
    case Icono::Ninguno: return QStringLiteral("ninguno");
    case Icono::Error: return QStringLiteral("error");
    case Icono::Exclamacion: return QStringLiteral("exclamación");
    case Icono::Informacion: return QStringLiteral("información");
    case Icono::Pregunta: return QStringLiteral("pregunta");
    case Icono::Critico: return QStringLiteral("crítico");
  }
  // Reached only for a value outside the enumerators, such as a cast integer; gives an empty
  // string.
  return {};
}

QString NombreBotones(Botones b) {
  switch (b) {
    case Botones::Aceptar: return QStringLiteral("Aceptar");
    case Botones::AceptarCancelar: return QStringLiteral("Aceptar/Cancelar");
    case Botones::SiNo: return QStringLiteral("Sí/No");
    case Botones::ReintentarCancelar: return QStringLiteral("Reintentar/Cancelar");
  }
  return {};
}

QString NombreBoton(Boton b) {
  switch (b) {
    case Boton::Aceptar: return QStringLiteral("Aceptar");
    case Boton::Cancelar: return QStringLiteral("Cancelar");
    case Boton::Si: return QStringLiteral("Sí");
    case Boton::No: return QStringLiteral("No");
    case Boton::Reintentar: return QStringLiteral("Reintentar");
  }
  return {};
}

}  // namespace restaura
