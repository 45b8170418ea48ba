#include "lib/Bitacora.h"

#include <QDateTime>
#include <cstdlib>
#include <pwd.h>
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

// Appends one line. The first failure of a run is told once; the rest of the
// run then goes without a journal.
void Escribe(const QString& linea) {
  EstadoBitacora& e = Estado();
  if (e.archivo.isEmpty() || e.fallo) return;
  try {
    if (!e.salida.Abierto()) e.salida.Abre(e.archivo, Biblioteca::Archivo::Modo::Agregar);
    const QByteArray bytes = (linea + QLatin1Char('\n')).toUtf8();
    // One write per line: an appended line is never cut by another run's.
    e.salida.Escribe(bytes.constData(), bytes.size());
  } catch (const Falla& f) {
    e.fallo = true;
    try {
      e.salida.Cierra();
    } catch (const Falla&) {
    }
    const QString texto = QStringLiteral("No se puede escribir la bitácora (XXX):\r").replace(QStringLiteral("XXX"), e.archivo) +
                          f.Descripcion() + QStringLiteral("\r\rEsta ejecución sigue sin bitácora.");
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

Boton InterfazAnotada::Mensaje(const QString& texto, const QString& titulo, Icono icono, Botones botones,
                               Boton porDefecto) {
  const bool problema = icono == Icono::Error || icono == Icono::Critico || icono == Icono::Exclamacion;
  // Written before the box is shown: a run killed while the box waits for
  // its answer still leaves it in the journal.
  const bool escribe = anotaEnBitacora_ && Estado().corrida;
  if (escribe && botones == Botones::Aceptar)
    AnotaBitacora(QStringLiteral("Mensaje «") + titulo + QStringLiteral("»: ") + EnUnaLinea(texto));
  if (escribe && botones != Botones::Aceptar)
    AnotaBitacora(QStringLiteral("Pregunta «") + titulo + QStringLiteral("»: ") + EnUnaLinea(texto));
  const Boton b = destino_.Mensaje(texto, titulo, icono, botones, porDefecto);
  // A question is a problem only when it was given up (a disk not inserted).
  if (problema && (botones == Botones::Aceptar || b == Boton::Cancelar || b == Boton::No))
    problemas_ << EnUnaLinea(texto);
  if (escribe && botones != Botones::Aceptar) AnotaBitacora(QStringLiteral("Respuesta: ") + NombreBoton(b), 2);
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
  Escribe(QStringLiteral("=== ") + titulo + QStringLiteral(" ==="));
  Escribe(LineaDato(QStringLiteral("Inicio"), Ahora()));
  Escribe(LineaDato(QStringLiteral("Usuario"), UsuarioSistema()));
  for (const auto& [clave, valor] : datos) Escribe(LineaDato(clave, valor));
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
