/*
 * Unit tests of the libQTRM helpers for number text, file existence and piece-by-piece file
 * copying, driven through the scripted interface Guion and the programmed faults of Biblioteca.
 * Copy tests check three results together: the bytes at the destination, the count of yields Guion
 * records, and the percentages drawn on a BarraGrabada. On success those drawings open with 0, get
 * one value after each 15000-byte piece and end with one more 100.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "lib/libQTRM.h"

using namespace restaura;
using pruebas::Guion;
using pruebas::Graba;
using pruebas::Lee;

namespace {

// Records every drawing of the bar.
struct BarraGrabada : CuadroPorcentaje {
  // Kept in drawing order so a test can index it: entry 0 is the opening 0 and entry k is the
  // percentage after piece k.
  std::vector<int> dibujos;
  void Dibuja(int p) override { dibujos.push_back(p); }
};

}  // namespace

TEST(Valores, StrZero) {
  const auto& L = libQTRM();
  EXPECT_EQ(L.StrZero(7, 3), "007");
  EXPECT_EQ(L.StrZero(5, 3), "005");
  EXPECT_EQ(L.StrZero(123, 3), "123");
  EXPECT_EQ(L.StrZero(1000, 3), "1000");
  // The sign counts as one of the characters, so -5 is two characters and gets a single zero in
  // front.
  EXPECT_EQ(L.StrZero(-5, 3), "0-5");
  EXPECT_EQ(L.StrZero(0, 0), "0");
  // Written as -2147483647 - 1 because 2147483648 does not fit an int literal; the number comes
  // out whole, wider than the width asked.
  EXPECT_EQ(L.StrZero(-2147483647 - 1, 3), "-2147483648");
}

TEST(Valores, QuitaComasYmvVal) {
  const auto& L = libQTRM();
  EXPECT_EQ(L.QuitaComas("  $1,234,567.50  "), "1234567.50");
  EXPECT_EQ(L.QuitaComas("\t1,2 "), "\t12");  // only code-32 spaces are trimmed
  EXPECT_EQ(L.QuitaComas(""), "");

  struct Caso { const char* texto; double valor; };
  // The number is read from the start and ends at the first character it cannot use: the second
  // point of "1.2.3" stops it at 1.2, and an exponent without digits ("5e") is dropped. D works as
  // E, and &H and &O read hexadecimal and octal.
  const Caso casos[] = {
      {"$1,234.50 pesos", 1234.5},
      {"", 0},
      {"12abc", 12},
      {"abc", 0},
      {"  1 2\t3\n4 ", 1234},   // blanks, tabs and line feeds anywhere
      {"-3.25", -3.25},
      {"+7", 7},
      {".5", 0.5},
      {"1.2.3", 1.2},
      {"1e3", 1000},
      {"2D2", 200},
      {"5e", 5},
      {"&HFF", 255},
      {"&hff", 255},
      {"&O17", 15},
      {"&H", 0},
      {"&X1", 0},
      {"-", 0},
      {"1\r2", 1},              // a carriage return stops the number
  };
  for (const auto& c : casos) EXPECT_DOUBLE_EQ(L.mvVal(c.texto), c.valor) << c.texto;
}

TEST(Valores, FechaVacia) { EXPECT_EQ(libQTRM().FechaVacia(), "  /  /    "); }

TEST(Archivos, HayArchivo) {
  QTemporaryDir tmp;
  const auto& L = libQTRM();
  QDir(tmp.path()).mkdir("Carpeta");
  Graba(tmp.path() + "/.oculto.dat", "");
  Graba(tmp.path() + "/Carpeta/Tabla.MYD", "");
  EXPECT_FALSE(L.HayArchivo(tmp.path() + "/Carpeta"));   // a folder is not a file
  EXPECT_FALSE(L.HayArchivo(tmp.path() + "/*.dat"));     // only a hidden one
  EXPECT_TRUE(L.HayArchivo(tmp.path() + "/carpeta/*.myd"));
  EXPECT_TRUE(L.HayArchivo(tmp.path() + "/CARPETA/tabla.myd"));
  EXPECT_FALSE(L.HayArchivo(tmp.path() + "/no-hay/*.*"));
}

class Copia : public ::testing::Test {
 protected:
  // Faults are cleared on both sides, so one programmed in a test cannot fire in the next.
  void SetUp() override { Biblioteca::QuitaFallas(); }
  void TearDown() override { Biblioteca::QuitaFallas(); }
  QTemporaryDir tmp;
  QString R(const QString& n) const { return tmp.path() + u'/' + n; }
};

TEST_F(Copia, PiezasDeQuinceMilBytes) {
  struct Caso { std::int64_t largo; int piezas; std::vector<int> barra; };
  // For 15001 bytes the first piece is 15000 of 15001, 99.993%, already drawn as 100. An empty
  // file copies in no piece and draws only 0 and 100.
  const Caso casos[] = {
      {0, 0, {0, 100}},
      {15000, 1, {0, 100, 100}},
      {15001, 2, {0, 100, 100, 100}},   // 15000/15001 rounds to 100
      {60000, 4, {0, 25, 50, 75, 100, 100}},
  };
  for (const auto& c : casos) {
    const QByteArray datos = pruebas::Patron(c.largo, 3);
    Graba(R("origen"), datos);
    Guion().Reinicia();
    EXPECT_TRUE(libQTRM().Copia(R("origen"), R("destino"), false, nullptr));
    EXPECT_EQ(Guion().eventos, c.piezas) << c.largo;  // one yield before every piece
    EXPECT_EQ(Lee(R("destino")), datos) << c.largo;

    BarraGrabada barra;
    EXPECT_TRUE(libQTRM().Copia(R("origen"), R("destino"), true, &barra));
    EXPECT_EQ(barra.dibujos, c.barra) << c.largo;
  }
  EXPECT_TRUE(Guion().Cajas().empty());
}

TEST_F(Copia, DestinoMasLargoQuedaConLosBytesDelOrigen) {
  Graba(R("origen"), "corto");
  // The destination exists only as DESTINO and is longer than the source, so the copy must find it
  // in any case and cut it to five bytes.
  Graba(R("DESTINO"), QByteArray(50000, 'x'));
  EXPECT_TRUE(libQTRM().Copia(R("origen"), R("destino"), false, nullptr));
  EXPECT_EQ(Lee(R("DESTINO")), "corto");  // the existing name, any case
  EXPECT_FALSE(QFile::exists(R("destino")));
}

TEST_F(Copia, OrigenAusenteNoCreaNada) {
  Guion().Responde(Boton::Aceptar, "Error al copiar: No. 53, ");
  EXPECT_FALSE(libQTRM().Copia(R("no-existe"), R("destino"), false, nullptr));
  ASSERT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
  EXPECT_EQ(Guion().Cajas()[0].icono, Icono::Critico);
  EXPECT_FALSE(QFile::exists(R("no-existe")));
  EXPECT_FALSE(QFile::exists(R("destino")));
}

TEST_F(Copia, SobreSiMismoNoPierdeElArchivo) {
  Graba(R("Tabla.MYD"), "datos valiosos");
  Guion().Responde(Boton::Aceptar, "Error al copiar: No. 75, ");
  // Source and destination differ only in case and are one file; the copy is refused with number
  // 75 rather than emptying it.
  EXPECT_FALSE(libQTRM().Copia(R("Tabla.MYD"), R("tabla.myd"), false, nullptr));
  EXPECT_EQ(Lee(R("Tabla.MYD")), "datos valiosos");
}

TEST_F(Copia, DiscoLlenoAMitadSeReportaYNoEsCopiaEntera) {
  Graba(R("origen"), pruebas::Patron(40000));
  // The second write fails with ENOSPC. 40000 bytes need three pieces, so only the first 15000
  // reach the destination, and the bar stops short of 100.
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Escribir, 2, ENOSPC);
  Guion().Responde(Boton::Aceptar, "Error al copiar: No. 61, Disco lleno");
  BarraGrabada barra;
  EXPECT_FALSE(libQTRM().Copia(R("origen"), R("destino"), true, &barra));
  EXPECT_EQ(Lee(R("destino")).size(), 15000);
  EXPECT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_NE(barra.dibujos.back(), 100);
}

TEST_F(Copia, MasDeDosGigasConPorcentajesCorrectos) {
  // 2^31 + 7 bytes, past what a signed 32-bit count holds; only the first six and last five bytes
  // are written, and the rest reads as zeros.
  const std::int64_t largo = (std::int64_t{2} << 30) + 7;
  int fd = ::open(R("grande").toUtf8().constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "INICIO", 6, 0), 6);
  ASSERT_EQ(::pwrite(fd, "FINAL", 5, largo - 5), 5);
  ::close(fd);

  BarraGrabada barra;
  EXPECT_TRUE(libQTRM().Copia(R("grande"), R("copia"), true, &barra));
  EXPECT_EQ(QFileInfo(R("copia")).size(), largo);
  QFile f(R("copia"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.read(6), "INICIO");
  f.seek(largo - 5);
  EXPECT_EQ(f.read(5), "FINAL");
  // rising, never above 100, and past the 2 GB mark still right
  ASSERT_GT(barra.dibujos.size(), 100u);
  EXPECT_TRUE(std::is_sorted(barra.dibujos.begin(), barra.dibujos.end()));
  // Entry 1 + 71583 is drawn after piece 71584, when 1,073,760,000 bytes are copied.
  EXPECT_EQ(barra.dibujos[1 + 71583], PorcentajeRedondeado(71584 * 15000ll, largo));
  EXPECT_EQ(barra.dibujos.back(), 100);
  // The copy takes 143166 pieces. After piece 143165, 2147475000 of 2147483655 bytes are done,
  // 99.9996%, which rounds to 100.
  EXPECT_EQ(*(barra.dibujos.end() - 3), 100);  // 99.99..% rounds to 100
  EXPECT_TRUE(Guion().Cajas().empty());
  QFile::remove(R("copia"));
}
