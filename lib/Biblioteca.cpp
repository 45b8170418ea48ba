/*
 * Gives the program Windows-style file access on a POSIX file system. Operations on paths run the
 * path through Resuelve, which matches components without regard to case (ASCII and Latin-1 only)
 * except below the directory set by FijaCarpetaDeDatos. Nativo then picks the UTF-8 or ANSI byte
 * spelling found on disk. Errors become Falla through FallaDeErrno. With
 * RESTAURA_COSTURAS_DE_PRUEBA defined, programmed errno faults, a fixed free-space figure and a
 * sync hook let tests steer these calls; otherwise the hooks reduce to constants.
 */
#include "lib/Biblioteca.h"

#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "lib/Costuras.h"
#include "lib/Regional.h"

namespace restaura::Biblioteca {

namespace {

// ---- Fault seam ----

#ifdef RESTAURA_COSTURAS_DE_PRUEBA

struct FallaProgramada {
  Operacion op;
  // Counts the matching calls still to come; the call that brings it to zero gets err.
  int restantes;
  int err;
};

// Lets ErrorProgramado skip the mutex while no fault is programmed; it is set and cleared only
// under gMutexFallas, in step with gFallas.
std::atomic<bool> gHayFallas{false};
std::mutex gMutexFallas;
std::vector<FallaProgramada> gFallas;
std::atomic<std::int64_t> gEspacioFijo{-1};
std::atomic<void (*)(const QString&)> gAlSincronizar{nullptr};

// The errno a programmed fault gives this call of `op`, or 0.
int ErrorProgramado(Operacion op) {
  if (!gHayFallas.load(std::memory_order_relaxed)) return 0;
  std::lock_guard<std::mutex> l(gMutexFallas);
  int err = 0;
  for (auto it = gFallas.begin(); it != gFallas.end();) {
    // Every matching entry counts down on each call, not just the first; if two expire together,
    // the one programmed first supplies the errno and both go. Example: a Leer fault with n = 2
    // lets the first read pass (2 to 1) and fails the second (1 to 0).
    if (it->op == op && --it->restantes == 0) {
      if (err == 0) err = it->err;
      it = gFallas.erase(it);
    } else {
      ++it;
    }
  }
  if (gFallas.empty()) gHayFallas.store(false, std::memory_order_relaxed);
  return err;
}

// The answer of EspacioLibre a test set, or -1.
std::int64_t EspacioFijo() { return gEspacioFijo.load(); }

// Called with the resolved path before the fault check, so a test hook sees even a sync that is
// then made to fail.
void AvisaSincronizacion(const QString& ruta) {
  if (auto aviso = gAlSincronizar.load()) aviso(ruta);
}

#else

constexpr int ErrorProgramado(Operacion) { return 0; }
constexpr std::int64_t EspacioFijo() { return -1; }
void AvisaSincronizacion(const QString&) {}

#endif  // RESTAURA_COSTURAS_DE_PRUEBA

// ---- Names ----

bool UtfValido(const QByteArray& b) {
  // Stateless makes an incomplete sequence at the end count as an error instead of being held for
  // more input.
  QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString t = d.decode(b);  // decoding happens on conversion
  return !d.hasError();
}

bool ExisteNativo(const QByteArray& ruta) {
  struct stat st;
  return ::lstat(ruta.constData(), &st) == 0;
}

// Names on disk are UTF-8. A name copied from a Windows medium may still be
// in its ANSI code page: it is read as such, and written back the same way
// when only that spelling exists on disk.
QByteArray Nativo(const QString& ruta) {
  QByteArray utf = ruta.toUtf8();
  bool ascii = true;
  for (QChar c : ruta)
    if (c.unicode() >= 0x80) { ascii = false; break; }
  // The UTF-8 form is used whenever the name is pure ASCII or that exact spelling exists; only
  // otherwise is each component tried in its ANSI form.
  if (ascii || ExisteNativo(utf)) return utf;
  QByteArray r;
  const QStringList partes = ruta.split(u'/');
  for (qsizetype k = 0; k < partes.size(); ++k) {
    if (k > 0) r += '/';
    QByteArray u = partes[k].toUtf8();
    QByteArray a = Regional::AAnsi(partes[k]);
    // ANSI bytes are taken only when they differ from UTF-8, decode back to the same text, are not
    // valid UTF-8, and the prefix so far holds that ANSI name but not the UTF-8 one; r may mix
    // both encodings across components.
    if (a != u && Regional::DeAnsi(a) == partes[k] && !UtfValido(a) && !ExisteNativo(r + u) &&
        ExisteNativo(r + a))
      r += a;
    else
      r += u;
  }
  return r;
}

QString DeNativo(const char* nombre) {
  QByteArray b(nombre);
  // Pure ASCII is valid UTF-8, so it always takes the UTF-8 branch.
  return UtfValido(b) ? QString::fromUtf8(b) : Regional::DeAnsi(b);
}

// Windows folds ASCII and Latin-1 letters only.
QChar Pliega(QChar c) {
  // Only characters below U+0100 whose lowercase also stays below U+0100 change; U+0178 is left as
  // is and so never equals U+00FF.
  if (c.unicode() < 0x100) {
    QChar m = c.toLower();
    if (m.unicode() < 0x100) return m;
  }
  return c;
}

QString Plegado(const QString& s) {
  // One character in, one out, so the length is kept; MismoNombre relies on that.
  QString r(s.size(), Qt::Uninitialized);
  for (qsizetype i = 0; i < s.size(); ++i) r[i] = Pliega(s[i]);
  return r;
}

bool CoincideDesde(const QString& n, qsizetype i, const QString& p, qsizetype j) {
  // Iterative match with one backtrack point for the last "*".
  qsizetype estrellaP = -1, estrellaN = 0;
  while (i < n.size()) {
    if (j < p.size() && (p[j] == u'?' || p[j] == n[i])) {
      ++i;
      ++j;
    } else if (j < p.size() && p[j] == u'*') {
      estrellaP = j++;
      estrellaN = i;
    } else if (estrellaP >= 0) {
      // Example: n = "ab.txt", p = "*.txt": the star is recorded at i = 0, 'a' and 'b' each fail
      // against '.', so the star absorbs them one at a time until ".txt" matches to the end.
      j = estrellaP + 1;
      i = ++estrellaN;
    } else {
      return false;
    }
  }
  while (j < p.size() && p[j] == u'*') ++j;
  // Trailing stars match an empty rest, so "abc" matches "abc*".
  return j == p.size();
}

// Both flags stay false when types were not asked for or the entry could not be stat'ed.
struct Entrada {
  QString nombre;
  bool esCarpeta;
  bool esArchivo;
};

// Reads a folder's entries; false with errno set when it cannot be opened.
bool LeeCarpeta(const QString& carpeta, std::vector<Entrada>& entradas, bool conTipo) {
  // Only Nativo is applied here, so the folder must already be resolved.
  QByteArray c = Nativo(carpeta.isEmpty() ? QStringLiteral(".") : carpeta);
  DIR* d = ::opendir(c.constData());
  if (!d) return false;
  int fd = ::dirfd(d);
  // readdir returns null both at the end and on error, so errno is cleared before each call and
  // read afterwards to tell them apart.
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    Entrada en{DeNativo(e->d_name), false, false};
    if (conTipo) {
      struct stat st;
      // symbolic links count as what they point to
      if (::fstatat(fd, e->d_name, &st, 0) == 0) {
        en.esCarpeta = S_ISDIR(st.st_mode);
        en.esArchivo = S_ISREG(st.st_mode);
      }
    }
    entradas.push_back(std::move(en));
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  if (err != 0) {
    errno = err;
    return false;
  }
  return true;
}

bool Existe(const QString& ruta) {
  struct stat st;
  return ::lstat(Nativo(ruta).constData(), &st) == 0;
}

QString Carpeta(const QString& ruta) {
  qsizetype k = ruta.lastIndexOf(u'/');
  if (k < 0) return QString();
  if (k == 0) return QStringLiteral("/");
  return ruta.left(k);
}

// ---- The data directory ----

struct CarpetaDeDatos {
  QString dada;     // as the settings give it, ending in "/"
  QString resuelta; // the same, resolved once, ending in "/"
};
// Guards gDatos; it is never held across a call to Resuelve.
std::mutex gMutexDatos;
CarpetaDeDatos gDatos;

// A path below the data directory, with the directory's own part resolved
// and the rest exactly as given; empty when the path lies elsewhere.
QString BajoDatos(const QString& ruta) {
  std::lock_guard<std::mutex> l(gMutexDatos);
  if (gDatos.dada.isEmpty()) return {};
  for (const QString* raiz : {&gDatos.dada, &gDatos.resuelta}) {
    // The prefix test is exact, case included. Example: with dada "/srv/Datos/" and resuelta
    // "/srv/datos/", "/srv/Datos/Emp/x" gives "/srv/datos/Emp/x" with "Emp/x" untouched.
    if (ruta.startsWith(*raiz)) return gDatos.resuelta + ruta.mid(raiz->size());
    if (ruta.size() + 1 == raiz->size() && raiz->startsWith(ruta)) return gDatos.resuelta.chopped(1);
  }
  return {};
}

QString ConBarra(QString ruta) {
  if (!ruta.isEmpty() && !ruta.endsWith(u'/')) ruta += u'/';
  return ruta;
}

}  // namespace

// ---- Names ----

bool MismoNombre(const QString& a, const QString& b) {
  return a.size() == b.size() && Plegado(a) == Plegado(b);
}

bool Coincide(const QString& nombre, const QString& patron) {
  // "*.*" also accepts names without any dot, which the general match would reject.
  if (patron == QStringLiteral("*.*")) return true;
  QString n = Plegado(nombre), p = Plegado(patron);
  if (CoincideDesde(n, 0, p, 0)) return true;
  // "name.*" also matches "name" without an extension, as on Windows
  if (p.endsWith(QStringLiteral(".*")) && CoincideDesde(n, 0, p.left(p.size() - 2), 0)) return true;
  return false;
}

void FijaCarpetaDeDatos(const QString& ruta) {
  CarpetaDeDatos d;
  if (!ruta.isEmpty()) {
    d.dada = ConBarra(ruta);
    {
      std::lock_guard<std::mutex> l(gMutexDatos);
      // Cleared first so that Resuelve below walks the new directory's own components instead of
      // being cut short by BajoDatos; the lock is released because Resuelve takes it again. Until
      // the final store, other threads see no data directory.
      gDatos = {};
    }
    d.resuelta = ConBarra(Resuelve(d.dada));
  }
  std::lock_guard<std::mutex> l(gMutexDatos);
  // An empty ruta stores an empty directory, which turns the exemption off.
  gDatos = d;
}

QString Resuelve(const QString& ruta) {
  if (ruta.isEmpty()) return ruta;
  if (const QString exacta = BajoDatos(ruta); !exacta.isEmpty()) return exacta;
  // Example: "/home/Copia/LEEME.txt" with only "/home/copia/leeme.txt" on disk: "" gives "/",
  // "home" exists as spelled, and "Copia" and "LEEME.txt" are found by listing and become "copia"
  // and "leeme.txt".
  const QStringList partes = ruta.split(u'/');
  QString hecho;       // the path resolved so far
  bool perdido = false;  // once a component exists in no case, the rest is kept as given
  for (qsizetype k = 0; k < partes.size(); ++k) {
    const QString& parte = partes[k];
    QString siguiente;
    if (k == 0 && parte.isEmpty()) {
      hecho = QStringLiteral("/");
      continue;
    }
    QString base = hecho;
    if (!base.isEmpty() && !base.endsWith(u'/')) base += u'/';
    // Empty parts, "." and ".." are copied as given, with no lookup or collapsing; after the first
    // lost part, so is everything else.
    if (parte.isEmpty() || parte == u'.' || parte == QStringLiteral("..") || perdido) {
      hecho = base + parte;
      continue;
    }
    if (Existe(base + parte)) {
      hecho = base + parte;
      continue;
    }
    std::vector<Entrada> entradas;
    QString encontrado;
    // A folder that cannot be read is treated like one with no match.
    if (LeeCarpeta(hecho, entradas, false)) {
      // deterministic when several entries differ only in case
      std::vector<QString> candidatos;
      for (const auto& e : entradas)
        if (MismoNombre(e.nombre, parte)) candidatos.push_back(e.nombre);
      // The smallest in QString order, so "ABC" is chosen over "abc".
      if (!candidatos.empty()) encontrado = *std::min_element(candidatos.begin(), candidatos.end());
    }
    if (encontrado.isEmpty()) {
      perdido = true;
      encontrado = parte;
    }
    hecho = base + encontrado;
  }
  return hecho;
}

QStringList Lista(const QString& patron, int atributos) {
  if (int err = ErrorProgramado(Operacion::Listar)) throw FallaDeErrno(err, patron);
  qsizetype k = patron.lastIndexOf(u'/');
  QString carpeta = k < 0 ? QString() : (k == 0 ? QStringLiteral("/") : patron.left(k));
  QString ultimo = k < 0 ? patron : patron.mid(k + 1);
  if (ultimo.isEmpty()) ultimo = QStringLiteral("*.*");
  QString resuelta = carpeta.isEmpty() ? QString() : Resuelve(carpeta);

  std::vector<Entrada> entradas;
  if (!LeeCarpeta(resuelta, entradas, true)) {
    int err = errno;
    // A missing folder, or a path part that is not a folder, gives an empty listing; any other
    // error throws with the folder as written.
    if (err == ENOENT || err == ENOTDIR) return {};
    throw FallaDeErrno(err, carpeta.isEmpty() ? QStringLiteral(".") : carpeta);
  }
  std::vector<QString> nombres;
  for (const auto& e : entradas) {
    // Regular files pass regardless of atributos; anything neither folder nor regular file,
    // including entries whose stat failed, is dropped.
    if (e.esCarpeta) {
      if (!(atributos & Directorio)) continue;
    } else if (!e.esArchivo) {
      continue;  // devices, sockets, broken links
    }
    if (e.nombre.startsWith(u'.') && !(atributos & Oculto)) continue;
    if (Coincide(e.nombre, ultimo)) nombres.push_back(e.nombre);
  }
  // Names equal when folded are ordered exactly, so the result does not depend on readdir's order.
  std::sort(nombres.begin(), nombres.end(), [](const QString& a, const QString& b) {
    int c = Plegado(a).compare(Plegado(b));
    return c != 0 ? c < 0 : a < b;
  });
  return QStringList(nombres.begin(), nombres.end());
}

bool ExisteArchivo(const QString& ruta) {
  struct stat st;
  // stat follows links, so a link to a file counts; any failure gives false rather than throwing.
  return ::stat(Nativo(Resuelve(ruta)).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ExisteCarpeta(const QString& ruta) {
  struct stat st;
  return ::stat(Nativo(Resuelve(ruta)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void CreaCarpeta(const QString& ruta) {
  QString r = Resuelve(ruta);
  while (r.size() > 1 && r.endsWith(u'/')) r.chop(1);
  if (int err = ErrorProgramado(Operacion::CrearCarpeta)) throw FallaDeErrno(err, ruta);
  if (::mkdir(Nativo(r).constData(), 0770) != 0) {
    int err = errno;
    if (err == ENOENT) err = ENOTDIR;  // the parent is missing: a path error
    throw FallaDeErrno(err, ruta);
  }
}

void Borra(const QString& ruta) {
  QString r = Resuelve(ruta);
  if (int err = ErrorProgramado(Operacion::Borrar)) throw FallaDeErrno(err, ruta);
  if (::unlink(Nativo(r).constData()) != 0) throw FallaDeErrno(errno, ruta);
}

void IgualaDueno(const QString& ruta, const QString& referencia) {
  struct stat ref, st;
  if (::stat(Nativo(Resuelve(referencia)).constData(), &ref) != 0) throw FallaDeErrno(errno, referencia);
  // Through the descriptor of the entry itself: a symbolic link planted in
  // its place must not hand another file to the server's user.
  int fd = ::open(Nativo(Resuelve(ruta)).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  // O_NONBLOCK keeps the open from hanging on a FIFO or device before its type is checked; ELOOP,
  // which O_NOFOLLOW gives for a link, is reported as EACCES.
  if (fd < 0) {
    int err = errno;
    if (err == ELOOP) err = EACCES;
    throw FallaDeErrno(err, ruta);
  }
  // The first failing step stops the rest. The ownership call is skipped when owner and group
  // already match, so a process that cannot chown can still set the mode; the descriptor is closed
  // in every case.
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    err = EACCES;
  } else if ((st.st_uid != ref.st_uid || st.st_gid != ref.st_gid) &&
             ::fchown(fd, ref.st_uid, ref.st_gid) != 0) {
    err = errno;
  } else if (::fchmod(fd, S_ISDIR(st.st_mode) ? 0770 : 0660) != 0) {
    err = errno;
  }
  ::close(fd);
  if (err != 0) throw FallaDeErrno(err, ruta);
}

void Sincroniza(const QString& ruta) {
  const QString r = Resuelve(ruta);
  AvisaSincronizacion(r);
  if (int err = ErrorProgramado(Operacion::Sincronizar)) throw FallaDeErrno(err, ruta);
  // Read-only works for folders too; O_NOFOLLOW makes a symbolic link fail rather than syncing its
  // target.
  int fd = ::open(Nativo(r).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) throw FallaDeErrno(errno, ruta);
  int err = 0;
  if (::fsync(fd) != 0) err = errno;
  ::close(fd);
  if (err != 0) throw FallaDeErrno(err, ruta);
}

std::int64_t EspacioLibre(const QString& ruta) {
  const std::int64_t fijo = EspacioFijo();
  if (fijo >= 0) return fijo;
  struct statvfs v;
  if (::statvfs(Nativo(Resuelve(ruta)).constData(), &v) != 0) throw FallaDeErrno(errno, ruta);
  // Blocks free to unprivileged users times the fragment size: 1000 blocks of 4096 bytes give
  // 4096000.
  return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
}

void Mueve(const QString& origen, const QString& destino) {
  if (int err = ErrorProgramado(Operacion::Mover)) throw FallaDeErrno(err, origen);
  const QByteArray o = Nativo(Resuelve(origen)), d = Nativo(Resuelve(destino));
  // RENAME_NOREPLACE makes the kernel fail with EEXIST rather than replace; another file system
  // gives EXDEV, thrown with origen.
  if (::renameat2(AT_FDCWD, o.constData(), AT_FDCWD, d.constData(), RENAME_NOREPLACE) == 0) return;
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // A file system without the no-replace flag: look first.
    struct stat st;
    // EINVAL or ENOSYS means the flag is unsupported: any existing destination, even a dangling
    // link, is reported as EEXIST, else plain rename is tried.
    if (::lstat(d.constData(), &st) == 0) {
      err = EEXIST;
    } else if (::rename(o.constData(), d.constData()) == 0) {
      return;
    } else {
      err = errno;
    }
  }
  throw FallaDeErrno(err, err == EEXIST ? destino : origen);
}

std::vector<EntradaCarpeta> Entradas(const QString& carpeta) {
  if (int err = ErrorProgramado(Operacion::Listar)) throw FallaDeErrno(err, carpeta);
  std::vector<EntradaCarpeta> r;
  QString c = Resuelve(carpeta);
  while (c.size() > 1 && c.endsWith(u'/')) c.chop(1);
  // Unlike Lista, only ENOENT gives an empty result; a path through a non-folder throws.
  DIR* d = ::opendir(Nativo(c).constData());
  if (!d) {
    const int err = errno;
    if (err == ENOENT) return r;
    throw FallaDeErrno(err, carpeta);
  }
  const int fd = ::dirfd(d);
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    EntradaCarpeta en;
    en.nombre = DeNativo(e->d_name);
    struct stat st;
    // Links are not followed; an entry whose stat fails keeps tipo Otro and a zero inode and link
    // count.
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      en.inodo = st.st_ino;
      en.enlaces = st.st_nlink;
      if (S_ISREG(st.st_mode)) en.tipo = EntradaCarpeta::Tipo::Archivo;
      else if (S_ISDIR(st.st_mode)) en.tipo = EntradaCarpeta::Tipo::Carpeta;
      else if (S_ISLNK(st.st_mode)) en.tipo = EntradaCarpeta::Tipo::Enlace;
    }
    r.push_back(std::move(en));
    errno = 0;
  }
  const int err = errno;
  ::closedir(d);
  if (err != 0) throw FallaDeErrno(err, carpeta);
  // Exact, case-sensitive order, unlike Lista.
  std::sort(r.begin(), r.end(), [](const EntradaCarpeta& a, const EntradaCarpeta& b) { return a.nombre < b.nombre; });
  return r;
}

std::uint64_t Inodo(const QString& ruta) {
  struct stat st;
  // Any lstat failure, not only a missing entry, gives 0.
  if (::lstat(Nativo(Resuelve(ruta)).constData(), &st) != 0) return 0;
  return st.st_ino;
}

void BorraCarpetaVacia(const QString& ruta) {
  QString r = Resuelve(ruta);
  while (r.size() > 1 && r.endsWith(u'/')) r.chop(1);
  if (::rmdir(Nativo(r).constData()) != 0) {
    int err = errno;
    if (err == ENOTEMPTY) err = EEXIST;  // a folder that still holds something: an access error
    throw FallaDeErrno(err, ruta);
  }
}

// ---- Archivo ----

Archivo::Archivo(Archivo&& o) noexcept : fd_(o.fd_), ruta_(std::move(o.ruta_)) { o.fd_ = -1; }

// The descriptor held before is closed without reporting errors, and the source is left closed so
// its destructor does nothing.
Archivo& Archivo::operator=(Archivo&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    ruta_ = std::move(o.ruta_);
    o.fd_ = -1;
  }
  return *this;
}

// Errors of this close are lost; Cierra reports them.
Archivo::~Archivo() {
  if (fd_ >= 0) ::close(fd_);
}

void Archivo::Abre(const QString& ruta, Modo modo) {
  // If this close throws, the object is already closed and nothing is opened.
  if (fd_ >= 0) Cierra();
  QString r = Resuelve(ruta);
  if (int err = ErrorProgramado(Operacion::Abrir)) throw FallaDeErrno(err, ruta);
  int flags = O_CLOEXEC;
  switch (modo) {
    case Modo::Lectura: flags |= O_RDONLY; break;
    case Modo::Escritura: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Modo::Agregar: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
  }
  int fd;
  do {
    fd = ::open(Nativo(r).constData(), flags, 0660);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    // ENOENT with a missing parent becomes ENOTDIR, telling a bad path from a missing file; a bare
    // name has no parent to check.
    if (err == ENOENT && !Carpeta(r).isEmpty() && !ExisteCarpeta(Carpeta(r))) err = ENOTDIR;
    throw FallaDeErrno(err, ruta);
  }
  struct stat st;
  // A folder opens read-only without error, so it is caught here; the write modes already fail in
  // open with EISDIR.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw FallaDeErrno(EISDIR, ruta);
  }
  fd_ = fd;
  // The resolved path is kept for later error messages.
  ruta_ = r;
}

std::int64_t Archivo::Longitud() const {
  if (fd_ < 0) throw Falla(NumError::NombreIncorrecto, QStringLiteral("El archivo no está abierto"));
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw FallaDeErrno(errno, ruta_);
  return static_cast<std::int64_t>(st.st_size);
}

void Archivo::Lee(char* datos, std::int64_t n) {
  if (fd_ < 0) throw Falla(NumError::NombreIncorrecto, QStringLiteral("El archivo no está abierto"));
  if (int err = ErrorProgramado(Operacion::Leer)) throw FallaDeErrno(err, ruta_);
  while (n > 0) {
    // At most 1 GiB per call; short reads loop and EINTR retries.
    ssize_t l = ::read(fd_, datos, static_cast<size_t>(std::min<std::int64_t>(n, 1 << 30)));
    if (l < 0) {
      if (errno == EINTR) continue;
      throw FallaDeErrno(errno, ruta_);
    }
    // What was read before the end is already in datos.
    if (l == 0)
      throw Falla(NumError::EntradaPasadaFin,
                  QStringLiteral("Se ha sobrepasado el final del archivo (") + ruta_ + u')');
    datos += l;
    n -= l;
  }
}

void Archivo::Escribe(const char* datos, std::int64_t n) {
  if (fd_ < 0) throw Falla(NumError::NombreIncorrecto, QStringLiteral("El archivo no está abierto"));
  if (int err = ErrorProgramado(Operacion::Escribir)) throw FallaDeErrno(err, ruta_);
  while (n > 0) {
    ssize_t l = ::write(fd_, datos, static_cast<size_t>(std::min<std::int64_t>(n, 1 << 30)));
    if (l < 0) {
      if (errno == EINTR) continue;
      throw FallaDeErrno(errno, ruta_);
    }
    datos += l;
    n -= l;
  }
}

void Archivo::Cierra() {
  if (fd_ < 0) return;
  int fd = fd_;
  // Cleared before anything can throw, so the object ends closed and a second Cierra does nothing;
  // a programmed fault still closes the real descriptor.
  fd_ = -1;
  int err = ErrorProgramado(Operacion::Cerrar);
  // the descriptor is released even when the close reports an error
  if (::close(fd) != 0 && err == 0 && errno != EINTR) err = errno;
  // ruta_ keeps its value after closing.
  if (err != 0) throw FallaDeErrno(err, ruta_);
}

// ---- Fault seam ----

#ifdef RESTAURA_COSTURAS_DE_PRUEBA

void ProgramaFalla(Operacion op, int n, int err) {
  // n below 1 fires the fault on the next matching call.
  if (n < 1) n = 1;
  std::lock_guard<std::mutex> l(gMutexFallas);
  gFallas.push_back({op, n, err});
  gHayFallas.store(true, std::memory_order_relaxed);
}

void FijaEspacioLibre(std::int64_t bytes) { gEspacioFijo.store(bytes); }

void AlSincronizar(void (*aviso)(const QString& ruta)) { gAlSincronizar.store(aviso); }

void QuitaFallas() {
  // The sync hook set by AlSincronizar is left in place.
  gEspacioFijo.store(-1);
  std::lock_guard<std::mutex> l(gMutexFallas);
  gFallas.clear();
  gHayFallas.store(false, std::memory_order_relaxed);
}

#endif  // RESTAURA_COSTURAS_DE_PRUEBA

}  // namespace restaura::Biblioteca
