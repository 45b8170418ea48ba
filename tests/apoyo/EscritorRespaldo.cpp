/*
 * Writes a backup set to disk from a list of named byte blocks. The set has an optional empty
 * general catalog, a company catalog that lists each file's name and length in order, and numbered
 * volumes. Together the volumes hold every file's bytes back to back, behind an 80-byte header at
 * the start of volume 1. Patron supplies repeatable contents, ArchivosDeCarpeta turns a folder
 * into the file list, and FinEnFlujo gives running offsets so that volume lengths can end exactly
 * on a file boundary.
 */
#include "apoyo/EscritorRespaldo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "lib/Regional.h"

namespace restaura::pruebas {

namespace {

// Throws when the file cannot be opened or the write is short, so a set is never returned with a
// partly written file.
void Graba(const QString& ruta, const QByteArray& datos) {
  QFile f(ruta);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
    throw std::runtime_error("no se pudo escribir " + ruta.toStdString());
}

}  // namespace

QByteArray Patron(std::int64_t largo, int semilla) {
  QByteArray r(static_cast<qsizetype>(largo), Qt::Uninitialized);
  // Each semilla gives its own starting state, and the same semilla always gives the same bytes.
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(semilla) * 7919u;
  for (qsizetype i = 0; i < r.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The state moves on by three shift-and-xor steps, and only its low 8 bits become the byte.
    r[i] = static_cast<char>(x);
  }
  return r;
}

SetRespaldo EscribeRespaldo(const QString& carpeta, const std::vector<ArchivoRespaldo>& archivos,
                            const OpcionesRespaldo& op) {
  SetRespaldo s;
  // File names are appended directly to the folder, so a trailing slash is ensured here.
  s.carpeta = carpeta.endsWith(u'/') ? carpeta : carpeta + u'/';
  if (!QDir().mkpath(s.carpeta)) throw std::runtime_error("no se pudo crear " + carpeta.toStdString());
  // With the default options the base is "abr2313E1", and the catalog becomes "abr2313E1.cat".
  s.base = op.codigoFecha + u'E' + op.sufijo;

  if (op.catalogoGeneral) {
    s.catalogoGeneral = op.codigoFecha + QStringLiteral("G.CAT");
    Graba(s.carpeta + s.catalogoGeneral, QByteArray());
  }

  QByteArray catalogo, flujo;
  for (const auto& a : archivos) {
    // One CRLF line per file, in list order, such as "\"CLIENTES.MYD\",1024\r\n". The stream is
    // concatenated in the same order, so these lengths are what split it back into files.
    catalogo += '"' + Regional::AAnsi(a.nombre) + "\"," + QByteArray::number(a.datos.size()) + "\r\n";
    flujo += a.datos;
  }
  if (op.lineaFinalEnBlanco) catalogo += "\r\n";
  s.catalogo = s.base + op.extensionCatalogo;
  Graba(s.carpeta + s.catalogo, catalogo);

  // Padding or truncating each part makes the header exactly 10 + 70 = 80 bytes.
  QByteArray cabecera = op.inicioCabecera.leftJustified(10, ' ', true);
  cabecera += Regional::AAnsi(op.descripcion).leftJustified(70, ' ', true);

  std::int64_t hecho = 0;
  for (int n = 1;; ++n) {
    QByteArray volumen = n == 1 ? cabecera : QByteArray();
    // A listed length caps the room, and volume 1 subtracts its header. For example, lengths {100}
    // with a 150-byte stream give volume 1 the header plus 20 bytes and volume 2 the remaining
    // 130.
    std::int64_t cabe = flujo.size() - hecho;
    if (static_cast<size_t>(n) <= op.volumenes.size())
      cabe = std::min<std::int64_t>(cabe, op.volumenes[n - 1] - volumen.size());
    if (cabe < 0) throw std::runtime_error("un volumen 1 no cabe en menos de 80 bytes");
    volumen += flujo.mid(hecho, cabe);
    hecho += cabe;
    const QString nombre = s.base + u'.' + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
    Graba(s.carpeta + nombre, volumen);
    s.volumenes << nombre;
    // The loop always writes at least ".001", so an empty file list still gives a header-only
    // volume.
    if (hecho >= flujo.size()) break;
  }
  return s;
}

std::vector<ArchivoRespaldo> ArchivosDeCarpeta(const QString& carpeta) {
  std::vector<ArchivoRespaldo> r;
  const auto infos = QDir(carpeta).entryInfoList(QDir::Files, QDir::Name);
  for (const QFileInfo& i : infos) {
    QFile f(i.filePath());
    if (!f.open(QIODevice::ReadOnly))
      throw std::runtime_error("no se pudo leer " + i.filePath().toStdString());
    r.push_back({i.fileName(), f.readAll()});
  }
  return r;
}

// Sums the lengths of files 0 through indice; an index past the end gives the whole stream length.
// For example, lengths 10, 20 and 30 with indice 1 give 30.
std::int64_t FinEnFlujo(const std::vector<ArchivoRespaldo>& archivos, size_t indice) {
  std::int64_t fin = 0;
  for (size_t i = 0; i <= indice && i < archivos.size(); ++i) fin += archivos[i].datos.size();
  return fin;
}

SetRespaldo EmpacaCarpeta(const QString& origen, const QString& carpeta,
                          const OpcionesRespaldo& opciones) {
  return EscribeRespaldo(carpeta, ArchivosDeCarpeta(origen), opciones);
}

}  // namespace restaura::pruebas
