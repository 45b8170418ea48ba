#pragma once
// One restore at a time on a data directory. Every run extracts into the
// same temporary databases ("temporalita" & ordinal), so a second run would
// empty the folders the first one is still filling. The lock is a file of the
// data directory held with flock(): the system lets go of it when the process
// ends, however it ends, so a killed run never blocks the next one.
#include <QDateTime>
#include <QString>

namespace restaura {

class Candado {
 public:
  Candado() = default;
  Candado(const Candado&) = delete;
  Candado& operator=(const Candado&) = delete;
  ~Candado() { Suelta(); }

  enum class Resultado { Tomado, Ocupado, Falla };

  // Takes the lock of `carpetaDatos` without waiting. Ocupado: another run
  // holds it (Dueno() says which); Falla: the lock file could not be opened,
  // or is not a plain file of its own (a link, or a second name of a file
  // kept elsewhere, which the run would empty): Error() says why. Nothing
  // is written unless the lock is taken.
  Resultado Toma(const QString& carpetaDatos);
  void Suelta();
  bool Tomado() const { return fd_ >= 0; }

  // The run that holds the lock, as it wrote itself into the lock file:
  // process id (0 when unknown), program name and start time (invalid when
  // unknown, e.g. read just before that run wrote them).
  struct Dueno {
    qint64 proceso = 0;
    QString programa;
    QDateTime desde;
  };
  const Dueno& Ocupante() const { return ocupante_; }
  const QString& Error() const { return error_; }

  // The lock file of a data directory.
  static QString Archivo(const QString& carpetaDatos);

 private:
  int fd_ = -1;
  Dueno ocupante_;
  QString error_;
};

// True when a run holds the lock of `carpetaDatos` right now. Looked at
// without keeping it and without creating the lock file, for the check of a
// backup set, which writes nothing.
bool RestauracionEnCurso(const QString& carpetaDatos);

// The message for a run that found the lock taken (or could not take it).
QString TextoCandadoOcupado(const Candado& candado, const QString& carpetaDatos);

}  // namespace restaura
