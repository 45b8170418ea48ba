/*
 * Spanish date handling and text conversion. LeeMes resolves a month token against the kFormasMes
 * list, and LeeFecha splits and checks day, month and year with it. FormateaFecha writes dates
 * back out with the d/m/y codes, using the fixed name tables. PatronFechaCorta derives a pattern
 * from the system locale's own short date through PatronDeEjemplo. DeAnsi and AAnsi convert
 * between QString and Windows-1252 bytes, with kAnsi80 covering 0x80-0x9F.
 */
#include "lib/Regional.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QStringDecoder>
#include <QRegularExpression>
#include <QTranslator>

namespace restaura::Regional {

namespace {

const char* const kMeses[12] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
const char* const kMesesCortos[12] = {"ene", "feb", "mar", "abr", "may", "jun",
                                      "jul", "ago", "sep", "oct", "nov", "dic"};
const char* const kDias[7] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};

// Every month form the parser accepts, in lower case. Kept here rather than
// taken from the locale data, which differ between library versions.
struct FormaMes {
  const char* forma;
  int mes;
};
// Lookup is an exact match on the lower-cased token with any final point removed. "Sept." and
// "SEP" both give 9.
const FormaMes kFormasMes[] = {
    {"enero", 1},      {"ene", 1},       {"january", 1},  {"jan", 1},
    {"febrero", 2},    {"feb", 2},       {"february", 2},
    {"marzo", 3},      {"mar", 3},       {"march", 3},
    {"abril", 4},      {"abr", 4},       {"april", 4},    {"apr", 4},
    {"mayo", 5},       {"may", 5},
    {"junio", 6},      {"jun", 6},       {"june", 6},
    {"julio", 7},      {"jul", 7},       {"july", 7},
    {"agosto", 8},     {"ago", 8},       {"august", 8},   {"aug", 8},
    {"septiembre", 9}, {"setiembre", 9}, {"sep", 9},      {"sept", 9}, {"set", 9}, {"september", 9},
    {"octubre", 10},   {"oct", 10},      {"october", 10},
    {"noviembre", 11}, {"nov", 11},      {"november", 11},
    {"diciembre", 12}, {"dic", 12},      {"december", 12}, {"dec", 12},
};

// Empty text is not digits, so LeeFecha rejects an empty day or year.
bool SoloDigitos(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

int LeeMes(QString t) {
  // A numeric month of more than two digits gives 0, the "no month" value, so "007" is rejected
  // while "7" and "07" give 7. "13" passes here and is rejected later by QDate.
  if (SoloDigitos(t)) return t.size() <= 2 ? t.toInt() : 0;
  if (t.endsWith(u'.')) t.chop(1);
  t = t.toLower();
  for (const auto& f : kFormasMes)
    if (t == QLatin1String(f.forma)) return f.mes;
  return 0;
}

// Windows-1252 at 0x80..0x9F; the rest of the code page is Latin-1.
// The five holes of the code page read as the C1 control of the same code.
const char16_t kAnsi80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool LocaleEspanol() { return QLocale::system().language() == QLocale::Spanish; }

}  // namespace

QString NombreMes(int mes) {
  if (mes < 1 || mes > 12) return QString();
  return QString::fromLatin1(kMeses[mes - 1]);
}

QString PatronDeEjemplo(QString ejemplo) {
  // The year is replaced first so that "2001" is consumed before "01" or "2" could match inside
  // it. Each part then tries its two-digit form before the one-digit one.
  if (ejemplo.contains(QStringLiteral("2001")))
    ejemplo.replace(QStringLiteral("2001"), QStringLiteral("yyyy"));
  else
    ejemplo.replace(QStringLiteral("01"), QStringLiteral("yy"));
  if (ejemplo.contains(QStringLiteral("02")))
    ejemplo.replace(QStringLiteral("02"), QStringLiteral("mm"));
  else
    ejemplo.replace(QStringLiteral("2"), QStringLiteral("m"));
  if (ejemplo.contains(QStringLiteral("03")))
    ejemplo.replace(QStringLiteral("03"), QStringLiteral("dd"));
  else
    ejemplo.replace(QStringLiteral("3"), QStringLiteral("d"));
  return ejemplo;
}

QString PatronFechaCorta() {
  // Spanish (Mexico) writes 03/02/2001; a Spanish system locale speaks for itself.
  if (!LocaleEspanol()) return QStringLiteral("dd/mm/yyyy");
  // Anything else the locale writes, such as its separator, stays in the pattern as it is.
  return PatronDeEjemplo(QLocale::system().toString(QDate(2001, 2, 3), QLocale::ShortFormat));
}

std::optional<QDate> LeeFecha(const QString& texto) {
  // Separators are "/" or "-" with optional spaces, or a run of whitespace. "3 feb 2001",
  // "3-Feb-2001" and "03 / 02 / 01" each split into three parts.
  static const QRegularExpression separadores(QStringLiteral("\\s*[/\\-]\\s*|\\s+"));
  const QStringList partes = texto.trimmed().split(separadores);
  if (partes.size() != 3) return std::nullopt;
  const QString& d = partes[0];
  const QString& y = partes[2];
  if (!SoloDigitos(d) || d.size() > 2 || !SoloDigitos(y)) return std::nullopt;
  int mes = LeeMes(partes[1]);
  if (mes == 0) return std::nullopt;
  int anio = y.toInt();
  // A one-digit year is windowed too, so "5" gives 2005. Three digits, or five or more, are
  // rejected.
  if (y.size() <= 2)
    anio += anio < 30 ? 2000 : 1900;
  else if (y.size() != 4)
    return std::nullopt;
  QDate f(anio, mes, d.toInt());
  // QDate rejects impossible days, so "29/2/2001" gives no date.
  if (!f.isValid()) return std::nullopt;
  return f;
}

QString FormateaFecha(const QDate& fecha, const QString& patron) {
  if (!fecha.isValid()) return QString();
  QString r;
  // Each run of the same letter, in any case, is measured and formatted by its length. Every other
  // character is copied.
  for (qsizetype i = 0; i < patron.size();) {
    if (patron[i] == u'"') {  // quoted text stands as it is, without its quotes
      qsizetype fin = patron.indexOf(u'"', i + 1);
      if (fin < 0) fin = patron.size();
      r += patron.mid(i + 1, fin - i - 1);
      i = fin + 1;
      continue;
    }
    QChar c = patron[i].toLower();
    if (c != u'd' && c != u'm' && c != u'y') {
      r += patron[i++];
      continue;
    }
    qsizetype n = 0;
    while (i + n < patron.size() && patron[i + n].toLower() == c) ++n;
    i += n;
    if (c == u'd') {
      // Three d's give the first three letters of the Spanish weekday, and four or more give the
      // whole name. dayOfWeek is 1 for Monday, hence the minus one.
      if (n == 1) r += QString::number(fecha.day());
      else if (n == 2) r += QStringLiteral("%1").arg(fecha.day(), 2, 10, QLatin1Char('0'));
      else if (n == 3) r += QString::fromUtf8(kDias[fecha.dayOfWeek() - 1]).left(3);
      else r += QString::fromUtf8(kDias[fecha.dayOfWeek() - 1]);
    } else if (c == u'm') {
      if (n == 1) r += QString::number(fecha.month());
      else if (n == 2) r += QStringLiteral("%1").arg(fecha.month(), 2, 10, QLatin1Char('0'));
      else if (n == 3) r += QString::fromLatin1(kMesesCortos[fecha.month() - 1]);
      else r += NombreMes(fecha.month());
    } else {
      // One or two y's give the last two digits, so 2005 is written "05". Three or more give at
      // least four digits.
      if (n <= 2) r += QStringLiteral("%1").arg(fecha.year() % 100, 2, 10, QLatin1Char('0'));
      else r += QStringLiteral("%1").arg(fecha.year(), 4, 10, QLatin1Char('0'));  // read back as the same year
    }
  }
  return r;
}

QString DeAnsi(const QByteArray& bytes) {
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
  // Pure ASCII reads the same in UTF-8 and Windows-1252, so decoding is skipped.
  if (ascii) return QString::fromLatin1(bytes);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString t = utf8.decode(bytes);
  // Bytes that are not valid UTF-8 fall back to a one-to-one byte mapping, so the result has as
  // many characters as there are bytes.
  if (!utf8.hasError()) return t;
  QString r(bytes.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    r[i] = (b >= 0x80 && b < 0xA0) ? QChar(kAnsi80[b - 0x80]) : QChar(b);
  }
  return r;
}

QByteArray AAnsi(const QString& texto) {
  QByteArray r;
  r.reserve(texto.size());
  for (QChar c : texto) {
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
      r += static_cast<char>(u);
      continue;
    }
    char b = '?';
    for (int k = 0; k < 32; ++k)
      if (kAnsi80[k] == u) { b = static_cast<char>(0x80 + k); break; }
    r += b;
  }
  return r;
}

bool InstalaTraduccionQt() {
  // Call this after the application object exists. The translator is parented to it, which then
  // deletes it, and a failed load deletes it at once.
  auto* traductor = new QTranslator(QCoreApplication::instance());
  if (!traductor->load(QStringLiteral("qtbase_es"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete traductor;
    return false;
  }
  QCoreApplication::installTranslator(traductor);
  return true;
}

}  // namespace restaura::Regional
