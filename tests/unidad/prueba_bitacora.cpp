// The journal: one block per run, written as the run goes, and a journal
// that cannot be written never stops a restore. Then the console: its
// restores and checks journal too, a killed run leaves its lines, and a
// check writes nothing but its block.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <pwd.h>
#include <unistd.h>
#include <sys/mount.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/VistaPrueba.h"
#include "backup/Respaldo.h"
#include "lib/Bitacora.h"
#include "lib/Costuras.h"
#include "restore/BitacoraRestaura.h"
#include "restore/Restaura.h"
#include "sales/AcumulaVentas.h"
#include "lib/BasesDD.h"
#include "startup/Principal.h"
#include "ventanas/frmRestaura.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// One company of one backup, and the current company "actual".
class Bitacora : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    respaldos = raiz.path() + "/respaldos/";
    datos = raiz.path() + "/datos/";
    bitacora = raiz.path() + "/Restaura.log";
    QDir().mkpath(datos + "actual");
    Bases().cMiBase = "actual";
    for (const QString& t : kTablasVentas)
      for (const char* ext : {".frm", ".MYD"}) Graba(datos + "actual/" + t + ext, "actual");
    std::vector<ArchivoRespaldo> archivos = {{"clientes.myd", Patron(30000, 1)}};
    for (const QString& t : kTablasVentas)
      for (const char* ext : {".frm", ".myd", ".myi"}) archivos.push_back({t + ext, "respaldo"});
    OpcionesRespaldo op;
    op.volumenes = {20000};
    set = EscribeRespaldo(respaldos, archivos, op);
    PonArchivoBitacora(bitacora);
    // the extraction alone: no database server here
    PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return true; });
  }
  void TearDown() override {
    PonArchivoBitacora({});
    PonPasoVerificacion({});
  }

  FinProceder Corre(Modo modo = Modo::ExceptuandoVentas) {
    VistaPrueba vista(modo, respaldos, datos);
    return ProcedeConBitacora(vista, "abr2313G.CAT", 1, LlenaEmpresas(respaldos, "abr2313G.CAT"));
  }

  QTemporaryDir raiz;
  QString respaldos, datos, bitacora;
  SetRespaldo set;
};

TEST_F(Bitacora, UnaCorridaCorrectaDejaSuBloqueYLaSiguienteSeAgrega) {
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  ASSERT_EQ(Corre(), FinProceder::Completa);
  // The block is there as soon as the run ended, boxes included.
  auto bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 1u);
  // A copy: the journal is read again into the same list below.
  const QStringList b = bloques[0];
  EXPECT_EQ(b[0], "=== Restauración, exceptuando ventas ===");
  EXPECT_TRUE(b[1].startsWith("Inicio:          " + QDate::currentDate().toString("yyyy-MM-dd"))) << b[1].toStdString();
  EXPECT_EQ(b[2], "Usuario:         " + UsuarioSistema());
  EXPECT_EQ(b[3], "Carpeta:         " + respaldos);
  EXPECT_EQ(b[4], "Respaldo:        abr2313G.CAT (Respaldo efectuado el 23 de abril del 2013)");
  EXPECT_EQ(b[5], "Empresa actual:  actual");
  EXPECT_EQ(b[6], "Datos:           " + datos);
  EXPECT_EQ(b[7], "  Pregunta «Restaurar»: Confirme si desea restaurar la información desde el respaldo elegido:");
  EXPECT_EQ(b[8], "    Respuesta: Sí");
  // the company by its volume and description, and the database it goes into
  EXPECT_TRUE(b[9].startsWith("  Empresa abr2313E1.001  EMPRESA DE PRUEBA hacia 'actual', ")) << b[9].toStdString();
  EXPECT_EQ(b[10], "    Restaurada.");
  EXPECT_EQ(b[11], "  Mensaje «Atención»: Restauración efectuada");
  EXPECT_TRUE(b[12].startsWith("Fin:             ")) << b[12].toStdString();
  EXPECT_TRUE(b[12].endsWith(" — Restauración efectuada: se restauraron todas las empresas")) << b[12].toStdString();

  // A second run, a merge whose summary is journaled, goes after the first.
  PonPasoVerificacion([](VistaRestaura& v, QString&, std::int16_t) {
    ResumenAcumulacion r;
    r.base = "temporalita1";
    r.ventas.agregados = 6;
    r.ventas.lineas = 14;
    r.devoluciones.omitidos = 1;
    r.completa = r.temporalBorrada = true;
    v.InformaAcumulacion(r);
    return true;
  });
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  ASSERT_EQ(Corre(Modo::AcumuladaVentas), FinProceder::Completa);
  bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 2u);
  EXPECT_EQ(bloques[0], b);
  const QStringList& m = bloques[1];
  EXPECT_EQ(m[0], "=== Restauración acumulada de ventas ===");
  EXPECT_TRUE(AlgunaContiene(m, "    Acumulación de ventas de 'temporalita1' en 'actual':")) << m.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(m, "      Tickets agregados: 6 (14 partidas); ya acumulados: 0")) << m.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(m, "      Devoluciones agregadas: 0 (0 partidas); ya acumuladas: 1")) << m.join('\n').toStdString();
}

TEST_F(Bitacora, UnaCorridaFallidaDiceQueEmpresaNoSeRestauroYPorQue) {
  QFile::remove(respaldos + set.volumenes[1]);
  Guion().RespondeCon([](const Caja& c) {
    if (c.titulo == "Restaurar") return Boton::Si;
    return c.botones == Botones::AceptarCancelar ? Boton::Cancelar : Boton::Aceptar;
  });
  ASSERT_EQ(Corre(), FinProceder::Incompleta);
  const auto bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 1u);
  const QStringList& b = bloques[0];
  const QString disco = "Inserte en la unidad " + respaldos + ": el disco 2 del respaldo.";
  EXPECT_TRUE(AlgunaContiene(b, "  Pregunta «Insertar disco»: " + disco)) << b.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(b, "    Respuesta: Cancelar")) << b.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(b, "    No restaurada: " + disco)) << b.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(b, "  Mensaje «ERROR»: La restauración no se completó."))
      << b.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(b, "abr2313E1.001  EMPRESA DE PRUEBA: no se restauró: " + disco))
      << b.join('\n').toStdString();
  EXPECT_TRUE(b.last().endsWith(" — Restauración incompleta; no se restauró: abr2313E1.001")) << b.join('\n').toStdString();
}

TEST_F(Bitacora, LaVentanaTambienDejaSuBloque) {
  Config().rutaDatos = datos;
  frmRestaura ventana(Modo::AcumuladaVentas);
  ventana.txtRuta->setText(respaldos);
  ASSERT_EQ(ventana.lstEmpresas->count(), 1);
  Guion().Responde(Boton::Si, "Confirme");
  Guion().Responde(Boton::Aceptar, "Restauración efectuada");
  ventana.Command1->click();
  const auto bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 1u);
  EXPECT_EQ(bloques[0][0], "=== Restauración acumulada de ventas ===");
  EXPECT_EQ(bloques[0][4], "Respaldo:        abr2313G.CAT (Respaldo efectuado el 23 de abril del 2013)");
  EXPECT_TRUE(AlgunaContiene(bloques[0], "    Restaurada.")) << bloques[0].join('\n').toStdString();
}

// The journal names who restored: the user running the program and, when
// it was started through sudo or pkexec (the desktop entry), the user it
// runs for.
TEST(UsuarioBitacora, NombraAQuienLoInicioPorSudoOPkexec) {
  const QByteArray sudoAntes = qgetenv("SUDO_USER"), pkexecAntes = qgetenv("PKEXEC_UID");
  qunsetenv("SUDO_USER");
  qunsetenv("PKEXEC_UID");
  const QString yo = UsuarioSistema();
  const passwd* otro = ::getpwnam("nobody");
  ASSERT_NE(otro, nullptr);
  struct Caso {
    const char* sudo;
    QString pkexec;
    QString esperado;
  } casos[] = {
      {"", "", yo},
      {"caja1", "", yo + " (sudo de caja1)"},
      {"", QString::number(otro->pw_uid), yo + " (pkexec de nobody)"},
      {"", "4000000", yo + " (pkexec de 4000000)"},   // a uid without a name
      {"", QString::number(::geteuid()), yo},        // pkexec to oneself names no one
      {"", "no-es-numero", yo},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.sudo) + "|" + c.pkexec.toStdString());
    qputenv("SUDO_USER", c.sudo);
    qputenv("PKEXEC_UID", c.pkexec.toUtf8());
    if (!*c.sudo) qunsetenv("SUDO_USER");
    if (c.pkexec.isEmpty()) qunsetenv("PKEXEC_UID");
    EXPECT_EQ(UsuarioSistema(), c.esperado);
  }
  qunsetenv("SUDO_USER");
  qunsetenv("PKEXEC_UID");
  if (!sudoAntes.isEmpty()) qputenv("SUDO_USER", sudoAntes);
  if (!pkexecAntes.isEmpty()) qputenv("PKEXEC_UID", pkexecAntes);
}

TEST_F(Bitacora, UnaBitacoraQueNoSePuedeEscribirNoDetieneLaRestauracion) {
  for (const QString& lugar : {raiz.path() + "/es-carpeta", raiz.path() + "/no-hay/Restaura.log"}) {
    SCOPED_TRACE(lugar.toStdString());
    QDir().mkpath(raiz.path() + "/es-carpeta");
    PonArchivoBitacora(lugar);
    Guion().Reinicia();
    Guion().RespondeCon([](const Caja& c) { return c.titulo == "Restaurar" ? Boton::Si : Boton::Aceptar; });
    EXPECT_EQ(Corre(), FinProceder::Completa);
    int avisos = 0;
    for (const Caja& c : Guion().Cajas())
      if (c.texto.startsWith("No se puede escribir la bitácora (" + lugar + "):")) ++avisos;
    EXPECT_EQ(avisos, 1) << Guion().Textos().join('\n').toStdString();
    EXPECT_EQ(Guion().Cajas().back().texto, "Restauración efectuada");
  }
  EXPECT_FALSE(QFile::exists(raiz.path() + "/no-hay"));
}

// A journal that a full disk (or a killed run) left cut in the middle of a
// line: the next block starts on a line of its own, not glued to it. The
// disk is a small tmpfs (needs root); once full, the run that found it so
// says "Disco lleno" and goes on; the next, with room again, starts afresh.
TEST_F(Bitacora, CadaBloqueEmpiezaEnSuPropiaLinea) {
  Graba(bitacora, "  Empresa abr2313E1 (las de");
  Guion().RespondeCon([](const Caja& c) { return c.titulo == "Restaurar" ? Boton::Si : Boton::Aceptar; });
  ASSERT_EQ(Corre(), FinProceder::Completa);
  QList<QByteArray> lineas = Lee(bitacora).split('\n');
  EXPECT_EQ(lineas[0], "  Empresa abr2313E1 (las de");
  EXPECT_EQ(lineas[1], "=== Restauración, exceptuando ventas ===");

  const QString disco = raiz.path() + "/disco";
  QDir().mkpath(disco);
  const QByteArray nativa = QFile::encodeName(disco);
  if (::mount("tmpfs", nativa.constData(), "tmpfs", 0, "size=8k") != 0) GTEST_SKIP() << "hace falta root";
  struct Desmonta {
    QByteArray ruta;
    ~Desmonta() { ::umount2(ruta.constData(), MNT_DETACH); }
  } desmonta{nativa};
  const QString llena = disco + "/Restaura.log";
  // Two pages, all but a few bytes used: the block's first line is cut.
  Graba(llena, QByteArray(8192 - 10, 'x'));
  PonArchivoBitacora(llena);
  Guion().Reinicia();
  Guion().RespondeCon([](const Caja& c) { return c.titulo == "Restaurar" ? Boton::Si : Boton::Aceptar; });
  EXPECT_EQ(Corre(), FinProceder::Completa);
  EXPECT_TRUE(AlgunaContiene(Guion().Textos(), "No se puede escribir la bitácora (" + llena + "):\rDisco lleno"))
      << Guion().Textos().join('\n').toStdString();
  ASSERT_FALSE(Lee(llena).endsWith('\n'));

  ASSERT_EQ(::mount("tmpfs", nativa.constData(), "tmpfs", MS_REMOUNT, "size=64k"), 0);
  Guion().Reinicia();
  Guion().RespondeCon([](const Caja& c) { return c.titulo == "Restaurar" ? Boton::Si : Boton::Aceptar; });
  EXPECT_EQ(Corre(), FinProceder::Completa);
  // The cut line stays as the disk left it; the new block follows it on a
  // line of its own, whole.
  const auto bloques = BloquesBitacora(llena);
  ASSERT_FALSE(bloques.empty());
  EXPECT_EQ(bloques.back()[0], "=== Restauración, exceptuando ventas ===");
  EXPECT_TRUE(bloques.back().last().endsWith("se restauraron todas las empresas")) << bloques.back().join('\n').toStdString();
  EXPECT_TRUE(Lee(llena).contains("\n=== Restauración, exceptuando ventas ===\n"));

  // A file system mounted read-only is said as such.
  ASSERT_EQ(::mount("tmpfs", nativa.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
  Guion().Reinicia();
  Guion().RespondeCon([](const Caja& c) { return c.titulo == "Restaurar" ? Boton::Si : Boton::Aceptar; });
  EXPECT_EQ(Corre(), FinProceder::Completa);
  EXPECT_TRUE(AlgunaContiene(Guion().Textos(), "No se puede escribir la bitácora (" + llena +
                                                   "):\rLa carpeta está en un sistema de archivos de sólo lectura"))
      << Guion().Textos().join('\n').toStdString();
}

// ---- The console ----------------------------------------------------------

// Every file under a folder with its bytes.
std::map<QString, QByteArray> Todo(const QString& carpeta) {
  std::map<QString, QByteArray> r;
  QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString ruta = it.next();
    r[ruta] = Lee(ruta);
  }
  return r;
}

class BitacoraConsola : public Bitacora {
 protected:
  void SetUp() override {
    Bitacora::SetUp();
    programa = raiz.path() + "/programa/";
    QDir().mkpath(programa);
    QDir().mkpath(raiz.path() + "/producto");
    const QString ejecutable = QStringLiteral(RESTAURA_BINARIOS "/restaura-consola");
    ASSERT_TRUE(QFile::copy(ejecutable, programa + "restaura-consola"));
    Graba(programa + "Restaura.ini", ("[Configuración]\nURL de los datos del sistema=" + datos +
                                      "\nRuta de Ondaro Rededed=" + raiz.path() + "/producto\n").toUtf8());
    Graba(raiz.path() + "/producto/Registro.ini", "[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=1\r\n");
    Graba(raiz.path() + "/producto/Ondaro.ini", "[Particulares]\r\nUltima empresa=actual\r\n");
    bitacora = programa + "Restaura.log";
  }

  // Runs the console; `matarCuando`: text of the output at which the
  // program is killed (it then runs on a pseudo-terminal, as a person's).
  int Consola(const QStringList& argumentos, QString& salida, const QString& matarCuando = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (matarCuando.isEmpty()) {
      p.start(programa + "restaura-consola", argumentos);
      p.closeWriteChannel();
    } else {
      QStringList partes{programa + "restaura-consola"};
      for (const QString& a : argumentos) partes << "'" + a + "'";
      p.start("script", {"-qec", partes.join(' '), "/dev/null"});
    }
    const qint64 limite = QDateTime::currentMSecsSinceEpoch() + 60000;
    QByteArray bruto;
    bool muerto = false;
    while (p.state() != QProcess::NotRunning && QDateTime::currentMSecsSinceEpoch() < limite) {
      p.waitForReadyRead(100);
      bruto += p.readAll();
      if (!muerto && !matarCuando.isEmpty() && QString::fromUtf8(bruto).contains(matarCuando)) {
        // The program itself, not the terminal around it.
        QFile hijos(QString("/proc/%1/task/%1/children").arg(p.processId()));
        if (hijos.open(QIODevice::ReadOnly)) ::kill(hijos.readAll().trimmed().split(' ').first().toInt(), SIGKILL);
        muerto = true;
      }
    }
    if (p.state() != QProcess::NotRunning) {
      ADD_FAILURE() << "restaura-consola no terminó";
      p.kill();
    }
    p.waitForFinished();
    salida = QString::fromUtf8(bruto + p.readAll());
    return muerto || p.exitStatus() != QProcess::NormalExit ? -1 : p.exitCode();
  }

  QString programa;
};

TEST_F(BitacoraConsola, UnaCorridaMuertaDejaLoQueHizoYLaSiguienteAbreOtroBloque) {
  QFile::rename(respaldos + set.volumenes[1], raiz.path() + "/volumen2");
  QString salida;
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"}, salida,
                    "el disco 2 del respaldo"),
            -1)
      << salida.toStdString();
  auto bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 1u) << salida.toStdString();
  EXPECT_TRUE(AlgunaContiene(bloques[0], "  Empresa abr2313E1.001  EMPRESA DE PRUEBA hacia 'actual', "))
      << bloques[0].join('\n').toStdString();
  EXPECT_EQ(bloques[0].last(), "  Pregunta «Insertar disco»: Inserte en la unidad " + respaldos +
                                   ": el disco 2 del respaldo.");
  EXPECT_FALSE(AlgunaContiene(bloques[0], "Fin:"));

  // Unattended, the next run gives up at the same prompt and says so.
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"}, salida), 1);
  bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 2u);
  EXPECT_TRUE(bloques[1].last().contains("— Restauración incompleta; no se restauró: abr2313E1.001"))
      << bloques[1].join('\n').toStdString();
}

TEST_F(BitacoraConsola, LaComprobacionNoEscribeMasQueSuBloque) {
  const auto antes = Todo(raiz.path());
  QString salida;
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "ABR2313g.cat", "--comprueba"}, salida), 0)
      << salida.toStdString();
  EXPECT_TRUE(salida.contains("abr2313E1.001  EMPRESA DE PRUEBA: correcta; 2 volúmenes, 19 archivos"))
      << salida.toStdString();
  EXPECT_TRUE(salida.trimmed().split('\n').last().startsWith("Se puede restaurar: 1 empresa")) << salida.toStdString();
  auto despues = Todo(raiz.path());
  ASSERT_EQ(despues.erase(bitacora), 1u);
  EXPECT_EQ(despues, antes);
  auto bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 1u);
  EXPECT_EQ(bloques[0][0], "=== Comprobación del respaldo para restauración, exceptuando ventas ===");
  EXPECT_TRUE(AlgunaContiene(bloques[0], "  abr2313E1.001  EMPRESA DE PRUEBA: correcta")) << bloques[0].join('\n').toStdString();
  EXPECT_TRUE(bloques[0].last().endsWith("— se puede restaurar"));

  // A volume missing, unattended: the prompt gives up, and the verdict is no.
  QFile::remove(respaldos + set.volumenes[1]);
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--comprueba", "--modo", "ventas"}, salida), 1);
  EXPECT_TRUE(salida.contains("Insertar disco: Inserte en la unidad")) << salida.toStdString();
  EXPECT_TRUE(salida.trimmed().split('\n').last().startsWith("No se puede restaurar: no se pueden restaurar abr2313E1.001"))
      << salida.toStdString();
  bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 2u);
  EXPECT_EQ(bloques[1][0], "=== Comprobación del respaldo para restauración acumulada de ventas ===");
  EXPECT_TRUE(bloques[1].last().endsWith("— no se puede restaurar"));
}

TEST_F(BitacoraConsola, OpcionesDeLaComprobacion) {
  QString salida;
  EXPECT_EQ(Consola({"--ruta", respaldos, "--comprueba"}, salida), 2) << salida.toStdString();
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--comprueba", "--si"}, salida), 2);
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "abr2313G.CAT"}, salida), 2);
  EXPECT_TRUE(salida.contains("--respaldo requiere --modo o --comprueba")) << salida.toStdString();
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "otro.CAT", "--comprueba"}, salida), 1);
  EXPECT_TRUE(salida.contains("El respaldo 'otro.CAT' no está en la ruta")) << salida.toStdString();
  // Spaces around the folder: the check reads the folder it listed, as the
  // restore does.
  EXPECT_EQ(Consola({"--ruta", "  " + respaldos + "  ", "--respaldo", "abr2313G.CAT", "--comprueba"}, salida), 0)
      << salida.toStdString();
}

// Boxes the start-up shows before the run's block can begin (the journal's
// place is in the settings) are written in the block.
TEST_F(BitacoraConsola, LasCajasDelInicioQuedanEnElBloque) {
  QFile::remove(raiz.path() + "/producto/Ondaro.ini");
  QDir().mkpath(raiz.path() + "/producto/Ondaro.ini");
  QString salida;
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--comprueba"}, salida), 1) << salida.toStdString();
  const auto bloques = BloquesBitacora(bitacora);
  ASSERT_EQ(bloques.size(), 1u);
  const QString caja = "  Mensaje «ERROR»: No se puede leer el archivo: ";
  EXPECT_TRUE(AlgunaContiene(bloques[0], caja)) << bloques[0].join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(bloques[0], "/producto/Ondaro.ini) / No se conoce la empresa actual.")) << bloques[0].join('\n').toStdString();
  // after the block's header, before its end
  EXPECT_TRUE(bloques[0][6].startsWith("Datos:")) << bloques[0].join('\n').toStdString();
  EXPECT_TRUE(bloques[0][7].startsWith(caja)) << bloques[0].join('\n').toStdString();
}

TEST_F(BitacoraConsola, SuLugarSeCambiaEnRestauraIni) {
  const QString otra = raiz.path() + "/registros/restaura.txt";
  QDir().mkpath(raiz.path() + "/registros");
  Graba(programa + "Restaura.ini", Lee(programa + "Restaura.ini") + ("Bitácora=" + otra + "\n").toUtf8());
  QString salida;
  EXPECT_EQ(Consola({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--comprueba"}, salida), 0);
  EXPECT_EQ(BloquesBitacora(otra).size(), 1u);
  EXPECT_FALSE(QFile::exists(bitacora));
}

}  // namespace
