#include "startup/ArchivoIni.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "lib/Biblioteca.h"
#include "lib/Errores.h"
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

bool Ascii(const QByteArray& b) {
  for (char c : b)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool Utf8Valido(const QByteArray& b) {
  QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString t = d.decode(b);
  return !d.hasError();
}

const QByteArray kMarcaUtf8("\xEF\xBB\xBF");

// ---- Putting a new content in place ----

mode_t MascaraActual() {
  const mode_t m = ::umask(0);
  ::umask(m);
  return m;
}

// Closes and removes the copy being written when the write does not reach
// its end.
struct CopiaNueva {
  QByteArray ruta;
  int fd = -1;
  ~CopiaNueva() {
    if (fd >= 0) ::close(fd);
    if (!ruta.isEmpty()) ::unlink(ruta.constData());
  }
};

// How a write ended: 0, or the errno of the step that failed and the file or
// folder it failed on; `texto` when the program has its own words for it.
struct Escritura {
  int err = 0;
  QByteArray donde;
  QString texto;
};

Escritura Fallo(int err, const QByteArray& donde) { return {err, donde, {}}; }

void SincronizaCarpeta(const QByteArray& carpeta) {
  // a folder that cannot be synced (some file systems refuse) leaves the
  // entry in place all the same
  const int dir = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool EscribeTodo(int fd, const QByteArray& datos, off_t desde = 0) {
  for (qsizetype hecho = 0; hecho < datos.size();) {
    const ssize_t n = ::pwrite(fd, datos.constData() + hecho, static_cast<size_t>(datos.size() - hecho), desde + hecho);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    hecho += n;
  }
  return true;
}

// Every extended attribute of `origen` onto the new copy: the access list
// that lets the product's user read its record (system.posix_acl_access)
// is one of them, and so are a security label and the user's own. An
// attribute that cannot be carried stops the write: the file would lose an
// access someone relies on.
Escritura CopiaAtributos(const QByteArray& origen, int fd, const QByteArray& copia) {
  ssize_t largo = ::listxattr(origen.constData(), nullptr, 0);
  if (largo < 0) return errno == ENOTSUP ? Escritura{} : Fallo(errno, origen);
  QByteArray nombres(largo, '\0');
  largo = ::listxattr(origen.constData(), nombres.data(), static_cast<size_t>(nombres.size()));
  if (largo < 0) return Fallo(errno, origen);
  nombres.truncate(largo);
  for (const QByteArray& nombre : nombres.split('\0')) {
    if (nombre.isEmpty()) continue;
    ssize_t n = ::getxattr(origen.constData(), nombre.constData(), nullptr, 0);
    if (n < 0) {
      if (errno == ENODATA) continue;   // gone meanwhile
      return Fallo(errno, origen);
    }
    QByteArray valor(n, '\0');
    n = ::getxattr(origen.constData(), nombre.constData(), valor.data(), static_cast<size_t>(valor.size()));
    if (n < 0) return Fallo(errno, origen);
    valor.truncate(n);
    if (::fsetxattr(fd, nombre.constData(), valor.constData(), static_cast<size_t>(valor.size()), 0) != 0) {
      Escritura r = Fallo(errno, copia);
      r.texto = QStringLiteral("No se pudo conservar el atributo '%1' del archivo: %2")
                    .arg(QString::fromUtf8(nombre), FallaDeErrno(r.err).Descripcion());
      return r;
    }
  }
  return {};
}

// The copy of the old content kept beside a file rewritten where it is.
QByteArray CopiaAnterior(const QByteArray& carpeta, const QByteArray& nombre) {
  return carpeta + "/." + nombre + ".anterior";
}

// A file with more than one name (hard links): a new file renamed over this
// name would split it from its other names. It is rewritten where it is,
// keeping its inode with everything that hangs on it (owner, mode, access
// list, attributes, other names): its old content first goes into a copy
// beside it, synced, which is removed only once the new content is synced.
// Should the machine stop half-way, that copy tells what the file held.
Escritura ReescribeEnSuLugar(const QByteArray& destino, const QByteArray& carpeta, const QByteArray& nombre,
                             const QByteArray& datos) {
  const QByteArray rutaCopia = CopiaAnterior(carpeta, nombre);
  const int fd = ::open(destino.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Fallo(errno, destino);
  struct Cierra {
    int fd;
    ~Cierra() { ::close(fd); }
  } cierra{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fallo(errno, destino);
  QByteArray anterior(st.st_size, '\0');
  for (qsizetype hecho = 0; hecho < anterior.size();) {
    const ssize_t n = ::pread(fd, anterior.data() + hecho, static_cast<size_t>(anterior.size() - hecho), hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fallo(n < 0 ? errno : EIO, destino);
    hecho += n;
  }

  {
    CopiaNueva copia;
    copia.fd = ::open(rutaCopia.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (copia.fd < 0) return Fallo(errno, rutaCopia);
    copia.ruta = rutaCopia;
    if (!EscribeTodo(copia.fd, anterior) || ::fsync(copia.fd) != 0) return Fallo(errno, rutaCopia);
    const int cfd = copia.fd;
    copia.fd = -1;
    if (::close(cfd) != 0) return Fallo(errno, rutaCopia);
    copia.ruta.clear();   // from here on it stays until the new content is safe
  }
  SincronizaCarpeta(carpeta);

  if (EscribeTodo(fd, datos) && ::ftruncate(fd, datos.size()) == 0 && ::fsync(fd) == 0) {
    ::unlink(rutaCopia.constData());
    SincronizaCarpeta(carpeta);
    return {};
  }
  Escritura r = Fallo(errno, destino);
  // The old content put back; when even that fails the copy stays, named.
  if (EscribeTodo(fd, anterior) && ::ftruncate(fd, anterior.size()) == 0 && ::fsync(fd) == 0) {
    ::unlink(rutaCopia.constData());
  } else {
    r.texto = QStringLiteral("%1; su contenido anterior quedó en '%2'")
                  .arg(FallaDeErrno(r.err, QFile::decodeName(destino)).Descripcion(), QFile::decodeName(rutaCopia));
  }
  return r;
}

// Writes `datos` beside `ruta` and renames it over it: whoever reads the file
// finds the old content or the new one, whole, even after a power cut. The
// file's owner, group, mode and extended attributes (its access list among
// them) are kept; a link is followed; a file with further names is
// rewritten where it is instead (ReescribeEnSuLugar).
Escritura Reemplaza(const QByteArray& ruta, const QByteArray& datos) {
  QByteArray destino = ruta;
  struct stat original {};
  bool existe = false;
  struct stat enlace {};
  if (::lstat(ruta.constData(), &enlace) == 0) {
    if (S_ISLNK(enlace.st_mode)) {
      char real[PATH_MAX];
      if (!::realpath(ruta.constData(), real)) return Fallo(errno, ruta);
      destino = real;
    }
    if (::stat(destino.constData(), &original) != 0) return Fallo(errno, destino);
    if (!S_ISREG(original.st_mode)) return Fallo(S_ISDIR(original.st_mode) ? EISDIR : EACCES, destino);
    existe = true;
  } else if (errno != ENOENT) {
    return Fallo(errno, ruta);
  }

  const qsizetype barra = destino.lastIndexOf('/');
  const QByteArray carpeta = barra < 0 ? QByteArray(".") : (barra == 0 ? QByteArray("/") : destino.left(barra));
  const QByteArray nombre = barra < 0 ? destino : destino.mid(barra + 1);

  if (existe && original.st_nlink > 1) return ReescribeEnSuLugar(destino, carpeta, nombre, datos);

  CopiaNueva copia;
  QByteArray plantilla = carpeta + "/." + nombre + ".XXXXXX";
  copia.fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
  if (copia.fd < 0) return Fallo(errno, carpeta);   // the new copy could not even be created there
  copia.ruta = plantilla;

  if (existe) {
    struct stat nueva {};
    if (::fstat(copia.fd, &nueva) != 0) return Fallo(errno, destino);
    // the product's own user must still be able to read its file after a
    // run as root: a file that cannot keep its owner is not replaced
    if ((nueva.st_uid != original.st_uid || nueva.st_gid != original.st_gid) &&
        ::fchown(copia.fd, original.st_uid, original.st_gid) != 0)
      return Fallo(errno, destino);
  }
  const mode_t modo = existe ? (original.st_mode & 07777) : (0666 & ~MascaraActual());
  if (::fchmod(copia.fd, modo) != 0) return Fallo(errno, destino);
  // after the mode: an access list sets the group's bits (its mask) itself
  if (existe) {
    if (Escritura r = CopiaAtributos(destino, copia.fd, copia.ruta); r.err != 0) return r;
    // A folder's default access list gives the new copy one the file did
    // not have: it goes, and the mode is the file's again.
    if (::getxattr(destino.constData(), "system.posix_acl_access", nullptr, 0) < 0 && errno == ENODATA &&
        ::fgetxattr(copia.fd, "system.posix_acl_access", nullptr, 0) >= 0) {
      if (::fremovexattr(copia.fd, "system.posix_acl_access") != 0 || ::fchmod(copia.fd, modo) != 0)
        return Fallo(errno, destino);
    }
  }

  if (!EscribeTodo(copia.fd, datos)) return Fallo(errno, destino);
  if (::fsync(copia.fd) != 0) return Fallo(errno, destino);
  const int fd = copia.fd;
  copia.fd = -1;
  if (::close(fd) != 0) return Fallo(errno, destino);
  if (::rename(copia.ruta.constData(), destino.constData()) != 0) return Fallo(errno, destino);
  copia.ruta.clear();
  // the rename itself must survive a power cut
  SincronizaCarpeta(carpeta);
  return {};
}

}  // namespace

ArchivoIni::ArchivoIni(const QString& ruta, Codificacion porOmision)
    : ruta_(ruta), codificacion_(porOmision) {
  QByteArray bytes;
  try {
    Biblioteca::Archivo f;
    f.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
    ruta_ = f.Ruta();   // the file as it is spelled on disk
    bytes.resize(f.Longitud());
    f.Lee(bytes.data(), bytes.size());
    f.Cierra();
  } catch (const Falla& e) {
    bytes.clear();
    ruta_ = Biblioteca::Resuelve(ruta);
    // a file that is not there is simply empty; any other failure leaves the
    // file alone
    if (e.Numero() != NumError::ArchivoNoEncontrado && e.Numero() != NumError::RutaNoEncontrada) {
      legible_ = false;
      motivoLectura_ = QStringLiteral("No se puede leer el archivo: ") + e.Descripcion();
    }
  }

  // An earlier rewrite in place that did not end left the file's former
  // content beside it: the file is read, but not written until someone has
  // looked.
  {
    const QFileInfo real(QFileInfo(ruta_).canonicalFilePath().isEmpty() ? ruta_ : QFileInfo(ruta_).canonicalFilePath());
    const QByteArray copia = CopiaAnterior(QFile::encodeName(real.absolutePath()), QFile::encodeName(real.fileName()));
    struct stat st {};
    if (::lstat(copia.constData(), &st) == 0)
      motivoEscritura_ = QStringLiteral("Una escritura anterior de este archivo no terminó: su contenido anterior "
                                        "quedó en '%1'. Compárelo con el archivo y borre esa copia.")
                             .arg(QFile::decodeName(copia));
  }
  if (bytes.startsWith(kMarcaUtf8)) {
    marca_ = kMarcaUtf8;
    bytes.remove(0, kMarcaUtf8.size());
  }
  int lineasUtf8 = 0, lineasAnsi = 0, conCrLf = 0, conLf = 0;
  for (qsizetype inicio = 0; inicio < bytes.size();) {
    qsizetype fin = bytes.indexOf('\n', inicio);
    Linea l;
    if (fin < 0) {
      l.bytes = bytes.mid(inicio);
      inicio = bytes.size();
    } else {
      l.bytes = bytes.mid(inicio, fin - inicio);
      l.fin = "\n";
      inicio = fin + 1;
    }
    if (l.bytes.endsWith('\r')) {
      l.bytes.chop(1);
      l.fin.prepend('\r');
    }
    if (l.fin == "\r\n") ++conCrLf;
    else if (l.fin == "\n") ++conLf;
    if (!Ascii(l.bytes)) ++(Utf8Valido(l.bytes) ? lineasUtf8 : lineasAnsi);
    l.texto = Regional::DeAnsi(l.bytes);
    lineas_.append(l);
  }
  if (!marca_.isEmpty() || (lineasUtf8 > 0 && lineasAnsi == 0)) codificacion_ = Codificacion::Utf8;
  else if (lineasAnsi > 0 && lineasUtf8 == 0) codificacion_ = Codificacion::Ansi;
  finNuevas_ = conCrLf > conLf ? QByteArray("\r\n") : QByteArray("\n");
}

QString ArchivoIni::Lee(const QString& seccion, const QString& clave) const {
  // the keys before any section line belong to the section without a name
  bool dentro = seccion.trimmed().isEmpty();
  for (const Linea& linea : lineas_) {
    const QString r = linea.texto.trimmed();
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

QByteArray ArchivoIni::Codifica(const QString& texto) const {
  return codificacion_ == Codificacion::Ansi ? Regional::AAnsi(texto) : texto.toUtf8();
}

// Sets line i (or inserts a new one there) after checking that it reads back
// as written: a text the file's code page cannot hold, or whose bytes would
// read as UTF-8, is refused rather than stored mangled.
bool ArchivoIni::PonLinea(qsizetype i, const QString& texto, bool nueva, QString* motivo) {
  const QByteArray bytes = Codifica(texto);
  if (Regional::DeAnsi(bytes) != texto) {
    if (motivo)
      *motivo = QStringLiteral("El valor no se puede escribir en la codificación del archivo (") +
                (codificacion_ == Codificacion::Ansi ? QStringLiteral("Windows-1252") : QStringLiteral("UTF-8")) +
                u')';
    return false;
  }
  if (nueva) {
    lineas_.insert(i, Linea{texto, bytes, finNuevas_});
  } else {
    lineas_[i].texto = texto;
    lineas_[i].bytes = bytes;
  }
  return true;
}

bool ArchivoIni::Pon(const QString& seccion, const QString& clave, const QString& valor, QString* motivo) {
  const QString sec = seccion.trimmed();
  const QString cla = clave.trimmed();
  // a key or section that the file's syntax cannot hold would be read back
  // as something else, or inject further lines
  if (sec.isEmpty() || cla.isEmpty() || cla.contains(u'=') || cla.startsWith(u'[') || EsComentario(cla) ||
      RompeLinea(cla) || sec.contains(u']') || RompeLinea(sec) || RompeLinea(valor)) {
    if (motivo) *motivo = QStringLiteral("La clave o el valor no caben en un archivo INI");
    return false;
  }

  qsizetype inicioSeccion = -1;   // line of the section's header
  qsizetype ultimaDeSeccion = -1; // last non-blank line of the section
  bool dentro = false;
  for (qsizetype i = 0; i < lineas_.size(); ++i) {
    const QString& linea = lineas_[i].texto;
    const QString r = linea.trimmed();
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
    // keep the key as the file spells it, with its indentation and the
    // blanks after "="
    qsizetype inicioValor = linea.indexOf(u'=') + 1;
    while (inicioValor < linea.size() && (linea[inicioValor] == u' ' || linea[inicioValor] == u'\t'))
      ++inicioValor;
    return PonLinea(i, linea.left(inicioValor) + valor, false, motivo);
  }
  const QString nuevaClave = cla + u'=' + valor;
  if (inicioSeccion >= 0) return PonLinea(ultimaDeSeccion + 1, nuevaClave, true, motivo);

  const QString cabecera = u'[' + sec + u']';
  const qsizetype n = lineas_.size();
  if (!PonLinea(n, nuevaClave, true, motivo)) return false;
  if (!PonLinea(n, cabecera, true, motivo)) {
    lineas_.removeAt(n);
    return false;
  }
  if (n > 0 && !lineas_[n - 1].texto.trimmed().isEmpty()) PonLinea(n, QString(), true, nullptr);
  return true;
}

bool ArchivoIni::Guarda(QString* motivo) const {
  if (!legible_) {
    if (motivo) *motivo = motivoLectura_ + QStringLiteral(". No se escribe sobre él.");
    return false;
  }
  QByteArray datos = marca_;
  for (qsizetype i = 0; i < lineas_.size(); ++i) {
    const Linea& l = lineas_[i];
    QByteArray fin = l.fin;
    // a last line without its end that is no longer the last one gains one
    if (i + 1 < lineas_.size() && !fin.endsWith('\n')) fin = fin == "\r" ? QByteArray("\r\n") : finNuevas_;
    datos += l.bytes + fin;
  }
  if (!motivoEscritura_.isEmpty()) {
    if (motivo) *motivo = motivoEscritura_;
    return false;
  }
  const Escritura r = Reemplaza(QFile::encodeName(ruta_), datos);
  if (r.err != 0) {
    if (motivo) *motivo = r.texto.isEmpty() ? FallaDeErrno(r.err, QFile::decodeName(r.donde)).Descripcion() : r.texto;
    return false;
  }
  return true;
}

bool ArchivoIni::Escribe(const QString& ruta, const QString& seccion, const QString& clave, const QString& valor,
                         Codificacion porOmision, QString* motivo) {
  ArchivoIni ini(ruta, porOmision);
  // an unreadable file is refused by Guarda before any change is checked
  if (!ini.Legible()) return ini.Guarda(motivo);
  return ini.Pon(seccion, clave, valor, motivo) && ini.Guarda(motivo);
}

}  // namespace restaura
