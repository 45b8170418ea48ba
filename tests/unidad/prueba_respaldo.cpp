/*
 * Checks how backups are read: the date encoded in a general catalog's name, the parsing of a
 * company catalog into name and length entries with its errors and entry limit, the description in
 * a volume header, and the search for general catalogs in a folder. A round trip writes sets with
 * the test writer and reads them back, splitting a file's bytes across several volumes. Errors are
 * expected as Falla exceptions whose description names the file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "backup/Respaldo.h"
#include "lib/Regional.h"

using namespace restaura;
using pruebas::ArchivoRespaldo;
using pruebas::OpcionesRespaldo;
using pruebas::Graba;
using pruebas::Lee;

namespace {

}  // namespace

// The name is month, day and two-digit year followed by G. The month is a three-letter Spanish
// abbreviation in any case: "dic3198" gives 31 December 1998. An impossible day, a number or
// unknown word in the month place, or a name too short gives an empty text.
TEST(Respaldo, FechaDelNombreDelCatalogo) {
  struct Caso { const char* nombre; const char* texto; };
  const Caso casos[] = {
      {"abr2313G.CAT", "Respaldo efectuado el 23 de abril del 2013"},
      {"MAR0509G.CAT", "Respaldo efectuado el 5 de marzo del 2009"},
      {"dic3198g.cat", "Respaldo efectuado el 31 de diciembre del 1998"},
      {"sep0130G.CAT", "Respaldo efectuado el 1 de septiembre del 1930"},
      {"0412 13G.CAT", ""},   // no month there
      {"feb3013G.CAT", ""},   // 30 February
      {"xyz0113G.CAT", ""},
      {"abr23", ""},
  };
  for (const auto& c : casos)
    EXPECT_EQ(TextoFechaRespaldo(QString::fromUtf8(c.nombre)), QString::fromUtf8(c.texto)) << c.nombre;
  EXPECT_EQ(FechaRespaldo("abr2313G.CAT"), QDate(2013, 4, 23));
}

// Each case writes its bytes to the same file, abr2313E1.cat, and parses it. Ruta is also the path
// every error message must contain.
class Catalogo : public ::testing::Test {
 protected:
  QTemporaryDir tmp;
  QString Ruta() const { return tmp.path() + QStringLiteral("/abr2313E1.cat"); }
  std::vector<EntradaCatalogo> LeeDe(const QByteArray& bytes) {
    Graba(Ruta(), bytes);
    return LeeCatalogo(Ruta());
  }
};

// Elements are separated by commas or by line ends (CRLF or LF alone), so a name and its length
// may sit on different lines. Quotes keep commas and spaces inside a name, and unquoted names are
// trimmed. Lengths like "12.0000" or "3." count as whole numbers and may exceed 32 bits. A blank
// last line adds one entry with an empty name and longitudLeida false. Windows-1252 and UTF-8
// bytes for the same name give the same text.
TEST_F(Catalogo, SintaxisDeLosElementos) {
  struct Caso {
    const char* que;
    QByteArray bytes;
    std::vector<EntradaCatalogo> esperado;
  };
  const std::vector<Caso> casos = {
      {"como lo escribe el producto", "\"tickets.myd\",1234\r\n\"tickets.frm\",0\r\n",
       {{"tickets.myd", 1234}, {"tickets.frm", 0}}},
      {"sin fin de línea al final", "\"a.myd\",5", {{"a.myd", 5}}},
      {"saltos de línea solos", "\"a.myd\",5\n\"b.myd\",6\n", {{"a.myd", 5}, {"b.myd", 6}}},
      {"todo separado por comas", "\"a.myd\",5,\"b.myd\",6", {{"a.myd", 5}, {"b.myd", 6}}},
      {"una entrada en dos líneas", "\"a.myd\"\r\n5\r\n", {{"a.myd", 5}}},
      {"espacios antes de cada elemento", "   \"a.myd\",   7\r\n  b.frm , 8 \r\n",
       {{"a.myd", 7}, {"b.frm", 8}}},
      {"coma dentro de las comillas", "\"a,b.rpt\",3\r\n", {{"a,b.rpt", 3}}},
      {"espacios dentro de las comillas", "\" a b \",3\r\n", {{" a b ", 3}}},
      {"nombre sin comillas", "auxiliar.mdb,10\r\n", {{"auxiliar.mdb", 10}}},
      {"longitud con cuatro decimales", "\"a\",12.0000\r\n\"b\",3.\r\n", {{"a", 12}, {"b", 3}}},
      {"longitud grande", "\"a\",5000000000\r\n", {{"a", 5000000000ll}}},
      {"línea final en blanco", "\"a.myd\",5\r\n\r\n", {{"a.myd", 5}, {"", 0, false}}},
      {"catálogo vacío", "", {}},
      {"acentos en Windows-1252", "\"a\xf1o.rpt\",1\r\n", {{QStringLiteral("año.rpt"), 1}}},
      {"acentos en UTF-8", "\"a\xc3\xb1o.rpt\",1\r\n", {{QStringLiteral("año.rpt"), 1}}},
  };
  for (const auto& c : casos) {
    auto e = LeeDe(c.bytes);
    ASSERT_EQ(e.size(), c.esperado.size()) << c.que;
    for (size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].nombre, c.esperado[i].nombre) << c.que;
      EXPECT_EQ(e[i].longitud, c.esperado[i].longitud) << c.que;
      EXPECT_EQ(e[i].longitudLeida, c.esperado[i].longitudLeida) << c.que;
    }
  }
}

// A blank line in the middle fails as a bad length, unlike a blank last line. Names holding a
// folder, a backslash, ".." or a NUL byte are rejected as not being file names.
TEST_F(Catalogo, CatalogosMalFormadosSonFallaClara) {
  struct Caso { const char* que; QByteArray bytes; const char* dice; };
  const Caso casos[] = {
      {"comilla sin cerrar", "\"a.myd,5\r\n", "comilla"},
      {"falta la longitud al final", "\"a.myd\"\r\n", "falta la longitud"},
      {"longitud vacía", "\"a.myd\",\r\n\"b\",1\r\n", "falta la longitud"},
      {"longitud que no es número", "\"a.myd\",12x\r\n", "no es un número"},
      {"longitud negativa", "\"a.myd\",-5\r\n", "negativa"},
      {"longitud fraccionaria", "\"a.myd\",5.5\r\n", "entero"},
      {"longitud desbordada", "\"a\",99999999999999999999\r\n", "demasiado grande"},
      {"línea en blanco en medio", "\"a\",1\r\n\r\n\"b\",2\r\n", "no es un número"},
      {"basura tras la comilla", "\"a\"x,1\r\n", "comilla"},
      {"nombre con carpeta", "\"../../etc/passwd\",1\r\n", "no es un nombre de archivo"},
      {"nombre con diagonal invertida", "\"..\\x.myd\",1\r\n", "no es un nombre de archivo"},
      {"nombre que sube", "\"..\",1\r\n", "no es un nombre de archivo"},
      {"nombre con NUL", QByteArray("\"a\0b\",1\r\n", 9), "no es un nombre de archivo"},
  };
  for (const auto& c : casos) {
    try {
      LeeDe(c.bytes);
      ADD_FAILURE() << c.que << ": se leyó sin error";
    } catch (const Falla& f) {
      EXPECT_TRUE(f.Descripcion().contains(QString::fromUtf8(c.dice))) << c.que << ": "
                                                                       << f.Descripcion().toStdString();
      EXPECT_TRUE(f.Descripcion().contains(Ruta())) << c.que;
    }
  }
}

TEST_F(Catalogo, AlLimiteDeEntradas) {
  QByteArray lleno;
  // 32767 one-byte entries are accepted, and a single extra entry makes the read throw.
  for (int i = 0; i < 32767; ++i) lleno += "\"t" + QByteArray::number(i) + ".myd\",1\r\n";
  EXPECT_EQ(LeeDe(lleno).size(), 32767u);
  EXPECT_THROW(LeeDe(lleno + "\"uno.mas\",1\r\n"), Falla);
  // a missing catalog is a file error, not an empty list
  QFile::remove(Ruta());
  try {
    LeeCatalogo(Ruta());
    ADD_FAILURE();
  } catch (const Falla& f) {
    EXPECT_EQ(f.Numero(), NumError::ArchivoNoEncontrado);
  }
}

TEST(Respaldo, DescripcionDelVolumenEnWindows1252) {
  QTemporaryDir tmp;
  const QString v = tmp.path() + "/v.001";
  // The header skips 10 bytes and then holds a 70-byte description padded with spaces, decoded as
  // Windows-1252.
  QByteArray cab = QByteArray("0123456789") + QByteArray("COMPA\xd1\x49\x41 S.A. DE C.V. \x80 \x93\x94").leftJustified(70, ' ');
  Graba(v, cab + "flujo");
  const QString d = DescripcionVolumen(v);
  EXPECT_EQ(d.size(), 70);
  EXPECT_TRUE(d.startsWith(QStringLiteral("COMPAÑIA S.A. DE C.V. € “”"))) << d.toStdString();
  // A 79-byte file is shorter than the 80-byte header, so reading its description throws.
  Graba(v, QByteArray(79, 'x'));
  EXPECT_THROW(DescripcionVolumen(v), Falla);
}

TEST(Respaldo, ConjuntosDelEscritorSeLeenDeNuevo) {
  QTemporaryDir tmp;
  OpcionesRespaldo op;
  op.descripcion = QStringLiteral("PANADERÍA LA ESPAÑOLA");
  // Tickets ends exactly at the end of volume 1; grande.myi runs over 2, 3 and 4
  const std::vector<ArchivoRespaldo> archivos = {
      {"Tickets.MYD", pruebas::Patron(10, 1)},
      {"vacío.frm", {}},
      {"grande.myi", pruebas::Patron(20, 2)},
      {"reporte,1.rpt", "R"},
  };
  // Volume 1 holds the 80-byte header plus the stream up to the end of the first file. Volumes 2
  // and 3 take 6 and 5 bytes, and the last volume takes the remaining 9 bytes of grande.myi and
  // the "R". The empty file takes no bytes.
  op.volumenes = {80 + pruebas::FinEnFlujo(archivos, 1), 6, 5};
  auto s = pruebas::EscribeRespaldo(tmp.path() + "/Respaldos", archivos, op);
  EXPECT_EQ(s.base, "abr2313E1");
  EXPECT_EQ(s.volumenes,
            (QStringList{"abr2313E1.001", "abr2313E1.002", "abr2313E1.003", "abr2313E1.004"}));
  EXPECT_EQ(Lee(s.carpeta + "abr2313E1.001").mid(80), pruebas::Patron(10, 1));
  EXPECT_EQ(Lee(s.carpeta + "abr2313E1.002"), pruebas::Patron(20, 2).left(6));
  EXPECT_EQ(Lee(s.carpeta + "abr2313E1.003"), pruebas::Patron(20, 2).mid(6, 5));
  EXPECT_EQ(Lee(s.carpeta + "abr2313E1.004"), pruebas::Patron(20, 2).mid(11) + "R");

  auto e = LeeCatalogo(s.carpeta + s.catalogo);
  ASSERT_EQ(e.size(), archivos.size());
  for (size_t i = 0; i < e.size(); ++i) {
    EXPECT_EQ(e[i].nombre, archivos[i].nombre);
    EXPECT_EQ(e[i].longitud, archivos[i].datos.size());
  }
  // The volume is opened with different letter case than it was written with, and the folder
  // search below also takes "/RESPALDOS" for "/Respaldos", so both lookups ignore case.
  EXPECT_EQ(DescripcionVolumen(s.carpeta + "ABR2313e1.001"), op.descripcion.leftJustified(70));
  EXPECT_EQ(BuscaRespaldos(s.carpeta), QStringList{"abr2313G.CAT"});
  EXPECT_EQ(BuscaRespaldos(tmp.path() + "/RESPALDOS"), QStringList{"abr2313G.CAT"});

  op.lineaFinalEnBlanco = true;
  op.volumenes.clear();
  s = pruebas::EscribeRespaldo(tmp.path() + "/Otro", archivos, op);
  EXPECT_EQ(s.volumenes, QStringList{"abr2313E1.001"});
  // With no volume sizes everything goes into one volume: 80 + 10 + 0 + 20 + 1 = 111 bytes.
  EXPECT_EQ(Lee(s.carpeta + "abr2313E1.001").size(), 80 + 10 + 20 + 1);
  e = LeeCatalogo(s.carpeta + s.catalogo);
  ASSERT_EQ(e.size(), archivos.size() + 1);
  EXPECT_FALSE(e.back().longitudLeida);
}

// Only files named like a general catalog count: a company catalog, a volume, a name with a
// one-digit year, a prefixed or dot-hidden name and a folder are all left out. A missing folder
// gives an empty list.
TEST(Respaldo, BuscaRespaldosSoloCatalogosGenerales) {
  QTemporaryDir tmp;
  for (const char* n : {"abr2313G.CAT", "MAR0509g.cat", "abr2313E1.cat", "abr2313E1.001",
                        "abr231G.CAT", "xabr2313G.CAT", ".ene0113G.CAT"})
    Graba(tmp.path() + "/" + n, "");
  QDir(tmp.path()).mkdir("dic0112G.CAT");
  EXPECT_EQ(BuscaRespaldos(tmp.path()), (QStringList{"abr2313G.CAT", "MAR0509g.cat"}));
  EXPECT_TRUE(BuscaRespaldos(tmp.path() + "/no-existe").isEmpty());
}
