#pragma once
// The shared holder of the connection settings and of the current company.
#include <QString>

#include "lib/DatosConexion.h"

namespace restaura {

struct BasesDD {
  QString cMiBase;    // current company database
  QString cRuta;      // server host
  QString cUsuario;
  QString cPassword;
  QString cPuerto;

  // The connection settings as the database layer takes them.
  DatosConexion Conexion() const { return {cRuta, cPuerto, cUsuario, cPassword}; }
};

// The one holder, filled at start-up and read by the restore procedures.
BasesDD& Bases();

}  // namespace restaura
