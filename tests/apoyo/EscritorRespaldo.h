#pragma once
// Writes backup sets the way the product's backup function does, for tests:
// the general catalog, the company catalog and the volumes of one company.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace restaura::pruebas {

struct ArchivoRespaldo {
  QString nombre;    // as it goes into the catalog (any case)
  QByteArray datos;
};

struct OpcionesRespaldo {
  QString codigoFecha = QStringLiteral("abr2313");  // characters 1 to 7 of every name
  QString sufijo = QStringLiteral("1");              // company part of the base name
  QString descripcion = QStringLiteral("EMPRESA DE PRUEBA");  // padded or cut to 70
  QByteArray inicioCabecera = "RESPALDO01";           // the 10 bytes before the description
  // Length of each volume file (volume 1 counts its 80-byte header). The
  // stream is cut at these lengths; what remains after the last one listed
  // goes into one more volume. Empty: everything in volume 1.
  std::vector<std::int64_t> volumenes;
  bool lineaFinalEnBlanco = false;                    // "\r\n" after the last entry's line
  bool catalogoGeneral = true;                        // also write "<code>G.CAT"
  QString extensionCatalogo = QStringLiteral(".cat");
};

struct SetRespaldo {
  QString carpeta;         // ends in "/"
  QString base;            // code + "E" + suffix
  QString catalogoGeneral; // file name, empty when not written
  QString catalogo;        // file name of the company catalog
  QStringList volumenes;   // file names, ".001" first
};

// Writes one company's set into `carpeta` (created when missing).
SetRespaldo EscribeRespaldo(const QString& carpeta, const std::vector<ArchivoRespaldo>& archivos,
                            const OpcionesRespaldo& opciones = {});

// The ordinary files of a folder (e.g. a database folder the server wrote),
// sorted by name, ready for EscribeRespaldo.
std::vector<ArchivoRespaldo> ArchivosDeCarpeta(const QString& carpeta);

// Packs a folder's files into a set.
SetRespaldo EmpacaCarpeta(const QString& origen, const QString& carpeta,
                          const OpcionesRespaldo& opciones = {});

// Stream offset just past file `indice` (0-based): with volume lengths built
// from it a file ends exactly at the end of a volume.
std::int64_t FinEnFlujo(const std::vector<ArchivoRespaldo>& archivos, size_t indice);

// Bytes of a recognisable pattern (different for each `semilla`).
QByteArray Patron(std::int64_t largo, int semilla = 0);

}  // namespace restaura::pruebas
