// The journal and the check against the real server: a backup of the live
// company checked (nothing changes), then restored and merged through the
// console, each run leaving its block.
#include <gtest/gtest.h>

#include <QFile>

#include "apoyo/Faltas.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// Last block of the journal, or an empty list when the journal has none.
QStringList UltimoBloque(const QString& archivo) {
  const auto bloques = BloquesBitacora(archivo);
  return bloques.empty() ? QStringList() : bloques.back();
}

class BitacoraServidor : public EscenarioFalla {};

TEST_F(BitacoraServidor, ComprobacionRestauracionYAcumulacionQuedanEnLaBitacora) {
  CreaEmpresaConDatos(origen, 2);
  OpcionesRespaldo op;
  // One volume of 9000 bytes.
  op.volumenes = {9000};
  EmpacaBase(origen, op);
  // Snapshot that ArchivosFuera and VivaIntacta compare against after the check.
  FotoAntes();
  const QString bitacora = Programa() + "Restaura.log";

  // The check alone: exit 0, nothing written outside, and the live company unchanged.
  Corrida c = Consola({"--ruta", Respaldos(), "--respaldo", set.catalogoGeneral, "--comprueba"});
  EXPECT_EQ(c.salida, 0) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains("sus tablas reemplazarán a las de '" + Viva() + "'")) << Resumen(c.texto);
  EXPECT_TRUE(ArchivosFuera().isEmpty()) << ArchivosFuera().join('\n').toStdString();
  EXPECT_TRUE(VivaIntacta());
  QStringList b = UltimoBloque(bitacora);
  // The block's last line carries the verdict.
  EXPECT_TRUE(b.last().endsWith("— se puede restaurar")) << b.join('\n').toStdString();

  // Restores everything but the sales; the block must name the mode, the folder where the old
  // files were set aside, and the final result.
  c = Consola(ArgumentosRestaura("todo"));
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
  b = UltimoBloque(bitacora);
  EXPECT_EQ(b[0], "=== Restauración, exceptuando ventas ===");
  EXPECT_TRUE(AlgunaContiene(b, "    Restaurada.")) << b.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(b, "    Archivos anteriores de '" + Viva() + "' apartados en " + DirDatos() + "dsh" + Viva()))
      << b.join('\n').toStdString();
  EXPECT_TRUE(b.last().endsWith("— Restauración efectuada: se restauraron todas las empresas"))
      << b.join('\n').toStdString();

  // The backup's sales merged into the restored company.
  c = Consola(ArgumentosRestaura("ventas"));
  // The merge's block names the temporary base, the tickets added, and the deletion of the
  // temporary base.
  EXPECT_EQ(c.salida, 0) << Resumen(c.texto);
  b = UltimoBloque(bitacora);
  EXPECT_EQ(b[0], "=== Restauración acumulada de ventas ===");
  EXPECT_TRUE(AlgunaContiene(b, "    Acumulación de ventas de 'temporalita1' en '" + Viva() + "':")) << b.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(b, "      Tickets agregados: ")) << b.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(b, "      La base de datos temporal se borró.")) << b.join('\n').toStdString();
}

}  // namespace
