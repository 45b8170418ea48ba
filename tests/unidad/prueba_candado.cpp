// The run's lock of a data directory: taken by one holder at a time, the
// holder named to the others, and let go of when its process dies.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <unistd.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "ventanas/frmRestaura.h"
#include "lib/Candado.h"
#include "lib/BasesDD.h"
#include "startup/Principal.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

TEST(Candado, UnSoloDuenoQueSeNombraALosDemas) {
  QTemporaryDir datos;
  Candado primero;
  ASSERT_EQ(primero.Toma(datos.path()), Candado::Resultado::Tomado);

  // Another opening of the file is another holder, as another process is.
  Candado segundo;
  EXPECT_EQ(segundo.Toma(datos.path() + "/"), Candado::Resultado::Ocupado);
  EXPECT_EQ(segundo.Ocupante().proceso, QCoreApplication::applicationPid());
  EXPECT_LE(std::abs(segundo.Ocupante().desde.secsTo(QDateTime::currentDateTime())), 5);
  const QString texto = TextoCandadoOcupado(segundo, datos.path() + "/");
  EXPECT_TRUE(texto.startsWith("Otra restauración está en curso hacia '" + datos.path() + "/' (proceso " +
                               QString::number(QCoreApplication::applicationPid())))
      << texto.toStdString();
  EXPECT_TRUE(texto.contains(", desde el ")) << texto.toStdString();
  EXPECT_TRUE(texto.endsWith("no se restauró nada.")) << texto.toStdString();

  primero.Suelta();
  EXPECT_EQ(segundo.Toma(datos.path()), Candado::Resultado::Tomado);
  // The file stays for the next run; nothing else is written.
  EXPECT_EQ(QDir(datos.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"restaura.candado"});
}

// A holder killed while it holds the lock: the system lets go of it. The
// holder here is flock(1), which writes nothing into the file, so the
// message has no process to name.
TEST(Candado, UnDuenoMuertoNoBloquea) {
  QTemporaryDir datos;
  QProcess dueno;
  // The process that holds the lock is the one killed: the shell opens the
  // file, locks it and becomes `sleep`, which keeps the descriptor.
  dueno.start("sh", {"-c", "exec 9>>\"$1\" && flock -x 9 && exec sleep 60", "sh", Candado::Archivo(datos.path())});
  ASSERT_TRUE(dueno.waitForStarted());
  Candado c;
  QElapsedTimer reloj;
  reloj.start();
  Candado::Resultado r = Candado::Resultado::Tomado;
  while (reloj.elapsed() < 10000) {
    r = c.Toma(datos.path());
    if (r == Candado::Resultado::Ocupado) break;
    c.Suelta();
    QThread::msleep(20);
  }
  ASSERT_EQ(r, Candado::Resultado::Ocupado);
  EXPECT_EQ(TextoCandadoOcupado(c, datos.path()),
            "Otra restauración está en curso hacia '" + datos.path() + "'. Espere a que termine; no se restauró nada.");
  dueno.kill();
  dueno.waitForFinished();
  EXPECT_EQ(c.Toma(datos.path()), Candado::Resultado::Tomado);
}

TEST(Candado, CarpetaDeDatosInexistenteSeDiceYNoSeCrea) {
  QTemporaryDir raiz;
  const QString datos = raiz.path() + "/no-existe/";
  Candado c;
  EXPECT_EQ(c.Toma(datos), Candado::Resultado::Falla);
  EXPECT_TRUE(TextoCandadoOcupado(c, datos).contains("no se pudo abrir el archivo de bloqueo"));
  EXPECT_FALSE(QDir(datos).exists());
}

// A lock file that is not the data directory's own plain file: a second
// name (hard link) of a file kept elsewhere, a symbolic link, a folder. The
// run must not take it, and the file it names keeps its bytes.
TEST(Candado, ArchivoDeBloqueoQueNoEsPropioNoSeToca) {
  QTemporaryDir raiz;
  const QString datos = raiz.path() + "/datos/";
  const QString fuera = raiz.path() + "/precioso.txt";
  QDir().mkpath(datos);
  struct Caso {
    const char* caso;
    std::function<bool()> prepara;
    QString motivo;
  };
  const Caso casos[] = {
      {"enlace-duro", [&] { return ::link(QFile::encodeName(fuera), QFile::encodeName(Candado::Archivo(datos))) == 0; },
       "es otro nombre de un archivo que tiene 2"},
      {"enlace-simbolico", [&] { return QFile::link(fuera, Candado::Archivo(datos)); }, "es un enlace"},
      {"carpeta", [&] { return QDir().mkdir(Candado::Archivo(datos)); }, "no es un archivo"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.caso);
    QFile f(fuera);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("precioso");
    f.close();
    ASSERT_TRUE(k.prepara());
    Candado c;
    EXPECT_EQ(c.Toma(datos), Candado::Resultado::Falla);
    EXPECT_FALSE(c.Tomado());
    const QString texto = TextoCandadoOcupado(c, datos);
    EXPECT_TRUE(texto.contains("no se pudo abrir el archivo de bloqueo")) << texto.toStdString();
    EXPECT_TRUE(texto.contains(k.motivo)) << texto.toStdString();
    c.Suelta();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("precioso"));
    f.close();
    QFile::remove(Candado::Archivo(datos));
    QDir().rmdir(Candado::Archivo(datos));
  }
}

// The window, with another run holding its data directory: "&Proceder" says
// so before the confirmation, writes nothing and leaves the window usable.
TEST(Candado, VentanaConOtraRestauracionLoDiceAntesDeConfirmar) {
  QTemporaryDir raiz;
  const QString datos = raiz.path() + "/datos/";
  QDir().mkpath(datos);
  EscribeRespaldo(raiz.path() + "/respaldos/", {{"clientes.myd", "datos"}});
  Config().rutaDatos = datos;
  Bases().cMiBase = "actual";
  Candado otra;
  ASSERT_EQ(otra.Toma(datos), Candado::Resultado::Tomado);

  frmRestaura ventana(Modo::ExceptuandoVentas);
  ventana.txtRuta->setText(raiz.path() + "/respaldos/");
  ASSERT_EQ(ventana.lstEmpresas->count(), 1);
  Guion().Responde(Boton::Aceptar, "Otra restauración está en curso hacia '" + datos + "' (proceso");
  ventana.Command1->click();
  ASSERT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "ERROR");
  EXPECT_TRUE(ventana.Command1->isEnabled());
  EXPECT_TRUE(ventana.cmdExaminar->isEnabled());
  EXPECT_NE(ventana.result(), QDialog::Accepted);
  EXPECT_EQ(QDir(datos).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"restaura.candado"});
}

}  // namespace
