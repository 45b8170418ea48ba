#include "startup/Componentes.h"

#include <cctype>

#include "lib/Biblioteca.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "startup/ArchivoIni.h"

namespace restaura::varnel5 {

namespace {

// Key of the scrambling. scripts/demo.sh scrambles the demo's user the same way.
constexpr char kClave[] = "ODW-Ondaro";
constexpr int kLargoClave = sizeof(kClave) - 1;
// Marks a scrambled value, so that an empty password is stored as something
// (an empty value counts as missing) and plain values can be told apart.
constexpr char16_t kMarca = u'@';

}  // namespace

QString LibQTRM::LeeIni(const QString& seccion, const QString& clave, const QString& archivo) const {
  return ArchivoIni(archivo).Lee(seccion, clave);
}

bool LibQTRM::EscribeIni(const QString& seccion, const QString& clave, const QString& valor,
                         const QString& archivo, QString* motivo) const {
  ArchivoIni ini(archivo);
  if (!ini.Pon(seccion, clave, valor)) {
    if (motivo) *motivo = QStringLiteral("La clave o el valor no caben en un archivo INI");
    return false;
  }
  return ini.Guarda(motivo);
}

double LibQTRM::mvVal(const QString& texto) const { return restaura::libQTRM().mvVal(texto); }

void DeArchivos::AbreDocumento(const QString& archivo, int, int) const {
  UI().AbreDocumento(archivo);
}

QString Utilerias::Encripta(const QString& texto) const {
  const QByteArray bytes = texto.toUtf8();
  QByteArray mezcla(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) mezcla[i] = bytes[i] ^ kClave[i % kLargoClave];
  return QChar(kMarca) + QString::fromLatin1(mezcla.toHex().toUpper());
}

QString Utilerias::DesEncripta(const QString& texto) const {
  const QString t = texto.trimmed();
  if (!t.startsWith(kMarca)) return texto;
  const QString hex = t.mid(1);
  if (hex.size() % 2 != 0) return texto;
  for (QChar c : hex)
    if (!isxdigit(c.unicode()) || c.unicode() > 0x7F) return texto;
  QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = bytes[i] ^ kClave[i % kLargoClave];
  return QString::fromUtf8(bytes);
}

QString DelRegistro::BuscarRegistroODW(const QString& rutaProducto) {
  archivo_.clear();
  if (rutaProducto.trimmed().isEmpty()) return QString();
  QString carpeta = rutaProducto;
  if (!carpeta.endsWith(u'/')) carpeta += u'/';
  const QString ruta = Biblioteca::Resuelve(carpeta + QStringLiteral("Registro.ini"));
  if (!Biblioteca::ExisteArchivo(ruta)) return QString();
  archivo_ = ruta;
  return archivo_;
}

QString DelRegistro::DatosODW(const QString& nombre) const {
  if (archivo_.isEmpty()) return QString();
  return ArchivoIni(archivo_).Lee(QStringLiteral("ODW"), nombre);
}

bool DelRegistro::GuardaDatosODW(const QString& nombre, const QString& valor, QString* motivo) {
  if (archivo_.isEmpty()) {
    if (motivo) *motivo = QStringLiteral("No se ha hallado el registro de Ondaro Rededed");
    return false;
  }
  return LibQTRM().EscribeIni(QStringLiteral("ODW"), nombre, valor, archivo_, motivo);
}

}  // namespace restaura::varnel5
