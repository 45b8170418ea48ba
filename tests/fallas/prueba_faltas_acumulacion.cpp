// Faults of a merge of sales that come from the shop rather than the lab: a
// till that goes on selling, on its own connection, while the merge runs;
// another server on the machine that empties the temporary folder the two
// share. Every sale of the backup must end in the live company exactly once
// with its own lines, and every sale of the till untouched with its own lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <mutex>
#include <thread>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"
#include "db/Odbc.h"
#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

constexpr int kCajaViva = 9;  // the Caja of the till's sales

// A till of the live company: numbers its sales as the product does (the
// counter of `sistema` plus one, skipping numbers in use), writes the header,
// then its two lines, until told to stop.
class Caja {
 public:
  explicit Caja(const QString& base) : base_(base) {}
  void Empieza() {
    hilo_ = std::thread([this] { Vende(); });
  }
  void Termina() {
    fin_ = true;
    if (hilo_.joinable()) hilo_.join();
  }
  int Vendidas() const { return vendidas_; }
  int Errores() const { return errores_; }

 private:
  void Vende() {
    auto cnn = std::make_shared<Conexion>();
    cnn->Abre(CadenaConexion(Bases().Conexion(), base_));
    for (int k = 1; !fin_; ++k) {
      try {
        ResultadoPtr r = cnn->Ejecuta(QStringLiteral("select Contenido from sistema where Dato='Venta'"));
        std::int64_t n = r->FinDeDatos() ? 0 : r->CampoN(0).Valor().toLongLong();
        for (++n;; ++n) {
          r = cnn->Ejecuta(QStringLiteral("select count(*) from tickets where Venta=%1").arg(n));
          if (r->CampoN(0).Valor() == QStringLiteral("0")) break;
        }
        cnn->Ejecuta(QStringLiteral("update sistema set Contenido='%1' where Dato='Venta'").arg(n));
        cnn->Ejecuta(QStringLiteral("insert into tickets (Venta, Fecha, Hora, Usuario, Total, Nombre, Venta2, Caja)"
                                    " values (%1, '2013-06-01', '12:00:00', 'cajaviva', %2, 'mostrador %2', 0, %3)")
                         .arg(n)
                         .arg(k)
                         .arg(kCajaViva));
        cnn->Ejecuta(QStringLiteral("insert into ticketsdetalle (Venta, Partida, Descrip) values"
                                    " (%1, 1, 'de la caja %2'), (%1, 2, 'de la caja %2')")
                         .arg(n)
                         .arg(k));
        ++vendidas_;
      } catch (const Falla&) {
        // A number taken under the till's feet: the till's own sale fails,
        // as it would in the product; it sells again.
        ++errores_;
      }
    }
  }

  QString base_;
  std::thread hilo_;
  std::atomic<bool> fin_{false};
  std::atomic<int> vendidas_{0};
  std::atomic<int> errores_{0};
};

class FaltaAcumulacion : public EscenarioFalla {
 protected:
  void SetUp() override {
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    CreaEmpresaConDatos(QStringLiteral("fzorigen"), 2);
    // Enough sales for the merge to take a while.
    srv.Ejecuta(QStringLiteral(
                    "INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Nombre, Total) SELECT 1000 + seq, "
                    "'2013-04-20' - INTERVAL (seq % 9) DAY, '12:00:00', 'caja', CONCAT('Venta ', seq), seq * 1.25 "
                    "FROM seq_1_to_3000;"
                    "INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Producto, Descrip, Cantidad, Precio) "
                    "SELECT t.Venta, p.seq, t.Fecha, 'P2', CONCAT('del respaldo ', t.Venta), p.seq, 3.5 "
                    "FROM tickets t JOIN seq_1_to_3 p WHERE t.Venta > 1000;"
                    "FLUSH TABLES;"),
                QStringLiteral("fzorigen"));
  }
};

// A till sells from another connection all through the merge. The live
// tables are locked while the merge chooses numbers and writes headers, so
// the till waits for a moment, and no number the merge chose is taken by it.
TEST_F(FaltaAcumulacion, CajaVendiendoDuranteLaAcumulacion) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  Guion().Reinicia();
  Guion().RespondeCon([](const restaura::pruebas::Caja& c) {
    return c.titulo == QStringLiteral("Restaurar") ? Boton::Si : Boton::Aceptar;
  });
  Caja caja(Viva());
  const FinProceder fin = Engine(Modo::AcumuladaVentas, [&] { caja.Empieza(); });
  caja.Termina();
  ASSERT_GT(caja.Vendidas(), 0);
  const QStringList textos = Guion().Textos();

  // The till's rows are the live company's own: they must be there as the till wrote them.
  const QString suyas = QStringLiteral("SELECT Venta FROM tickets WHERE Caja=%1").arg(kCajaViva);
  filasVivaAntes.at(QStringLiteral("tickets")) +=
      srv.Consulta(QStringLiteral("SELECT * FROM `tickets` WHERE Caja=%1").arg(kCajaViva), Viva());
  filasVivaAntes.at(QStringLiteral("ticketsdetalle")) +=
      srv.Consulta(QStringLiteral("SELECT * FROM `ticketsdetalle` WHERE Venta IN (%1)").arg(suyas), Viva());
  EXPECT_EQ(srv.Valor(QStringLiteral("SELECT COUNT(*) FROM tickets WHERE Caja=%1").arg(kCajaViva), Viva()).toInt(),
            caja.Vendidas());
  EXPECT_EQ(srv.Valor(QStringLiteral("SELECT COUNT(*) FROM ticketsdetalle d JOIN tickets t USING (Venta) WHERE "
                                     "t.Caja=%1 AND d.Descrip = CONCAT('de la caja ', SUBSTRING(t.Nombre, 11))")
                          .arg(kCajaViva),
                      Viva())
                .toInt(),
            2 * caja.Vendidas())
      << "a sale of the till lost its lines or got foreign ones";
  EXPECT_EQ(srv.Valor(QStringLiteral("SELECT COUNT(*) FROM ticketsdetalle WHERE Venta IN (%1)").arg(suyas), Viva())
                .toInt(),
            2 * caja.Vendidas());
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::AcumuladaVentas, textos.join('\n'), false);
}

// A server that starts deletes every "#sql" file of its temporary folder;
// when it shares that folder (/tmp) with the company's server, it takes the
// files of the merge's temporary tables. Those tables stay open and usable,
// so the merge must end as it would have: here the files go at every pause
// of the run.
TEST_F(FaltaAcumulacion, OtroServidorVaciaLaCarpetaTemporal) {
  const QString temporal = srv.Valor(QStringLiteral("select @@tmpdir"));
  ASSERT_FALSE(temporal.isEmpty());
  // Only the test server's own folder: in a shared one the files of other
  // servers would go too.
  ASSERT_TRUE(QDir(temporal).canonicalPath().startsWith(QDir(srv.Carpeta()).canonicalPath()))
      << temporal.toStdString();
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  Guion().Reinicia();
  Guion().RespondeCon(ConfirmaYRinde);
  int borrados = 0;
  Guion().AlProcesar([&] {
    const QDir carpeta(temporal);
    for (const QString& nombre : carpeta.entryList({QStringLiteral("#sql*")}, QDir::Files))
      if (QFile::remove(carpeta.filePath(nombre))) ++borrados;
  });
  const FinProceder fin = Engine(Modo::AcumuladaVentas);
  Guion().AlProcesar({});
  EXPECT_GT(borrados, 0) << "no temporary table of the merge lost its files";
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::AcumuladaVentas, Guion().Textos().join('\n'), false);
}

}  // namespace
