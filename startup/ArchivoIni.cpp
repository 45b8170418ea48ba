#include "startup/ArchivoIni.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace restaura {

namespace {

// Windows-1252 characters 0x80..0x9F; the five unassigned ones keep their code.
constexpr char16_t kCp1252Alto[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool EsComentario(const QString& recortada) {
  return recortada.startsWith(u';') || recortada.startsWith(u'#');
}

// The section named by a line, or a null text when the line is no section.
QString SeccionDe(const QString& recortada) {
  if (!recortada.startsWith(u'[')) return QString();
  const qsizetype fin = recortada.indexOf(u']');
  if (fin < 0) return QString();
  QString s = recortada.mid(1, fin - 1).trimmed();
  if (s.isNull()) s = QStringLiteral("");
  return s;
}

bool MismaClave(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool RompeLinea(const QString& t) {
  return t.contains(u'\n') || t.contains(u'\r') || t.contains(QChar(0));
}

}  // namespace

QString ArchivoIni::Decodifica(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString texto = utf8.decode(bytes);
  if (!utf8.hasError()) return texto;
  texto.clear();
  texto.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    texto.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252Alto[b - 0x80]) : QChar(b));
  }
  return texto;
}

ArchivoIni::ArchivoIni(const QString& ruta) : ruta_(ruta) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = f.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QString texto = Decodifica(bytes);
  crlf_ = texto.contains(QStringLiteral("\r\n"));
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lineas_ = texto.split(u'\n');
  // a final line end leaves an empty last element that is no line of the file
  if (!lineas_.isEmpty() && lineas_.last().isEmpty()) lineas_.removeLast();
}

QString ArchivoIni::Lee(const QString& seccion, const QString& clave) const {
  // the keys before any section line belong to the section without a name
  bool dentro = seccion.trimmed().isEmpty();
  for (const QString& linea : lineas_) {
    const QString r = linea.trimmed();
    const QString s = SeccionDe(r);
    if (!s.isNull()) {
      dentro = MismaClave(s, seccion.trimmed());
      continue;
    }
    if (!dentro || r.isEmpty() || EsComentario(r)) continue;
    const qsizetype igual = r.indexOf(u'=');
    if (igual <= 0) continue;
    if (!MismaClave(r.left(igual).trimmed(), clave.trimmed())) continue;
    QString valor = r.mid(igual + 1).trimmed();
    if (valor.size() >= 2 && valor.startsWith(u'"') && valor.endsWith(u'"'))
      valor = valor.mid(1, valor.size() - 2);
    return valor;
  }
  return QString();
}

bool ArchivoIni::Pon(const QString& seccion, const QString& clave, const QString& valor) {
  const QString sec = seccion.trimmed();
  const QString cla = clave.trimmed();
  // a key or section that the file's syntax cannot hold would be read back
  // as something else, or inject further lines
  if (sec.isEmpty() || cla.isEmpty() || cla.contains(u'=') || cla.startsWith(u'[') || EsComentario(cla) ||
      RompeLinea(cla) || sec.contains(u']') || RompeLinea(sec) || RompeLinea(valor))
    return false;

  qsizetype inicioSeccion = -1;   // line of the section's header
  qsizetype ultimaDeSeccion = -1; // last non-blank line of the section
  bool dentro = false;
  for (qsizetype i = 0; i < lineas_.size(); ++i) {
    const QString r = lineas_[i].trimmed();
    const QString s = SeccionDe(r);
    if (!s.isNull()) {
      if (dentro) break;   // the section's first occurrence is the one read
      dentro = MismaClave(s, sec);
      if (dentro) inicioSeccion = ultimaDeSeccion = i;
      continue;
    }
    if (!dentro) continue;
    if (!r.isEmpty()) ultimaDeSeccion = i;
    if (r.isEmpty() || EsComentario(r)) continue;
    const qsizetype igual = r.indexOf(u'=');
    if (igual <= 0 || !MismaClave(r.left(igual).trimmed(), cla)) continue;
    // keep the key as the file spells it, with its indentation
    const qsizetype igualEnLinea = lineas_[i].indexOf(u'=');
    lineas_[i] = lineas_[i].left(igualEnLinea + 1) + valor;
    return true;
  }
  if (inicioSeccion >= 0) {
    lineas_.insert(ultimaDeSeccion + 1, cla + u'=' + valor);
    return true;
  }
  if (!lineas_.isEmpty() && !lineas_.last().trimmed().isEmpty()) lineas_.append(QString());
  lineas_.append(u'[' + sec + u']');
  lineas_.append(cla + u'=' + valor);
  return true;
}

bool ArchivoIni::Guarda(QString* motivo) const {
  const QString fin = crlf_ ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QString texto;
  for (const QString& linea : lineas_) texto += linea + fin;
  QSaveFile f(ruta_);
  // a writable file in a read-only folder is still written, in place
  f.setDirectWriteFallback(true);
  if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit()) {
    if (motivo) *motivo = f.errorString();
    return false;
  }
  return true;
}

}  // namespace restaura
