#include "lib/Errores.h"

#include <cerrno>
#include <cstring>

namespace restaura {

Falla FallaDeErrno(int err, const QString& ruta) {
  int numero;
  QString texto;
  switch (err) {
    case ENOENT: numero = NumError::ArchivoNoEncontrado; texto = QStringLiteral("No se ha encontrado el archivo"); break;
    case ENOTDIR: numero = NumError::RutaNoEncontrada; texto = QStringLiteral("No se ha encontrado la ruta de acceso"); break;
    case EIO: numero = NumError::ErrorES; texto = QStringLiteral("Error de E/S en el dispositivo"); break;
    case ENOSPC:
    case EDQUOT: numero = NumError::DiscoLleno; texto = QStringLiteral("Disco lleno"); break;
    case EACCES:
    case EPERM:
    case EROFS: numero = NumError::PermisoDenegado; texto = QStringLiteral("Permiso denegado"); break;
#ifdef ENOMEDIUM
    case ENOMEDIUM: numero = NumError::DiscoNoPreparado; texto = QStringLiteral("El disco no está preparado"); break;
#endif
    case EISDIR:
    case EEXIST:
    case EBUSY: numero = NumError::AccesoRuta; texto = QStringLiteral("Error de acceso a la ruta o el archivo"); break;
    case ENAMETOOLONG:
    case EINVAL: numero = NumError::NombreIncorrecto; texto = QStringLiteral("Nombre o número de archivo incorrecto"); break;
    case EMFILE:
    case ENFILE: numero = NumError::DemasiadosArchivos; texto = QStringLiteral("Demasiados archivos abiertos"); break;
    // Only a real input/output error is the device's; anything else keeps
    // its own number and the system's words.
    default: numero = NumError::BaseSistema + err; texto = QString::fromLocal8Bit(strerror(err)); break;
  }
  if (!ruta.isEmpty()) texto += QStringLiteral(" (") + ruta + QStringLiteral(")");
  return Falla(numero, texto);
}

QString TextoError(int numero, const QString& descripcion, FormaNumero forma) {
  const QString n = forma == FormaNumero::Blanco ? QStringLiteral(" ") + QString::number(numero)
                                                 : NumeroConEspacio(numero);
  return QStringLiteral("Error No.") + n + QStringLiteral(": ") + descripcion;
}

QString TextoValorIncorrecto(const QString& tabla, const QString& detalle) {
  return QStringLiteral("Uno de los valores enviados para grabarse en la tabla '") + tabla +
         QStringLiteral("' es incorrecto: ") + detalle;
}

QString TextoRegistroNoAgregado(int numero, const QString& tabla, const QString& detalle) {
  if (numero == NumError::SentenciaRechazada) return TextoValorIncorrecto(tabla, detalle);
  return QStringLiteral("Sucedió un error al tratar de agregar el registro en '") + tabla +
         QStringLiteral("'. Favor de revisar los valores enviados");
}

QString NumeroConEspacio(int numero) {
  return numero < 0 ? QString::number(numero) : QStringLiteral(" ") + QString::number(numero);
}

}  // namespace restaura
