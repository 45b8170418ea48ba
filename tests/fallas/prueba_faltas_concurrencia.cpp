// A shop at work during a restore: a second restore started from another
// terminal, a till that sells while the run extracts or verifies, and other
// connections to the companies' databases. No sale may be lost, and a run
// that cannot go on must say so and leave the live company as it is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QThread>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"
#include "backup/Respaldo.h"
#include "db/Odbc.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

Boton Rinde(const Caja& c) {
  if (c.titulo == QStringLiteral("Restaurar")) return Boton::Si;
  if (c.botones == Botones::SiNo) return Boton::No;
  if (c.botones == Botones::Aceptar) return Boton::Aceptar;
  return Boton::Cancelar;
}

// The data directory without what the server writes on its own.
Listado DatosSinServidor(const QString& datos) {
  static const QRegularExpression propios(QStringLiteral(
      "^(mysql|performance_schema|sys)/|^(aria_log|ddl_recovery|ib_|ibdata|ibtmp|tc\\.log)|\\.(pid|err)$|(^|/)#sql"));
  return ListaArchivos(datos, [](const QString& r) { return propios.match(r).hasMatch(); });
}

const QString kOcupada = QStringLiteral("Otra restauración está en curso");

class FaltaConcurrencia : public EscenarioFalla {
 protected:
  void SetUp() override {
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    CreaEmpresaConDatos(QStringLiteral("fzorigen"), 2);
    EmpacaBase(QStringLiteral("fzorigen"));
  }

  // A sale of a till, committed by a connection of its own.
  void Vende(int venta) {
    srv.Ejecuta(QStringLiteral("INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Nombre, Total, Venta2) VALUES "
                               "(%1, '2013-04-25', '12:00:00', 'caja', 'Venta de la caja', 10, 0);"
                               "INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Producto, Cantidad, Precio) VALUES "
                               "(%1, 1, '2013-04-25', 'P1', 1, 10)")
                    .arg(venta),
                Viva());
  }
  int Ventas(int venta) const {
    return srv.Valor(QStringLiteral("SELECT COUNT(*) FROM tickets WHERE Venta = %1").arg(venta), Viva()).toInt() +
           srv.Valor(QStringLiteral("SELECT COUNT(*) FROM ticketsdetalle WHERE Venta = %1").arg(venta), Viva()).toInt();
  }
  Sumas SumasDeVentas() const {
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    Sumas todas = SumasDeBase(Viva());
    Sumas r;
    for (const QString& t : kTablasVentas) r[t] = todas[t];
    return r;
  }
};

// A second restore (another process) while the first one, in this process,
// is in the middle of its extraction: it says which run holds the data
// directory and since when, ends with status 1 and writes nothing; the first
// one then ends correctly.
TEST_F(FaltaConcurrencia, SegundaRestauracionMientrasLaPrimeraExtrae) {
  FotoAntes();
  Corrida segunda;
  Listado antes, despues;
  bool hecha = false;
  Guion().Reinicia();
  Guion().RespondeCon(Rinde);
  Guion().AlProcesar([&] {
    if (hecha || !vista || !vista->Texto(Control::Label6).startsWith(QStringLiteral("Restaurando archivo"))) return;
    hecha = true;
    antes = DatosSinServidor(DirDatos());
    segunda = Consola(ArgumentosRestaura());
    despues = DatosSinServidor(DirDatos());
  });
  const FinProceder fin = Engine();
  ASSERT_TRUE(hecha);
  EXPECT_EQ(segunda.salida, 1) << Resumen(segunda.texto);
  EXPECT_TRUE(segunda.texto.contains(kOcupada)) << Resumen(segunda.texto);
  EXPECT_TRUE(segunda.texto.contains(QStringLiteral("proceso %1").arg(QCoreApplication::applicationPid())))
      << Resumen(segunda.texto);
  EXPECT_TRUE(segunda.texto.contains(QStringLiteral("desde el "))) << Resumen(segunda.texto);
  EXPECT_FALSE(segunda.texto.contains(QStringLiteral("Restauración efectuada"))) << Resumen(segunda.texto);
  EXPECT_EQ(Diferencias(antes, despues), QStringList()) << Resumen(segunda.texto);
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), false);
}

// The first run waits at its confirmation on a terminal; a second run is
// refused, naming the console program; the first is then killed, and its
// lock goes with it: the next run restores.
TEST_F(FaltaConcurrencia, PrimeraEnOtraTerminalYMuertaNoBloqueaLaSiguiente) {
  FotoAntes();
  QStringList preguntando = ArgumentosRestaura();
  preguntando.removeAll(QStringLiteral("--si"));
  Corrida segunda;
  bool lanzada = false;
  const Corrida primera = ConsolaEnTerminal(preguntando, [&](const QString& salida, bool& matar) -> QByteArray {
    if (!salida.contains(QStringLiteral("Confirme si desea restaurar"))) return {};
    if (!lanzada) {
      lanzada = true;
      segunda = Consola(ArgumentosRestaura());
    }
    matar = true;
    return {};
  });
  ASSERT_TRUE(lanzada) << Resumen(primera.texto);
  EXPECT_EQ(primera.salida, -1);
  EXPECT_EQ(segunda.salida, 1) << Resumen(segunda.texto);
  EXPECT_TRUE(segunda.texto.contains(kOcupada + QStringLiteral(" hacia '") + DirDatos()))
      << Resumen(segunda.texto);
  EXPECT_TRUE(segunda.texto.contains(QStringLiteral("(restaura-consola)"))) << Resumen(segunda.texto);
  CompruebaFalla(true, segunda.texto);

  const Corrida otra = Consola(ArgumentosRestaura());
  EXPECT_FALSE(otra.texto.contains(kOcupada)) << Resumen(otra.texto);
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// A till sells while the run is paused in one of its steps. Sold during the
// extraction, the sale is taken by the sales step and kept; sold during the
// verification (after the sales step), the live company is not replaced and
// keeps the sale, and the run says why. A second run, with the tills
// closed, restores keeping every sale.
TEST_F(FaltaConcurrencia, VentaDeUnaCajaDuranteLaRestauracion) {
  struct Caso {
    const char* caso;
    Control control;
    QString texto;
    bool reemplaza;
  };
  const Caso casos[] = {
      {"durante-la-extraccion", Control::Label6, QStringLiteral("Restaurando archivo"), true},
      {"durante-la-verificacion", Control::Label7, QStringLiteral("Verificando tabla"), false},
  };
  int venta = 90000;
  for (const Caso& k : casos) {
    ++venta;
    SCOPED_TRACE(k.caso);
    PreparaViva();
    QDir(DirDatos() + QStringLiteral("dsh") + Viva()).removeRecursively();
    FotoAntes();
    Sumas conLaVenta;
    bool vendida = false;
    Guion().Reinicia();
    Guion().RespondeCon(Rinde);
    Guion().AlProcesar([&] {
      if (vendida || !vista || !vista->Texto(k.control).startsWith(k.texto)) return;
      vendida = true;
      Vende(venta);
      conLaVenta = SumasDeVentas();
    });
    const FinProceder fin = Engine();
    ASSERT_TRUE(vendida);
    const QString textos = Guion().Textos().join('\n');
    EXPECT_EQ(Ventas(venta), 2) << "the till's sale was lost\n" << Resumen(textos);
    if (k.reemplaza) {
      ventasVivaAntes = conLaVenta;
      QString detalle;
      EXPECT_EQ(fin, FinProceder::Completa) << Resumen(textos);
      EXPECT_TRUE(VivaReemplazada(sumasOrigen, ventasVivaAntes, detalle)) << detalle.toStdString();
      continue;
    }
    EXPECT_TRUE(textos.contains(QStringLiteral("cambiaron durante la restauración"))) << Resumen(textos);
    EXPECT_TRUE(textos.contains(QRegularExpression(QStringLiteral("E1\\.001 [^\\r\\n]*: no se restauró")))) << Resumen(textos);
    Sumas esperadas = sumasVivaAntes;
    for (const auto& [t, s] : conLaVenta) esperadas[t] = s;
    CompruebaFalla(fin == FinProceder::Incompleta, textos, QString::fromLatin1(k.caso),
                   SumasDeBase(Viva()) == esperadas);

    FotoAntes();
    Guion().Reinicia();
    Guion().RespondeCon(Rinde);
    const FinProceder otra = Engine();
    EXPECT_EQ(Ventas(venta), 2);
    CompruebaExito(otra == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), true);
  }
}

// Other connections to the live company (a till left open): the console
// without a terminal names them and gives up before anything is written;
// with --pese-a-conexiones it goes on; the window's question retries until
// they are gone.
TEST_F(FaltaConcurrencia, OtrasConexionesALaEmpresa) {
  FotoAntes();
  auto caja = std::make_shared<Conexion>();
  caja->Abre(srv.CadenaODBC(Viva()));

  const Corrida sola = Consola(ArgumentosRestaura());
  EXPECT_EQ(sola.salida, 1) << Resumen(sola.texto);
  EXPECT_TRUE(sola.texto.contains(QStringLiteral("ningún usuario esté utilizando el sistema"))) << Resumen(sola.texto);
  EXPECT_TRUE(sola.texto.contains(QStringLiteral("Hay otras conexiones"))) << Resumen(sola.texto);
  static const QRegularExpression quien(QStringLiteral("root@[^ ]+ en '%1', inactiva desde las [0-9]{2}:[0-9]{2}").arg(Viva()));
  EXPECT_TRUE(quien.match(sola.texto).hasMatch()) << Resumen(sola.texto);
  EXPECT_TRUE(sola.texto.contains(QStringLiteral("elija Reintentar, o Cancelar. Cancelar"))) << Resumen(sola.texto);
  EXPECT_FALSE(sola.texto.contains(QStringLiteral("Confirme"))) << Resumen(sola.texto);
  CompruebaFalla(sola.salida == 1, sola.texto, QStringLiteral("consola-sin-terminal"));

  // The window's way: the user closes the till and retries.
  VistaPrueba v(Modo::ExceptuandoVentas, Respaldos(), DirDatos());
  srv.LlenaBases(Viva());
  int preguntas = 0;
  Guion().Reinicia();
  Guion().RespondeCon([&](const Caja& c) {
    if (c.botones != Botones::ReintentarCancelar) return Rinde(c);
    ++preguntas;
    EXPECT_EQ(c.porDefecto, Boton::Reintentar);
    // The first retry finds the till still there.
    if (preguntas == 2) {
      caja->Cierra();
      // The server lets go of a closed connection a moment later.
      for (int i = 0; i < 200 && srv.Valor(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                          "WHERE DB = '%1'").arg(Viva())) != QStringLiteral("0");
           ++i)
        QThread::msleep(25);
    }
    return Boton::Reintentar;
  });
  const FinProceder fin = ProcedeRestauracion(v, 1, LlenaEmpresas(Respaldos(), set.catalogoGeneral), {},
                                              RevisionConexiones::SePregunta);
  EXPECT_EQ(preguntas, 2);
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), false);

  // The console told to go on all the same.
  caja = std::make_shared<Conexion>();
  caja->Abre(srv.CadenaODBC(Viva()));
  FotoAntes();
  const Corrida pese = Consola(ArgumentosRestaura() << QStringLiteral("--pese-a-conexiones"));
  EXPECT_TRUE(pese.texto.contains(QStringLiteral("La restauración sigue de todos modos"))) << Resumen(pese.texto);
  caja->Cierra();
  CompruebaExito(pese.salida, Modo::ExceptuandoVentas, pese.texto, true);
}

}  // namespace
