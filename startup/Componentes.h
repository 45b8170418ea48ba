#pragma once
// The maker's component objects the program relies on: settings files,
// opening a document, scrambling of stored credentials, the product's
// settings record and the shared connection settings.
#include <QSet>
#include <QString>
#include <memory>

#include "lib/BasesDD.h"

namespace restaura::varnel5 {

class LibQTRM {
 public:
  // The key's value; empty when the file, section or key is absent or empty.
  QString LeeIni(const QString& seccion, const QString& clave, const QString& archivo) const;
  // Stores the value; afterwards LeeIni gives it back. False, with `motivo`
  // set, when the file cannot be written or the key or value cannot be held
  // in it.
  bool EscribeIni(const QString& seccion, const QString& clave, const QString& valor,
                  const QString& archivo, QString* motivo = nullptr) const;
  double mvVal(const QString& texto) const;

  // Settings files that could not be written, already reported to the user
  // during this run (one message per file is enough).
  mutable QSet<QString> noEscritosAvisados;
};

class DeArchivos {
 public:
  // Opens the file for the user to view and edit (the two numbers are kept
  // for the callers' sake; they select nothing here).
  void AbreDocumento(const QString& archivo, int = 0, int = 1) const;
};

class Utilerias {
 public:
  // Reversible scrambling so that credentials are not stored as plain text.
  // It is NOT encryption and protects nothing against someone who reads the
  // program: anyone with the file can recover the text.
  QString Encripta(const QString& texto) const;
  // The plain text again. A value that is not in the scrambled form (one
  // typed by hand into the record) is taken as plain text.
  QString DesEncripta(const QString& texto) const;
};

// The product's settings record: the file Registro.ini in the product's
// folder, section "ODW".
class DelRegistro {
 public:
  // The record's file when the product's folder holds it, else empty. Later
  // calls of DatosODW and GuardaDatosODW act on that file.
  QString BuscarRegistroODW(const QString& rutaProducto);
  QString DatosODW(const QString& nombre) const;
  // False, with `motivo` set, when the record cannot be written.
  bool GuardaDatosODW(const QString& nombre, const QString& valor, QString* motivo = nullptr);
  const QString& Archivo() const { return archivo_; }

 private:
  QString archivo_;
};

using BasesDD = restaura::BasesDD;

}  // namespace restaura::varnel5
