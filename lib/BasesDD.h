#pragma once
// The shared holder of the connection settings and of the current company.
#include <QString>

namespace restaura {

struct BasesDD {
  QString cMiBase;    // current company database
  QString cRuta;      // server host
  QString cUsuario;
  QString cPassword;
  QString cPuerto;
};

// The one holder, filled at start-up and read by the restore procedures.
BasesDD& Bases();

}  // namespace restaura
