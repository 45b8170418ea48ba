/*
 * Tests two things. PideDisco takes the number of the last volume opened, opens the next volume of
 * a backup set, and reports its length; when a volume is missing, wrong or unreadable it asks
 * through message boxes that Guion records and answers. LlenaEmpresas lists the companies of a
 * backup from the first volumes that share a catalog's code. The fixture writes a fresh
 * three-volume set for each test. It clears programmed failures of Biblioteca before and after
 * each test, so one test's failure never reaches the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "backup/Respaldo.h"
#include "lib/Costuras.h"

using namespace restaura;
using pruebas::Guion;

namespace {

class Disco : public ::testing::Test {
 protected:
  void SetUp() override {
    Biblioteca::QuitaFallas();
    pruebas::OpcionesRespaldo op;
    // Each entry is a volume's size. The 10 data bytes go 4 after the 80-byte header, then 4 in
    // the second volume, and the last 2 spill into a third; hence the three volumes checked below.
    op.volumenes = {80 + 4, 4};
    set = pruebas::EscribeRespaldo(tmp.path() + "/resp", {{"a.myd", "0123456789"}}, op);
    ASSERT_EQ(set.volumenes.size(), 3);
  }
  void TearDown() override { Biblioteca::QuitaFallas(); }
  QTemporaryDir tmp;
  pruebas::SetRespaldo set;
  // Holds the number of the last volume opened: PideDisco asks for the next one and advances this.
  std::int16_t disco = 0;
  Biblioteca::Archivo volumen;
  // Filled by PideDisco with the length of the volume it opens; -1 shows it was never set.
  std::int64_t longitud = -1;

  bool Pide() { return PideDisco(disco, set.carpeta, set.base, volumen, longitud); }
  // Only the file name, so tests can compare it with set.volumenes whatever the folder.
  QString Nombre() const { return volumen.Ruta().section(u'/', -1); }
};

}  // namespace

TEST_F(Disco, VolumenesPresentesSeAbrenSinPreguntar) {
  // 84 is the 80-byte header plus 4 data bytes; 4 and 2 follow from the split noted in SetUp.
  const std::int64_t largos[] = {84, 4, 2};
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(Pide());
    EXPECT_EQ(disco, n);
    EXPECT_EQ(Nombre(), set.volumenes[n - 1]);
    EXPECT_EQ(longitud, largos[n - 1]);
    volumen.Cierra();
  }
  EXPECT_TRUE(Guion().Cajas().empty());
}

// Only the letter case of the file name differs from what PideDisco builds, yet the volume is
// still found.
TEST_F(Disco, NombresEnOtraCajaSeEncuentran) {
  ASSERT_TRUE(QFile::rename(set.carpeta + "abr2313E1.002", set.carpeta + "ABR2313e1.002"));
  disco = 1;
  ASSERT_TRUE(Pide());
  EXPECT_EQ(Nombre(), "ABR2313e1.002");
  EXPECT_EQ(longitud, 4);
}

// With volume 2 gone, the script accepts the prompt without inserting anything, accepts the "wrong
// disk" error, then cancels the repeated prompt. The counter stays advanced to 2 even though
// nothing opened.
TEST_F(Disco, DiscoIncorrectoYLuegoCancelar) {
  QFile::remove(set.carpeta + "abr2313E1.002");
  disco = 1;
  Guion().Responde(Boton::Aceptar, "el disco 2 del respaldo");
  Guion().Responde(Boton::Aceptar, "incorrecto");
  Guion().Responde(Boton::Cancelar, "el disco 2 del respaldo");
  EXPECT_FALSE(Pide());
  EXPECT_FALSE(volumen.Abierto());
  EXPECT_EQ(disco, 2);
  const auto& c = Guion().Cajas();
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].texto, "Inserte en la unidad " + set.carpeta + ": el disco 2 del respaldo.");
  EXPECT_EQ(c[0].titulo, "Insertar disco");
  EXPECT_EQ(c[0].icono, Icono::Exclamacion);
  EXPECT_EQ(c[0].botones, Botones::AceptarCancelar);
  EXPECT_EQ(c[1].texto, "El disco que insertó es incorrecto");
  EXPECT_EQ(c[1].titulo, "ERROR");
  EXPECT_EQ(c[1].botones, Botones::Aceptar);
}

TEST_F(Disco, ElDiscoInsertadoTrasElAvisoSeAbre) {
  const QString v2 = set.carpeta + "abr2313E1.002";
  ASSERT_TRUE(QFile::rename(v2, tmp.path() + "/apartado"));
  disco = 1;
  // The answer puts the volume back when the box appears, so the retry after Aceptar finds it and
  // only one box is shown.
  Guion().RespondeCon([&](const pruebas::Caja&) {
    QFile::rename(tmp.path() + "/apartado", v2);  // the user inserts the disk
    return Boton::Aceptar;
  });
  ASSERT_TRUE(Pide());
  EXPECT_EQ(disco, 2);
  EXPECT_EQ(longitud, 4);
  EXPECT_EQ(Guion().Cajas().size(), 1u);
}

// A missing folder shows an error box instead of the insert prompt; Aceptar retries and Cancelar
// gives up, leaving disco at 1.
TEST_F(Disco, CarpetaAusenteEsUnidadSinDisco) {
  const QString carpeta = set.carpeta;
  ASSERT_TRUE(QDir(carpeta).removeRecursively());
  Guion().Responde(Boton::Aceptar, "No hay disco en esa unidad");
  Guion().Responde(Boton::Cancelar, "No hay disco en esa unidad");
  EXPECT_FALSE(Pide());
  EXPECT_EQ(disco, 1);
  ASSERT_EQ(Guion().Cajas().size(), 2u);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "Atención: Error al pedir disco");
  EXPECT_EQ(Guion().Cajas()[0].icono, Icono::Error);
}

TEST_F(Disco, ErrorAlAbrirSeReportaYSeReintenta) {
  // Only the first open fails, so accepting the error box retries and the second open succeeds.
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Abrir, 1, EACCES);
  Guion().Responde(Boton::Aceptar, "Error No. 70: Permiso denegado");
  ASSERT_TRUE(Pide());  // the second attempt opens it
  EXPECT_EQ(disco, 1);
  EXPECT_EQ(longitud, 84);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "Atención: Error al pedir disco");

  // a volume that stays unreadable can be given up
  volumen.Cierra();
  // Cancelling the error box ends the request with no volume left open.
  Biblioteca::ProgramaFalla(Biblioteca::Operacion::Abrir, 1, EIO);
  Guion().Responde(Boton::Cancelar, "Error No. 57");
  EXPECT_FALSE(Pide());
  EXPECT_FALSE(volumen.Abierto());
}

TEST(Empresas, LlenaEmpresasListaLasDelRespaldoElegido) {
  QTemporaryDir tmp;
  const QString c = tmp.path() + "/resp";
  pruebas::OpcionesRespaldo op;
  op.descripcion = QStringLiteral("ABARROTES MÉNDEZ");
  pruebas::EscribeRespaldo(c, {{"a.myd", "x"}}, op);
  op.sufijo = "12";
  op.descripcion = QStringLiteral("FERRETERÍA NÚÑEZ");
  pruebas::EscribeRespaldo(c, {{"b.myd", "y"}}, op);
  // another backup in the same folder
  op.codigoFecha = "may0113";
  op.sufijo = "1";
  pruebas::EscribeRespaldo(c, {{"c.myd", "z"}}, op);
  // a first volume cut inside its header: still a company of the backup,
  // listed with what there is of its description
  QFile f(c + "/abr2313E9.001");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("RESPALDO01CORTA");
  f.close();

  // Trailing blanks on the folder and a catalog name in upper case still match. Only abr2313
  // volumes count, and the may0113 one is left out. The entries come out as E1, E12, E9, and each
  // line is the description padded to 70 columns, ten blanks, then the volume name.
  const auto l = LlenaEmpresas(c + "  ", "ABR2313G.CAT");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].linea, QStringLiteral("ABARROTES MÉNDEZ").leftJustified(70) + QString(10, u' ') + "abr2313E1.001");
  EXPECT_EQ(l[1].linea, QStringLiteral("FERRETERÍA NÚÑEZ").leftJustified(70) + QString(10, u' ') + "abr2313E12.001");
  EXPECT_EQ(l[1].volumen, "abr2313E12.001");
  EXPECT_EQ(l[2].linea, QStringLiteral("CORTA").leftJustified(70) + QString(10, u' ') + "abr2313E9.001");
  EXPECT_EQ(l[2].volumen, "abr2313E9.001");

  EXPECT_TRUE(LlenaEmpresas(c, "jun0113G.CAT").empty());
  EXPECT_TRUE(LlenaEmpresas(tmp.path() + "/no-hay", "abr2313G.CAT").empty());
  // a catalog name with wildcards matches only its own code
  EXPECT_TRUE(LlenaEmpresas(c, "???????G.CAT").empty());
}

// A set packed from a folder gives back every file byte for byte when its
// stream is read through the catalog and the volumes PideDisco opens.
TEST(Empresas, CarpetaEmpacadaSeLeeEnteraPorVolumenes) {
  QTemporaryDir tmp;
  const QString origen = tmp.path() + "/datos1";
  QDir().mkpath(origen);
  const std::vector<std::pair<QString, QByteArray>> archivos = {
      {"Tickets.MYD", pruebas::Patron(1000, 1)}, {"tickets.frm", pruebas::Patron(300, 2)},
      {"tickets.MYI", {}},                        {"auxiliar.mdb", pruebas::Patron(2500, 3)},
      {"ventas.rpt", pruebas::Patron(7, 4)},
  };
  for (const auto& [n, d] : archivos) {
    QFile f(origen + "/" + n);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(d);
  }
  pruebas::OpcionesRespaldo op;
  // 1000 + 300 + 0 + 2500 + 7 = 3807 data bytes: 1000 fill each of the first three volumes (the
  // first also carries the header) and 807 go in a fourth.
  op.volumenes = {80 + 1000, 1000, 1000};
  auto set = pruebas::EmpacaCarpeta(origen, tmp.path() + "/resp", op);
  ASSERT_EQ(set.volumenes.size(), 4);

  const auto catalogo = LeeCatalogo(set.carpeta + set.catalogo);
  ASSERT_EQ(catalogo.size(), archivos.size());
  std::int16_t disco = 0;
  Biblioteca::Archivo volumen;
  std::int64_t quedan = 0;
  // quedan starts as the whole first volume; the header is then read and taken off it.
  ASSERT_TRUE(PideDisco(disco, set.carpeta, set.base, volumen, quedan));
  char cabecera[80];
  volumen.Lee(cabecera, 80);
  quedan -= 80;
  // Files are read in catalog order, which the stream is expected to follow. A file may start in
  // one volume and end in the next.
  for (const auto& e : catalogo) {
    QByteArray leido;
    // The empty tickets.MYI makes this loop run zero times and compares an empty read.
    for (std::int64_t resto = e.longitud; resto > 0;) {
      // The current volume is used up: close it and let PideDisco open the next one.
      if (quedan == 0) {
        volumen.Cierra();
        ASSERT_TRUE(PideDisco(disco, set.carpeta, set.base, volumen, quedan));
      }
      const std::int64_t n = std::min(resto, quedan);
      QByteArray pieza(n, Qt::Uninitialized);
      volumen.Lee(pieza.data(), n);
      leido += pieza;
      resto -= n;
      quedan -= n;
    }
    QFile f(origen + "/" + e.nombre);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << e.nombre.toStdString();
    EXPECT_EQ(leido, f.readAll()) << e.nombre.toStdString();
  }
  // Every byte consumed: the fourth volume is reached and left with nothing unread.
  EXPECT_EQ(disco, 4);
  EXPECT_EQ(quedan, 0);
  EXPECT_TRUE(Guion().Cajas().empty());
}
