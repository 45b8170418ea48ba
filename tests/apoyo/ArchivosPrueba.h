#pragma once
// Small file helpers the tests share.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace restaura::pruebas {

// The six sales tables, as the sales step names them.
inline const QStringList kTablasVentas = {"tickets",       "ticketsdetalle", "ticketscomprobacion",
                                          "tckpendientes", "devolucionpdv",  "devolucionpdvdet"};

// A file's bytes, or "<no existe>" when it cannot be read.
inline QByteArray Lee(const QString& ruta) {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<no existe>");
  return f.readAll();
}

// Writes a file whole; the test fails when it cannot.
inline void Graba(const QString& ruta, const QByteArray& datos) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << ruta.toStdString();
  f.write(datos);
}

// Registers the ODBC driver in `carpeta` only and points ODBCSYSINI there,
// for this process and the programs it starts: no test may rely on a
// registration of the system's.
inline void RegistraControladorPrivado(const QString& carpeta) {
  QDir().mkpath(carpeta);
  QProcess p;
  p.start(QStringLiteral(RESTAURA_FUENTES "/scripts/odbc.sh"), {QStringLiteral("carpeta"), carpeta});
  ASSERT_TRUE(p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
      << p.readAllStandardError().toStdString();
  qputenv("ODBCSYSINI", QFile::encodeName(carpeta));
}

}  // namespace restaura::pruebas
