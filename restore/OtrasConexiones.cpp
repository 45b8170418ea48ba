#include "restore/OtrasConexiones.h"

#include "db/Procesos.h"
#include "db/TempDeODBC.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "lib/BasesDD.h"
#include "lib/EmpresaActual.h"

namespace restaura {

namespace {

const QString kTitulo = QStringLiteral("Atención");

// False when the list could not be read: without a connection to the server
// (the restore's own steps say so in their turn; nobody works through a
// server that cannot be reached), or after reporting a failed query.
bool LeeConexiones(std::vector<ConexionAjena>& lista, bool& avisado) {
  auto cnn = std::make_shared<Conexion>();
  try {
    cnn->Abre(CadenaConexion(Bases().Conexion(), QStringLiteral("information_schema")));
  } catch (const Falla&) {
    return false;
  }
  bool leida = true;
  try {
    // Without PROCESS the list holds the program user's own sessions only:
    // a till under another user would go unseen, and saying nothing would
    // read as "nobody".
    if (!avisado) {
      avisado = true;
      if (!VeOtrosUsuarios(cnn))
        UI().Mensaje(QStringLiteral("No se pudo ver si hay otras conexiones a las bases de datos de las empresas: "
                                    "el usuario del programa no tiene en el servidor el privilegio PROCESS, sin el "
                                    "cual el servidor sólo le muestra sus propias conexiones. Asegúrese de que "
                                    "nadie esté utilizando el sistema, o dé ese privilegio al usuario (GRANT PROCESS "
                                    "ON *.* TO ...), que se configura en las claves MySQLUsuario y MySQLPassword de "
                                    "la sección [ODW] de Registro.ini."),
                     kTitulo, Icono::Exclamacion);
    }
    lista = OtrasConexiones(cnn, {EmpresaActual(), QStringLiteral("duruzerivorar")}, {QStringLiteral("datos")});
  } catch (const Falla& f) {
    UI().Mensaje(QStringLiteral("No se pudo consultar quién más está conectado al servidor: ") + TextoError(f),
                 QStringLiteral("ERROR"), Icono::Critico);
    leida = false;
  }
  libQTRM().CierraBdD(cnn);
  return leida;
}

}  // namespace

bool RevisaOtrasConexiones(bool pregunta) {
  bool avisado = false;
  for (;;) {
    std::vector<ConexionAjena> lista;
    // Not being able to look is no reason to refuse: the sales are kept
    // safe at the replacement itself.
    if (!LeeConexiones(lista, avisado)) return true;
    if (lista.empty()) return true;
    QString texto = QStringLiteral("Hay otras conexiones a las bases de datos de las empresas (la actual es 'XXX'):")
                        .replace(QStringLiteral("XXX"), EmpresaActual());
    for (const ConexionAjena& c : lista) texto += QLatin1Char('\r') + DescribeConexion(c);
    texto += QStringLiteral("\rPara restaurar es necesario que ningún usuario esté utilizando el sistema.");
    if (!pregunta) {
      UI().Mensaje(texto + QStringLiteral("\rLa restauración sigue de todos modos."), kTitulo, Icono::Exclamacion);
      return true;
    }
    if (UI().Mensaje(texto + QStringLiteral("\rCierre esas conexiones y elija Reintentar, o Cancelar."), kTitulo,
                     Icono::Exclamacion, Botones::ReintentarCancelar, Boton::Reintentar) != Boton::Reintentar)
      return false;
  }
}

}  // namespace restaura
