#include "backup/Respaldo.h"

#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/Plantilla.h"
#include "lib/Regional.h"
#include "lib/libQTRM.h"

namespace restaura {

namespace {

constexpr int kNoCoinciden = 13;      // a value of the wrong kind
constexpr int kDesbordamiento = 6;    // a count beyond its range
constexpr int kMaxEntradas = 32767;   // the entry counter is 16-bit
// A catalog of 32767 entries of long names is far below this; a larger file
// is not a catalog and is not read into memory.
constexpr std::int64_t kMaxCatalogo = 64ll * 1024 * 1024;
// The longest whole number a four-decimal 64-bit fixed-point value holds.
constexpr std::int64_t kMaxLongitud = 922337203685477ll;

QString ConDiagonal(QString carpeta) {
  if (!carpeta.endsWith(u'/')) carpeta += u'/';
  return carpeta;
}

// Reads the company catalog's items the way the product writes them:
// comma or line end between items, leading spaces skipped, text items
// optionally in double quotes.
class LectorCatalogo {
 public:
  LectorCatalogo(const QString& texto, const QString& ruta) : t_(texto), ruta_(ruta) {}

  bool Fin() const { return i_ >= t_.size(); }

  // A text item. At the end of the text, an empty item.
  QString Texto(int entrada) {
    SaltaEspacios();
    QString r;
    if (i_ < t_.size() && t_[i_] == u'"') {
      qsizetype cierre = t_.indexOf(u'"', i_ + 1);
      if (cierre < 0) Malo(entrada, QStringLiteral("falta la comilla que cierra el nombre"));
      r = t_.mid(i_ + 1, cierre - i_ - 1);
      i_ = cierre + 1;
      SaltaEspacios();
      if (i_ < t_.size() && !EsSeparador(t_[i_]))
        Malo(entrada, QStringLiteral("hay texto después de la comilla que cierra el nombre"));
    } else {
      qsizetype j = i_;
      while (j < t_.size() && !EsSeparador(t_[j])) ++j;
      r = t_.mid(i_, j - i_);
      while (r.endsWith(u' ')) r.chop(1);
      i_ = j;
    }
    SaltaSeparador();
    return r;
  }

  // A length: a whole number of bytes, optionally written with zero decimals.
  std::int64_t Longitud(int entrada) {
    SaltaEspacios();
    qsizetype j = i_;
    while (j < t_.size() && !EsSeparador(t_[j])) ++j;
    QString n = t_.mid(i_, j - i_);
    while (n.endsWith(u' ')) n.chop(1);
    i_ = j;
    SaltaSeparador();
    if (n.isEmpty()) Malo(entrada, QStringLiteral("falta la longitud"));
    const QString cita = QStringLiteral(": «") + n + QStringLiteral("»");
    if (n.startsWith(u'-')) Malo(entrada, QStringLiteral("la longitud es negativa") + cita);
    qsizetype punto = n.indexOf(u'.');
    QString entero = punto < 0 ? n : n.left(punto);
    QString decimales = punto < 0 ? QString() : n.mid(punto + 1);
    auto digitos = [](const QString& s) {
      for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
      return true;
    };
    if (entero.isEmpty() || !digitos(entero) || !digitos(decimales))
      Malo(entrada, QStringLiteral("la longitud no es un número") + cita);
    if (decimales.size() > 4 || decimales.count(u'0') != decimales.size())
      Malo(entrada, QStringLiteral("la longitud no es un número entero de bytes") + cita);
    bool ok = false;
    qint64 v = entero.toLongLong(&ok);
    if (!ok || v > kMaxLongitud)
      Malo(entrada, QStringLiteral("la longitud es demasiado grande") + cita);
    return v;
  }

  [[noreturn]] void Malo(int entrada, const QString& que) const {
    throw Falla(kNoCoinciden, QStringLiteral("El catálogo ") + ruta_ +
                                  QStringLiteral(" está dañado: en la entrada ") +
                                  QString::number(entrada) + QStringLiteral(", ") + que);
  }

 private:
  static bool EsSeparador(QChar c) { return c == u',' || c == u'\r' || c == u'\n'; }
  void SaltaEspacios() {
    while (i_ < t_.size() && t_[i_] == u' ') ++i_;
  }
  // One comma, or one line end (CR LF, lone LF or lone CR).
  void SaltaSeparador() {
    if (i_ >= t_.size()) return;
    if (t_[i_] == u',') {
      ++i_;
    } else if (t_[i_] == u'\r') {
      ++i_;
      if (i_ < t_.size() && t_[i_] == u'\n') ++i_;
    } else if (t_[i_] == u'\n') {
      ++i_;
    }
  }

  const QString& t_;
  QString ruta_;
  qsizetype i_ = 0;
};

}  // namespace

QStringList BuscaRespaldos(const QString& carpeta) {
  try {
    return Biblioteca::Lista(ConDiagonal(carpeta) + QStringLiteral("???????G.CAT"));
  } catch (const Falla&) {
    return {};  // a folder that cannot be read holds no backup we can use
  }
}

QString CarpetaDeRespaldos(const QString& texto) { return ConDiagonal(libQTRM().AllTrim(texto)); }

QString RevisaCarpetaRespaldos(const QString& texto, QStringList& respaldos) {
  respaldos.clear();
  const QString escrita = libQTRM().AllTrim(texto);
  const QString carpeta = ConDiagonal(escrita);
  try {
    if (!Biblioteca::ExisteCarpeta(carpeta))
      return Rellena(QStringLiteral("La ruta indicada ('XXX') no existe"), {{QStringLiteral("XXX"), escrita}});
    respaldos = Biblioteca::Lista(carpeta + QStringLiteral("???????G.CAT"));
  } catch (const Falla& f) {
    // a folder that exists but cannot be read
    return TextoError(f, FormaNumero::ComoTexto);
  }
  if (respaldos.isEmpty())
    return Rellena(QStringLiteral("La ruta indicada ('XXX') no contiene respaldos"), {{QStringLiteral("XXX"), escrita}});
  return {};
}

std::optional<QDate> FechaRespaldo(const QString& nombreCatalogo) {
  if (nombreCatalogo.size() < 7) return std::nullopt;
  return Regional::LeeFecha(nombreCatalogo.mid(3, 2) + u'/' + nombreCatalogo.left(3) + u'/' +
                            nombreCatalogo.mid(5, 2));
}

QString TextoFechaRespaldo(const QString& nombreCatalogo) {
  auto f = FechaRespaldo(nombreCatalogo);
  if (!f) return QString();
  return QStringLiteral("Respaldo efectuado el ") + QString::number(f->day()) +
         QStringLiteral(" de ") + Regional::NombreMes(f->month()) + QStringLiteral(" del ") +
         QString::number(f->year());
}

std::vector<EntradaCatalogo> LeeCatalogo(const QString& ruta) {
  Biblioteca::Archivo a;
  a.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
  std::int64_t largo = a.Longitud();
  if (largo > kMaxCatalogo)
    throw Falla(kDesbordamiento, QStringLiteral("El catálogo ") + ruta +
                                     QStringLiteral(" es demasiado grande para ser un catálogo"));
  QByteArray bytes(static_cast<qsizetype>(largo), Qt::Uninitialized);
  a.Lee(bytes.data(), largo);
  a.Cierra();

  const QString texto = Regional::DeAnsi(bytes);
  LectorCatalogo lector(texto, ruta);
  std::vector<EntradaCatalogo> entradas;
  while (!lector.Fin()) {
    int numero = static_cast<int>(entradas.size()) + 1;
    if (numero > kMaxEntradas)
      throw Falla(kDesbordamiento, QStringLiteral("El catálogo ") + ruta +
                                       QStringLiteral(" tiene más de 32767 entradas"));
    EntradaCatalogo e;
    e.nombre = lector.Texto(numero);
    // Entries name files of one folder: a name that reaches into another
    // folder is not the product's and must not steer where files go.
    if (e.nombre.contains(u'/') || e.nombre.contains(u'\\') || e.nombre.contains(QChar(0)) ||
        e.nombre == u'.' || e.nombre == QStringLiteral(".."))
      lector.Malo(numero, QStringLiteral("«") + e.nombre + QStringLiteral("» no es un nombre de archivo"));
    if (lector.Fin()) {
      // only a blank last line may end without a length
      if (!e.nombre.isEmpty()) lector.Malo(numero, QStringLiteral("falta la longitud"));
      e.longitudLeida = false;
      entradas.push_back(e);
      break;
    }
    e.longitud = lector.Longitud(numero);
    entradas.push_back(e);
  }
  return entradas;
}

QString DescripcionVolumen(const QString& ruta) {
  Biblioteca::Archivo a;
  a.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
  if (a.Longitud() < 80)
    throw Falla(NumError::EntradaPasadaFin,
                QStringLiteral("El volumen ") + ruta + QStringLiteral(" no tiene encabezado"));
  char cabecera[80];
  a.Lee(cabecera, 80);
  a.Cierra();
  return Regional::DeAnsi(QByteArray(cabecera + 10, 70));
}

namespace {

// What there is of the description of a header cut short, padded to 70;
// blanks when the volume cannot be read at all.
QString DescripcionIncompleta(const QString& ruta) {
  QByteArray cabecera;
  try {
    Biblioteca::Archivo a;
    a.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
    const std::int64_t largo = std::min<std::int64_t>(a.Longitud(), 80);
    cabecera.resize(static_cast<qsizetype>(largo));
    a.Lee(cabecera.data(), largo);
    a.Cierra();
  } catch (const Falla&) {
    cabecera.clear();
  }
  return Regional::DeAnsi(cabecera.mid(10)).leftJustified(70, u' ', true);
}

}  // namespace

std::vector<EntradaEmpresa> LlenaEmpresas(const QString& carpeta, const QString& nombreCatalogo) {
  std::vector<EntradaEmpresa> lineas;
  if (nombreCatalogo.size() < 7) return lineas;
  const QString c = CarpetaDeRespaldos(carpeta);
  const QString codigo = nombreCatalogo.left(7);
  QStringList volumenes;
  try {
    // The date code is compared as a name, not used as a pattern: a catalog
    // name holding "*" or "?" must not bring in other backups' volumes.
    for (const QString& n : Biblioteca::Lista(c + QStringLiteral("???????E*.001"))) {
      if (!Biblioteca::MismoNombre(n.left(7), codigo)) continue;
      // Names that differ only in case are one volume the Windows way (a
      // set copied from two media): the company is listed, and restored, once.
      bool repetido = false;
      for (const QString& v : volumenes) repetido = repetido || Biblioteca::MismoNombre(v, n);
      if (!repetido) volumenes << n;
    }
  } catch (const Falla&) {
    return lineas;
  }
  for (const QString& v : volumenes) {
    QString descripcion;
    try {
      descripcion = DescripcionVolumen(c + v);
    } catch (const Falla&) {
      // A damaged first volume still names a company of the backup: left
      // out, the company would silently go unrestored while the restore
      // reports success. Listed, its restore fails and says so.
      descripcion = DescripcionIncompleta(c + v);
    }
    lineas.push_back({descripcion + QString(10, u' ') + v, v});
  }
  return lineas;
}

namespace {

// Opens the volume when it is in the folder. A folder that is not there at
// all is a drive without its medium.
bool AbreVolumen(const QString& carpeta, const QString& ruta, Biblioteca::Archivo& volumen,
                 std::int64_t& longitud) {
  if (!Biblioteca::ExisteCarpeta(carpeta))
    throw Falla(NumError::DiscoNoPreparado, QStringLiteral("El disco no está preparado"));
  if (!Biblioteca::ExisteArchivo(ruta)) return false;
  volumen.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
  longitud = volumen.Longitud();
  return true;
}

}  // namespace

bool PideDisco(std::int16_t& disco, const QString& carpeta, const QString& base,
               Biblioteca::Archivo& volumen, std::int64_t& longitud) {
  ++disco;
  const QString titulo = QStringLiteral("Atención: Error al pedir disco");
  for (;;) {
    try {
      const QString ruta =
          ConDiagonal(carpeta) + base + u'.' + libQTRM().StrZero(disco, 3);
      if (AbreVolumen(carpeta, ruta, volumen, longitud)) return true;
      Boton b = UI().Mensaje(QStringLiteral("Inserte en la unidad ") + carpeta +
                                 QStringLiteral(": el disco ") + QString::number(disco) +
                                 QStringLiteral(" del respaldo."),
                             QStringLiteral("Insertar disco"), Icono::Exclamacion,
                             Botones::AceptarCancelar, Boton::Aceptar);
      if (b == Boton::Cancelar) return false;
      if (AbreVolumen(carpeta, ruta, volumen, longitud)) return true;
      UI().Mensaje(QStringLiteral("El disco que insertó es incorrecto"), QStringLiteral("ERROR"),
                   Icono::Exclamacion, Botones::Aceptar, Boton::Aceptar);
    } catch (const Falla& e) {
      try {
        volumen.Cierra();
      } catch (const Falla&) {
      }
      // Both boxes offer Cancel: a drive left empty, or a volume that stays
      // unreadable, must not hold the user in an endless loop.
      const QString texto = e.Numero() == NumError::DiscoNoPreparado
                                ? QStringLiteral("No hay disco en esa unidad")
                                : TextoError(e, FormaNumero::ComoTexto);
      if (UI().Mensaje(texto, titulo, Icono::Error, Botones::AceptarCancelar, Boton::Aceptar) ==
          Boton::Cancelar)
        return false;
    }
  }
}

}  // namespace restaura
