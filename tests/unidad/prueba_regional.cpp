/*
 * Checks the regional helpers: reading dates whose month is a number or a Spanish or English name,
 * month names, formatting with date patterns, deriving a pattern from a sample, and installing
 * Qt's Spanish texts. Each test is independent and compares fixed inputs with expected outputs.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "lib/Regional.h"

namespace Reg = restaura::Regional;

TEST(Regional, LeeFechaConMesEnCualquierFormaAceptada) {
  struct Caso { const char* texto; int d, m, y; };  // d == 0: not a date
  const Caso casos[] = {
      {"23/abr/13", 23, 4, 2013},
      {"23/ABR/13", 23, 4, 2013},
      {"23/Abr./13", 23, 4, 2013},
      {"05/ago/09", 5, 8, 2009},
      {"31/dic/99", 31, 12, 1999},
      {"01/ene/00", 1, 1, 2000},
      {"15/sept/29", 15, 9, 2029},
      {"15/set/30", 15, 9, 1930},
      {"15/sep/13", 15, 9, 2013},
      {"15/setiembre/13", 15, 9, 2013},
      {"3/marzo/2009", 3, 3, 2009},
      {"10/APR/13", 10, 4, 2013},
      {"10/aug./13", 10, 8, 2013},
      {"10/December/13", 10, 12, 2013},
      {"10/dec/13", 10, 12, 2013},
      {"10/04/13", 10, 4, 2013},
      {"10/4/2013", 10, 4, 2013},
      {"10-04-2013", 10, 4, 2013},
      {" 10 / 4 / 2013 ", 10, 4, 2013},
      {"29/feb/12", 29, 2, 2012},
      {"29/feb/13", 0, 0, 0},   // not a leap year
      {"31/abr/13", 0, 0, 0},
      {"23/xyz/13", 0, 0, 0},
      {"23/13/13", 0, 0, 0},
      {"23/ab/13", 0, 0, 0},   // a truncation that is not in the table
      {"23/abr", 0, 0, 0},
      {"23/abr/13/1", 0, 0, 0},
      {"2a/abr/13", 0, 0, 0},
      {"23/abr/130", 0, 0, 0},
      {"", 0, 0, 0},
  };
  // The ASSERT stops the loop at the first date expected to parse that does not, since the
  // dereference below needs a value.
  for (const auto& c : casos) {
    auto f = Reg::LeeFecha(QString::fromUtf8(c.texto));
    if (c.d == 0) {
      EXPECT_FALSE(f.has_value()) << c.texto;
    } else {
      ASSERT_TRUE(f.has_value()) << c.texto;
      EXPECT_EQ(*f, QDate(c.y, c.m, c.d)) << c.texto;
    }
  }
}

TEST(Regional, NombresYFormatos) {
  // A month number outside 1 to 12 gives an empty string instead of failing.
  EXPECT_EQ(Reg::NombreMes(1), "enero");
  EXPECT_EQ(Reg::NombreMes(9), "septiembre");
  EXPECT_EQ(Reg::NombreMes(12), "diciembre");
  EXPECT_EQ(Reg::NombreMes(0), "");
  EXPECT_EQ(Reg::NombreMes(13), "");

  // 5 March 2009 shows each code: d and m without padding, dd and mm with it, mmm and mmmm as
  // short and full Spanish names, and quoted text copied as it is. An invalid date formats to an
  // empty string.
  const QDate f(2009, 3, 5);
  EXPECT_EQ(Reg::FormateaFecha(f, "dd/mm/yyyy"), "05/03/2009");
  EXPECT_EQ(Reg::FormateaFecha(f, "d/m/yy"), "5/3/09");
  EXPECT_EQ(Reg::FormateaFecha(f, "d \"de\" mmmm"), "5 de marzo");
  EXPECT_EQ(Reg::FormateaFecha(f, "mmm-yyyy"), "mar-2009");
  EXPECT_EQ(Reg::FormateaFecha(QDate(), "dd/mm/yyyy"), "");
}

TEST(Regional, PatronDeFechaCorta) {
  // the tests run under the C locale: the program's own Spanish (Mexico) default
  EXPECT_EQ(Reg::PatronFechaCorta(), "dd/mm/yyyy");
  // Each sample writes 3 February 2001, and the pattern follows its order, separator and number of
  // digits.
  EXPECT_EQ(Reg::PatronDeEjemplo("03/02/2001"), "dd/mm/yyyy");
  EXPECT_EQ(Reg::PatronDeEjemplo("3/2/01"), "d/m/yy");
  EXPECT_EQ(Reg::PatronDeEjemplo("2001-02-03"), "yyyy-mm-dd");
  EXPECT_EQ(Reg::PatronDeEjemplo("03.02.01"), "dd.mm.yy");
}

// The reasons Qt gives for a failure reach the user in Spanish, in the
// console as in the windows.
TEST(Regional, TextosDeQtEnEspanol) {
  // Once the translation is installed, a failed open no longer reports the English "No such file".
  ASSERT_TRUE(restaura::Regional::InstalaTraduccionQt());
  QFile f("/no-existe/Restaura.ini");
  ASSERT_FALSE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.errorString().contains("No such file")) << f.errorString().toStdString();
}
