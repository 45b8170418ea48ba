#include "lib/Candado.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/Biblioteca.h"
#include "lib/Plantilla.h"

namespace restaura {

namespace {

QByteArray Contenido() {
  const QString programa = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
  return QStringLiteral("%1\n%2\n%3\n")
      .arg(QCoreApplication::applicationPid())
      .arg(QDateTime::currentDateTime().toString(Qt::ISODate), programa)
      .toUtf8();
}

Candado::Dueno LeeDueno(int fd) {
  Candado::Dueno d;
  QByteArray texto;
  char bufer[512];
  ssize_t n;
  off_t donde = 0;
  while ((n = ::pread(fd, bufer, sizeof bufer, donde)) > 0 && texto.size() < 4096) {
    texto.append(bufer, n);
    donde += n;
  }
  const QStringList l = QString::fromUtf8(texto).split(QLatin1Char('\n'));
  d.proceso = l.value(0).toLongLong();
  d.desde = QDateTime::fromString(l.value(1), Qt::ISODate);
  d.programa = l.value(2).trimmed();
  return d;
}

}  // namespace

QString Candado::Archivo(const QString& carpetaDatos) {
  QString c = carpetaDatos;
  if (!c.endsWith(QLatin1Char('/'))) c += QLatin1Char('/');
  return c + QStringLiteral("restaura.candado");
}

Candado::Resultado Candado::Toma(const QString& carpetaDatos) {
  Suelta();
  error_.clear();
  ocupante_ = {};
  const QString ruta = Archivo(Biblioteca::Resuelve(carpetaDatos));
  const QByteArray nativa = QFile::encodeName(ruta);
  // The run writes into this file (its name and start, then nothing): it
  // must be the data directory's own plain file. A link, or a second name
  // of a file kept elsewhere, would have another file emptied.
  struct stat antes;
  bool nuevo = false;
  int fd = -1;
  if (::lstat(nativa.constData(), &antes) != 0) {
    if (errno != ENOENT) {
      error_ = TextoErrorDelSistema(errno);
      return Resultado::Falla;
    }
    fd = ::open(nativa.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0660);
    nuevo = fd >= 0;
  } else if (!S_ISREG(antes.st_mode)) {
    error_ = S_ISLNK(antes.st_mode) ? QStringLiteral("es un enlace, no un archivo") : QStringLiteral("no es un archivo");
    return Resultado::Falla;
  } else {
    fd = ::open(nativa.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  }
  if (fd < 0) {
    error_ = errno == ELOOP ? QStringLiteral("es un enlace, no un archivo") : TextoErrorDelSistema(errno);
    return Resultado::Falla;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (!nuevo && st.st_ino != antes.st_ino)) {
    ::close(fd);
    error_ = QStringLiteral("no es un archivo");
    return Resultado::Falla;
  }
  if (st.st_nlink != 1) {
    ::close(fd);
    error_ = QStringLiteral("es otro nombre de un archivo que tiene %1; quítelo de la carpeta de datos").arg(st.st_nlink);
    return Resultado::Falla;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    if (e == EWOULDBLOCK) ocupante_ = LeeDueno(fd);
    else error_ = TextoErrorDelSistema(e);
    ::close(fd);
    return e == EWOULDBLOCK ? Resultado::Ocupado : Resultado::Falla;
  }
  fd_ = fd;
  if (nuevo) {
    try {
      Biblioteca::IgualaDueno(ruta, carpetaDatos);
    } catch (const Falla&) {
      // Only the server's access to the file is at stake, and it has none.
    }
  }
  // Who holds it, for a run that finds it taken. The lock stands without it.
  const QByteArray c = Contenido();
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, c.constData(), c.size(), 0);
  return Resultado::Tomado;
}

void Candado::Suelta() {
  if (fd_ < 0) return;
  // The file stays: removing it would let a run that opened it just before
  // lock a file no later run sees.
  // Emptied so that no holder is named between runs; a failure only leaves
  // the last holder's name in it.
  (void)!::ftruncate(fd_, 0);
  ::close(fd_);
  fd_ = -1;
}

QString TextoCandadoOcupado(const Candado& candado, const QString& carpetaDatos) {
  if (!candado.Error().isEmpty()) {
    return Rellena(QStringLiteral("No se puede restaurar hacia 'XXX': no se pudo abrir el archivo de bloqueo 'YYY' "
                                  "(ZZZ). No se restauró nada."),
                   {{QStringLiteral("XXX"), carpetaDatos},
                    {QStringLiteral("YYY"), Candado::Archivo(carpetaDatos)},
                    {QStringLiteral("ZZZ"), candado.Error()}});
  }
  const Candado::Dueno& d = candado.Ocupante();
  QString quien;
  if (d.proceso > 0) {
    quien = QStringLiteral("proceso %1").arg(d.proceso);
    if (!d.programa.isEmpty()) quien += QStringLiteral(" (%1)").arg(d.programa);
  }
  if (d.desde.isValid()) {
    if (!quien.isEmpty()) quien += QStringLiteral(", ");
    quien += QStringLiteral("desde el ") + d.desde.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
  }
  return QStringLiteral("Otra restauración está en curso hacia 'XXX'") .replace(QStringLiteral("XXX"), carpetaDatos) +
         (quien.isEmpty() ? QString() : QStringLiteral(" (") + quien + QLatin1Char(')')) +
         QStringLiteral(". Espere a que termine; no se restauró nada.");
}

bool RestauracionEnCurso(const QString& carpetaDatos) {
  const QByteArray ruta = QFile::encodeName(Biblioteca::Resuelve(Candado::Archivo(carpetaDatos)));
  // Opened for reading: the check creates nothing, not even the lock file.
  const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool enCurso = false;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
    enCurso = errno == EWOULDBLOCK;
  else
    ::flock(fd, LOCK_UN);
  ::close(fd);
  return enCurso;
}

}  // namespace restaura
