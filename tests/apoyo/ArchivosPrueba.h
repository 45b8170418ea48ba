#pragma once
// Small file helpers the tests share.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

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

// The blocks of a journal file, each as its lines (without the blank line
// that closes it).
inline std::vector<QStringList> BloquesBitacora(const QString& archivo) {
  std::vector<QStringList> r;
  for (const QString& l : QString::fromUtf8(Lee(archivo)).split(QLatin1Char('\n'))) {
    if (l.startsWith(QLatin1String("=== "))) r.emplace_back();
    if (!r.empty()) r.back() << l;
  }
  for (QStringList& b : r)
    while (!b.isEmpty() && b.last().isEmpty()) b.removeLast();
  return r;
}

// True when a line of `lineas` contains `parte`.
inline bool AlgunaContiene(const QStringList& lineas, const QString& parte) {
  for (const QString& l : lineas)
    if (l.contains(parte)) return true;
  return false;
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
