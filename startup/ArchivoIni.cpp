#include "startup/ArchivoIni.h"

#include <QFile>
#include <QSaveFile>

#include "lib/Regional.h"

namespace restaura {

namespace {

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

ArchivoIni::ArchivoIni(const QString& ruta) : ruta_(ruta) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) return;
  QByteArray bytes = f.readAll();
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  QString texto = Regional::DeAnsi(bytes);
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
