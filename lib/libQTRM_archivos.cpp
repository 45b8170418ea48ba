// File and value members of the utility class.
#include <sys/stat.h>

#include <memory>

#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/Regional.h"
#include "lib/libQTRM.h"

namespace restaura {

namespace {

bool EsDigito(QChar c, int base) {
  char16_t u = c.unicode();
  if (base == 16) return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
  if (base == 8) return u >= '0' && u <= '7';
  return u >= '0' && u <= '9';
}

const std::int64_t kPieza = 15000;

// True when both paths name the same file on disk (copying a file onto
// itself would empty it before reading it).
bool MismoArchivo(const QString& a, const QString& b) {
  struct stat sa, sb;
  if (::stat(Biblioteca::Resuelve(a).toUtf8().constData(), &sa) != 0) return false;
  if (::stat(Biblioteca::Resuelve(b).toUtf8().constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void ErrorDeCopia(const Falla& e) {
  UI().Mensaje(QStringLiteral("Error al copiar: No. ") + QString::number(e.Numero()) +
                   QStringLiteral(", ") + e.Descripcion(),
               QStringLiteral("ERROR"), Icono::Critico, Botones::Aceptar);
}

}  // namespace

// A listing error (an unreadable folder, a drive without a medium) is thrown
// as Falla, as a directory listing reports it.
bool LibQTRM::HayArchivo(const QString& Archivo) const {
  return !Biblioteca::Lista(Archivo, Biblioteca::Normal).isEmpty();
}

QString LibQTRM::StrZero(std::int32_t Valor, int Longitud) const {
  QString s = QString::number(Valor);
  if (s.size() < Longitud) s.prepend(QString(Longitud - s.size(), u'0'));
  return s;
}

QString LibQTRM::QuitaComas(const QString& Cantidad) const {
  QString s = AllTrim(Cantidad);
  s.remove(u',');
  s.remove(u'$');
  return s;
}

double LibQTRM::mvVal(const QString& Texto) const {
  QString t = QuitaComas(Texto);
  t.remove(u' ');
  t.remove(u'\t');
  t.remove(u'\n');
  qsizetype i = 0;
  if (t.size() >= 2 && t[0] == u'&') {
    QChar k = t[1].toUpper();
    int base = k == u'H' ? 16 : (k == u'O' ? 8 : 0);
    if (base == 0) return 0;
    double v = 0;
    for (i = 2; i < t.size() && EsDigito(t[i], base); ++i)
      v = v * base + QString(t[i]).toInt(nullptr, 16);
    return v;
  }
  QString n;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) n += t[i++];
  qsizetype digitos = 0;
  while (i < t.size() && EsDigito(t[i], 10)) { n += t[i++]; ++digitos; }
  if (i < t.size() && t[i] == u'.') {
    n += t[i++];
    while (i < t.size() && EsDigito(t[i], 10)) { n += t[i++]; ++digitos; }
  }
  if (digitos == 0) return 0;
  // an exponent counts only when digits follow it ("1e3", "1D3")
  if (i < t.size() && (t[i].toUpper() == u'E' || t[i].toUpper() == u'D')) {
    qsizetype j = i + 1;
    QString e = QStringLiteral("e");
    if (j < t.size() && (t[j] == u'-' || t[j] == u'+')) e += t[j++];
    if (j < t.size() && EsDigito(t[j], 10)) {
      while (j < t.size() && EsDigito(t[j], 10)) e += t[j++];
      n += e;
    }
  }
  bool ok = false;
  double v = n.toDouble(&ok);  // always with a point, whatever the locale
  return ok ? v : 0;
}

QString LibQTRM::FechaVacia() const {
  QString p = Regional::PatronFechaCorta();
  for (QChar& c : p)
    if (c == u'd' || c == u'm' || c == u'y') c = u' ';
  return p;
}

bool LibQTRM::Copia(const QString& Origen, const QString& Destino, bool blGraficar,
                    CuadroPorcentaje* pctPorc) const {
  const bool graficar = blGraficar && pctPorc != nullptr;
  int porcentaje = 0;
  if (graficar) BarraPorcentaje(*pctPorc, porcentaje);

  Biblioteca::Archivo origen, destino;
  std::int64_t largo = 0;
  // The source is opened first: a missing source must not leave an empty
  // destination behind, nor be created itself.
  try {
    origen.Abre(Origen, Biblioteca::Archivo::Modo::Lectura);
    largo = origen.Longitud();
    if (MismoArchivo(Origen, Destino))
      throw Falla(NumError::AccesoRuta,
                  QStringLiteral("El origen y el destino son el mismo archivo (") + Destino + u')');
    destino.Abre(Destino, Biblioteca::Archivo::Modo::Escritura);
  } catch (const Falla& e) {
    ErrorDeCopia(e);
    return false;
  }

  bool entera = true;
  try {
    auto pieza = std::make_unique<char[]>(kPieza);
    std::int64_t copiados = 0;
    while (copiados < largo) {
      UI().ProcesaEventos();
      std::int64_t n = std::min(kPieza, largo - copiados);
      origen.Lee(pieza.get(), n);
      destino.Escribe(pieza.get(), n);
      copiados += n;
      if (graficar) {
        porcentaje = PorcentajeRedondeado(copiados, largo);
        BarraPorcentaje(*pctPorc, porcentaje);
      }
    }
  } catch (const Falla& e) {
    ErrorDeCopia(e);
    entera = false;
  }
  for (auto* a : {&origen, &destino}) {
    try {
      a->Cierra();
    } catch (const Falla& e) {
      ErrorDeCopia(e);
      entera = false;  // a failed close may have lost written bytes
    }
  }
  if (!entera) return false;
  porcentaje = 100;
  if (graficar) BarraPorcentaje(*pctPorc, porcentaje);
  return true;
}

}  // namespace restaura
