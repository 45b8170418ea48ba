// The current company: which names of the product can be restored over, and
// the one name every step of the restore takes.
#include <gtest/gtest.h>

#include "apoyo/InterfazGuion.h"
#include "lib/EmpresaActual.h"
#include "lib/BasesDD.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

TEST(EmpresaActual, NombreDelServidorOMotivoDelRechazo) {
  // An empty actual means the name is refused. An empty motivo makes the contains check pass for
  // any reason, so accepted names are checked only against EmpresaActual.
  struct Caso {
    const char* delProducto;
    const char* actual;   // empty: refused
    const char* motivo;   // part of the reason
  };
  const Caso casos[] = {
      {"datos1", "datos1", ""},
      {"Datos1", "datos1", ""},  // the server keeps lower-case names
      {"DATOS_2", "datos_2", ""},
      {"duruzerivorar", "", "base de datos general"},
      {"DuruZerivorar", "", "base de datos general"},
      {"duruzerivorar2", "duruzerivorar2", ""},
      {"", "", "no indica"},
      {"datos ñ", "", "espacios, acentos"},
      {"datosñ", "", "espacios, acentos"},
      {"datos-1", "", "espacios, acentos"},
      {"../x", "", "espacios, acentos"},
      {"datos$1", "", "espacios, acentos"},
      {"temporalita1", "", "propias bases"},
      {"Temporalita12", "", "propias bases"},
      {"dshdatos1", "", "propias bases"},
      {"DSHdatos1", "", "propias bases"},
      {"mysql", "", "del propio servidor"},
      {"information_schema", "", "del propio servidor"},
      {"año", "", "espacios, acentos"},
      {"mi empresa", "", "espacios, acentos"},
      {"Performance_Schema", "", "del propio servidor"},
  };
  for (const Caso& c : casos) {
    // EmpresaActual reads the product's name from Bases().cMiBase, so each case sets it first.
    Bases().cMiBase = QString::fromUtf8(c.delProducto);
    EXPECT_EQ(EmpresaActual(), QString::fromUtf8(c.actual)) << c.delProducto;
    EXPECT_TRUE(RazonEmpresaInvalida(Bases().cMiBase).contains(QString::fromUtf8(c.motivo))) << c.delProducto;

    // Clears the boxes recorded by the previous case.
    Guion().Reinicia();
    // A refused name must show exactly one box saying nothing was restored; the script accepts it.
    if (*c.actual == 0) Guion().Responde(Boton::Aceptar, QStringLiteral("No se restauró nada"));
    // RevisaEmpresaActual returns true just when EmpresaActual yields a name.
    EXPECT_EQ(RevisaEmpresaActual(), *c.actual != 0) << c.delProducto;
    if (*c.actual == 0) {
      ASSERT_EQ(Guion().Textos().size(), 1) << c.delProducto;
      EXPECT_TRUE(Guion().Textos().front().contains(QStringLiteral("No se restauró nada"))) << c.delProducto;
    } else {
      EXPECT_TRUE(Guion().Textos().isEmpty()) << c.delProducto;
    }
  }
  // Leaves no product name behind for later tests.
  Bases().cMiBase.clear();
}

}  // namespace
