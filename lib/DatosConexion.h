#pragma once
// What a connection to the database server needs, handed to the database
// layer as a value: the layer reads no start-up settings of its own.
#include <QString>

namespace restaura {

struct DatosConexion {
  QString servidor;  // host; blank: the driver's default
  QString puerto;    // as the settings give it; blank or 0: the driver's default
  QString usuario;   // blank: root
  QString clave;
};

}  // namespace restaura
