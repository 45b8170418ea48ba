/*
 * Maps C library error numbers to the program's error numbers and Spanish texts, and builds the
 * fixed-form messages the program shows. FallaDeErrno picks a program number for the common file
 * errors. For any other errno it uses BaseSistema plus the errno, with TextoErrorDelSistema's
 * wording. TextoError formats a number and description as "Error No.", number and text, and
 * FormaNumero decides the blank before the number. TextoRegistroNoAgregado chooses between the
 * refused-value text and the general one from the error number alone.
 */
#include "lib/Errores.h"

#include <cerrno>

namespace restaura {

Falla FallaDeErrno(int err, const QString& ruta) {
  int numero;
  QString texto;
  // Several errno values share one program number and one text: EACCES, EPERM and EROFS all become
  // PermisoDenegado. The original errno cannot be recovered from the Falla for these cases, only
  // for the default branch, where it is the number minus BaseSistema.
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
    // ENOMEDIUM exists only on some systems; where it is not defined, that error reaches the
    // default branch instead.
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
    // its own number, with the system's description in Spanish.
    default: numero = NumError::BaseSistema + err; texto = TextoErrorDelSistema(err); break;
  }
  // An empty path adds nothing. ENOENT with "a/b" gives "No se ha encontrado el archivo (a/b)".
  if (!ruta.isEmpty()) texto += QStringLiteral(" (") + ruta + QStringLiteral(")");
  return Falla(numero, texto);
}

// Gives the Spanish wording for the errno values listed. Any other value is described by its
// number, so 9999 gives "Error del sistema número 9999".
QString TextoErrorDelSistema(int err) {
  switch (err) {
    case EPERM: return QStringLiteral("Operación no permitida");
    case ENOENT: return QStringLiteral("No existe el archivo o la carpeta");
    case EINTR: return QStringLiteral("Llamada al sistema interrumpida");
    case EIO: return QStringLiteral("Error de E/S en el dispositivo");
    case ENXIO: return QStringLiteral("No existe el dispositivo o la dirección");
    case EBADF: return QStringLiteral("Descriptor de archivo no válido");
    case EAGAIN: return QStringLiteral("Recurso no disponible por ahora");
    case ENOMEM: return QStringLiteral("No hay memoria suficiente");
    case EACCES: return QStringLiteral("Permiso denegado");
    case EBUSY: return QStringLiteral("Dispositivo o recurso ocupado");
    case EEXIST: return QStringLiteral("El archivo ya existe");
    case EXDEV: return QStringLiteral("No se permite un enlace entre dispositivos distintos");
    case ENODEV: return QStringLiteral("No existe el dispositivo");
    case ENOTDIR: return QStringLiteral("No es una carpeta");
    case EISDIR: return QStringLiteral("Es una carpeta");
    case EINVAL: return QStringLiteral("Argumento no válido");
    case ENFILE: return QStringLiteral("Demasiados archivos abiertos en el sistema");
    case EMFILE: return QStringLiteral("Demasiados archivos abiertos");
    case ETXTBSY: return QStringLiteral("Archivo de programa en uso");
    case EFBIG: return QStringLiteral("Archivo demasiado grande");
    case ENOSPC: return QStringLiteral("No queda espacio en el dispositivo");
    case ESPIPE: return QStringLiteral("Posicionamiento no válido");
    case EROFS: return QStringLiteral("Sistema de archivos de solo lectura");
    case EMLINK: return QStringLiteral("Demasiados enlaces");
    case EPIPE: return QStringLiteral("Tubería rota");
    case EDEADLK: return QStringLiteral("Se evitó un bloqueo mutuo de recursos");
    case ENAMETOOLONG: return QStringLiteral("Nombre de archivo demasiado largo");
    case ENOLCK: return QStringLiteral("No hay bloqueos disponibles");
    case ENOSYS: return QStringLiteral("Función no implementada");
    case ENOTEMPTY: return QStringLiteral("La carpeta no está vacía");
    case ELOOP: return QStringLiteral("Demasiados niveles de enlaces simbólicos");
    case EOVERFLOW: return QStringLiteral("Valor demasiado grande para su tipo de datos");
    case EILSEQ: return QStringLiteral("Secuencia de bytes no válida");
    case EOPNOTSUPP: return QStringLiteral("Operación no admitida");
    case ENETUNREACH: return QStringLiteral("La red no es accesible");
    case ECONNRESET: return QStringLiteral("La conexión se reinició");
    case ENOTCONN: return QStringLiteral("No hay conexión");
    case ETIMEDOUT: return QStringLiteral("Se agotó el tiempo de espera");
    case ECONNREFUSED: return QStringLiteral("Conexión rechazada");
    case EHOSTUNREACH: return QStringLiteral("No hay ruta al equipo");
    case ESTALE: return QStringLiteral("Referencia caducada a un archivo de la red");
    case EDQUOT: return QStringLiteral("Cuota de disco excedida");
#ifdef ENOMEDIUM
    case ENOMEDIUM: return QStringLiteral("No hay medio en la unidad");
#endif
#ifdef EREMOTEIO
    case EREMOTEIO: return QStringLiteral("Error de E/S remota");
#endif
    case ECANCELED: return QStringLiteral("Operación cancelada");
    default: return QStringLiteral("Error del sistema número %1").arg(err);
  }
}

// With Blanco a blank precedes the number even when it is negative, so -2147467259 gives "Error
// No. -2147467259: ...". ComoTexto gives "Error No.-2147467259: ..." for that number. Both forms
// give "Error No. 57: ..." for 57.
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
  // Only SentenciaRechazada leads to the detailed text. Any other number gets the general message,
  // which leaves `detalle` out.
  if (numero == NumError::SentenciaRechazada) return TextoValorIncorrecto(tabla, detalle);
  return QStringLiteral("Sucedió un error al tratar de agregar el registro en '") + tabla +
         QStringLiteral("'. Favor de revisar los valores enviados");
}

// 57 gives " 57" and -6 gives "-6". Zero counts as not negative and gets the blank.
QString NumeroConEspacio(int numero) {
  return numero < 0 ? QString::number(numero) : QStringLiteral(" ") + QString::number(numero);
}

}  // namespace restaura
