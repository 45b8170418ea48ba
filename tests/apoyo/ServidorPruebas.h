#pragma once
// What integration tests use to reach their private server (one of the run's,
// started by the ctest fixture and handed to the test by ctest, or started
// here when a test executable runs on its own): its port and folders, the
// driver registration, the connection settings, setup SQL through the
// server's own client, and stopping and restarting it.
#include <QString>
#include <QStringList>

namespace restaura::pruebas {

class ServidorPruebas {
 public:
  // This test's server. The first call holds it for the process, sets
  // ODBCSYSINI, starts the server if it is not answering, and fills
  // restaura::Bases().
  static ServidorPruebas& Uno();
  // Another private server, in `carpeta`, started (when it does not answer)
  // with the variables `entorno` ("MOTOR_PREDETERMINADO=InnoDB", see
  // scripts/servidor.sh); the caller stops it with Detiene(). Connections
  // use the driver that Uno() registered.
  ServidorPruebas(const QString& carpeta, const QStringList& entorno);

  QString Carpeta() const { return carpeta_; }
  // The data directory, ending in "/".
  QString Datos() const { return carpeta_ + QStringLiteral("/datos/"); }
  int Puerto() const { return puerto_; }

  // restaura::Bases(): this server by TCP on its port, as root.
  void LlenaBases(const QString& miBase = QStringLiteral("datos1")) const;
  // A connection string for the driver, as the program builds them.
  QString CadenaODBC(const QString& base) const;

  // SQL through the server's client (not through the program's layer).
  // Throws std::runtime_error with the client's message on failure.
  void Ejecuta(const QString& sql, const QString& base = QString()) const;
  void EjecutaArchivo(const QString& ruta, const QString& base = QString()) const;
  // Rows of a query, columns joined by tabs; NULL reads "NULL".
  QStringList Consulta(const QString& sql, const QString& base = QString()) const;
  QString Valor(const QString& sql, const QString& base = QString()) const;

  void CreaBase(const QString& nombre) const;   // drops it first when it exists
  void BorraBase(const QString& nombre) const;
  // duruzerivorar with its reference definitions, afresh.
  void CargaGeneral() const;
  // The "Create table" statements of every reference table.
  QStringList SentenciasEmpresa() const;
  // A company database (afresh) with every reference table, empty.
  void CreaEmpresa(const QString& nombre) const;

  // Stops the server (and waits for its end) / starts it again on the same
  // port and data. Tests that stop it must start it again before they end.
  void Detiene() const;
  void Arranca() const;
  bool Responde() const;

 private:
  ServidorPruebas();
  QString Cliente(const QStringList& args, const QByteArray& entrada) const;
  void CorreScript(const QStringList& args) const;
  QString carpeta_;
  QStringList entorno_;
  int puerto_ = 0;
};

}  // namespace restaura::pruebas
