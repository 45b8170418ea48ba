#include "startup/Componentes.h"

#include <QStringDecoder>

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
  // this program's own settings are UTF-8
  return ArchivoIni::Escribe(archivo, seccion, clave, valor, ArchivoIni::Codificacion::Utf8, motivo);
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
  // Only what Encripta can have written is unscrambled: the mark, upper-case
  // hexadecimal pairs, and bytes that give back a UTF-8 text without control
  // characters. Anything else was typed by hand and is taken as it stands.
  const QString t = texto.trimmed();
  if (!t.startsWith(kMarca)) return texto;
  const QString hex = t.mid(1);
  if (hex.size() % 2 != 0) return texto;
  for (QChar c : hex)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return texto;
  QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = bytes[i] ^ kClave[i % kLargoClave];
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString claro = utf8.decode(bytes);
  if (utf8.hasError()) return texto;
  for (QChar c : claro)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return texto;
  return claro;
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
  return ArchivoIni(archivo_, ArchivoIni::Codificacion::Ansi).Lee(QStringLiteral("ODW"), nombre);
}

bool DelRegistro::GuardaDatosODW(const QString& nombre, const QString& valor, QString* motivo) {
  if (archivo_.isEmpty()) {
    if (motivo) *motivo = QStringLiteral("No se ha hallado el registro de Ondaro Rededed");
    return false;
  }
  // the product wrote its record in its Windows code page, and reads it so
  return ArchivoIni::Escribe(archivo_, QStringLiteral("ODW"), nombre, valor, ArchivoIni::Codificacion::Ansi,
                             motivo);
}

}  // namespace restaura::varnel5
