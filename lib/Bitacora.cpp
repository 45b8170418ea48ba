#include "lib/Bitacora.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "lib/Biblioteca.h"
#include "lib/Errores.h"

namespace restaura {

namespace {

struct EstadoBitacora {
  QString archivo;
  CorridaBitacora* corrida = nullptr;
  Interfaz* frente = nullptr;     // the front end under the open run's
  Biblioteca::Archivo salida;
  bool fallo = false;     // this run's journal could not be written
  // Lines of the boxes shown while no run was open, with their indentation.
  std::vector<std::pair<QString, int>> previas;
};

EstadoBitacora& Estado() {
  static EstadoBitacora e;
  return e;
}

QString Ahora() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// Boxes break lines with a carriage return; in the journal a text stays on
// its line, its breaks shown as " / ".
QString EnUnaLinea(QString texto) {
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
  QStringList partes = texto.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
  for (QString& p : partes) p = p.trimmed();
  partes.removeAll(QString());
  return partes.join(QStringLiteral(" / "));
}

// Whether the file ends in the middle of a line (a run that found the disk
// full, or was cut off, left it so).
bool LineaCortada(const QString& archivo) {
  const int fd = ::open(QFile::encodeName(archivo).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  char ultimo = '\n';
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &ultimo, 1, st.st_size - 1) != 1) ultimo = '\n';
  ::close(fd);
  return ultimo != '\n';
}

// The journal's folder on a file system mounted read-only: said as such,
// not as a permission that could be given.
bool SoloLectura(const QString& archivo) {
  struct statvfs sv {};
  const QString carpeta = QFileInfo(archivo).absolutePath();
  return ::statvfs(QFile::encodeName(carpeta).constData(), &sv) == 0 && (sv.f_flag & ST_RDONLY) != 0;
}

// Appends one line. The first failure of a run is told once; the rest of the
// run then goes without a journal. `alPrincipio`: the block's first line,
// which starts a line of its own.
void Escribe(const QString& linea, bool alPrincipio = false) {
  EstadoBitacora& e = Estado();
  if (e.archivo.isEmpty() || e.fallo) return;
  try {
    if (!e.salida.Abierto()) e.salida.Abre(e.archivo, Biblioteca::Archivo::Modo::Agregar);
    const QString completa = (alPrincipio && LineaCortada(e.archivo) ? QStringLiteral("\n") : QString()) + linea;
    const QByteArray bytes = (completa + QLatin1Char('\n')).toUtf8();
    // One write per line: an appended line is never cut by another run's.
    e.salida.Escribe(bytes.constData(), bytes.size());
  } catch (const Falla& f) {
    e.fallo = true;
    try {
      e.salida.Cierra();
    } catch (const Falla&) {
    }
    const QString motivo = SoloLectura(e.archivo)
                               ? QStringLiteral("La carpeta está en un sistema de archivos de sólo lectura")
                               : f.Descripcion();
    const QString texto = QStringLiteral("No se puede escribir la bitácora (XXX):\r").replace(QStringLiteral("XXX"), e.archivo) +
                          motivo + QStringLiteral("\r\rEsta ejecución sigue sin bitácora.");
    // Straight to the front end under the journal's own: this box is no
    // problem of the company being restored.
    (e.frente ? *e.frente : UI()).Mensaje(texto, QStringLiteral("Atención"), Icono::Exclamacion);
  }
}

}  // namespace

void PonArchivoBitacora(const QString& ruta) { Estado().archivo = ruta; }
QString ArchivoBitacora() { return Estado().archivo; }

QString UsuarioSistema() {
  QString usuario;
  if (const passwd* pw = ::getpwuid(::geteuid())) usuario = QString::fromLocal8Bit(pw->pw_name);
  if (usuario.isEmpty()) usuario = QString::number(::geteuid());
  // An administrator working through sudo, or the desktop user who started
  // the window through pkexec (the desktop entry does), is named too.
  const QString sudo = qEnvironmentVariable("SUDO_USER");
  if (!sudo.isEmpty() && sudo != usuario) return usuario + QStringLiteral(" (sudo de ") + sudo + u')';
  bool esNumero = false;
  const uint uidPkexec = qEnvironmentVariable("PKEXEC_UID").toUInt(&esNumero);
  if (esNumero && uidPkexec != ::geteuid()) {
    const passwd* pw = ::getpwuid(uidPkexec);
    const QString quien = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uidPkexec);
    usuario += QStringLiteral(" (pkexec de ") + quien + u')';
  }
  return usuario;
}

QString LineaDato(const QString& clave, const QString& valor) {
  return (clave + QLatin1Char(':')).leftJustified(17, QLatin1Char(' ')) + valor;
}

CorridaBitacora* CorridaAbierta() { return Estado().corrida; }

void AnotaBitacora(const QString& linea, int sangria) {
  if (!Estado().corrida) return;
  Escribe(QString(2 * sangria, QLatin1Char(' ')) + linea);
}

void DescartaAnotacionesPrevias() { Estado().previas.clear(); }

namespace {

// A box's line: into the open block, or kept for the next one.
void AnotaCaja(const QString& linea, int sangria = 1) {
  if (Estado().corrida) AnotaBitacora(linea, sangria);
  else Estado().previas.emplace_back(linea, sangria);
}

}  // namespace

Boton InterfazAnotada::Mensaje(const QString& texto, const QString& titulo, Icono icono, Botones botones,
                               Boton porDefecto) {
  const bool problema = icono == Icono::Error || icono == Icono::Critico || icono == Icono::Exclamacion;
  // Written before the box is shown: a run killed while the box waits for
  // its answer still leaves it in the journal.
  const bool escribe = anotaEnBitacora_;
  if (escribe && botones == Botones::Aceptar)
    AnotaCaja(QStringLiteral("Mensaje «") + titulo + QStringLiteral("»: ") + EnUnaLinea(texto));
  if (escribe && botones != Botones::Aceptar)
    AnotaCaja(QStringLiteral("Pregunta «") + titulo + QStringLiteral("»: ") + EnUnaLinea(texto));
  const Boton b = destino_.Mensaje(texto, titulo, icono, botones, porDefecto);
  // A question is a problem only when it was given up (a disk not inserted).
  if (problema && (botones == Botones::Aceptar || b == Boton::Cancelar || b == Boton::No))
    problemas_ << EnUnaLinea(texto);
  if (escribe && botones != Botones::Aceptar) AnotaCaja(QStringLiteral("Respuesta: ") + NombreBoton(b), 2);
  return b;
}

void InterfazAnotada::TerminaAplicacion(int codigo) {
  if (anotaEnBitacora_ && Estado().corrida)
    Escribe(LineaDato(QStringLiteral("Fin"), Ahora() + QStringLiteral(" — el programa terminó (código ") +
                                                 QString::number(codigo) + u')'));
  destino_.TerminaAplicacion(codigo);
  std::abort();  // the front end ends the program; it never comes back here
}

CorridaBitacora::CorridaBitacora(const QString& titulo, const Datos& datos)
    : anterior_(&UI()), anotada_(*anterior_) {
  EstadoBitacora& e = Estado();
  e.corrida = this;
  e.frente = anterior_;
  e.fallo = false;
  PonInterfaz(&anotada_);
  Escribe(QStringLiteral("=== ") + titulo + QStringLiteral(" ==="), true);
  Escribe(LineaDato(QStringLiteral("Inicio"), Ahora()));
  Escribe(LineaDato(QStringLiteral("Usuario"), UsuarioSistema()));
  for (const auto& [clave, valor] : datos) Escribe(LineaDato(clave, valor));
  // What the start-up showed before the block could begin.
  for (const auto& [linea, sangria] : e.previas) AnotaBitacora(linea, sangria);
  e.previas.clear();
}

void CorridaBitacora::Termina(const QString& resultado) {
  if (terminada_) return;
  terminada_ = true;
  Escribe(LineaDato(QStringLiteral("Fin"), Ahora() + QStringLiteral(" — ") + EnUnaLinea(resultado)));
  Escribe(QString());
}

CorridaBitacora::~CorridaBitacora() {
  Termina(QStringLiteral("sin resultado"));
  EstadoBitacora& e = Estado();
  PonInterfaz(anterior_);
  e.corrida = nullptr;
  e.frente = nullptr;
  try {
    e.salida.Cierra();
  } catch (const Falla&) {
  }
}

}  // namespace restaura
