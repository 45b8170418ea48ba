// The console front end, run as a process. It reads Restaura.ini beside its
// executable, so each test copies the built executable into a folder of its
// own with its own settings, product folder and data directory.
//
// No database server listens here (the product record names a closed port):
// a restore extracts, runs its sales step, and then stops at the structure
// verification, whose "retry?" question gets No, and the run ends with
// status 1 before anything reaches a live database. The complete modes
// against a real server are tested with the integration tests.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "ventanas/Form1.h"

using namespace restaura::pruebas;

namespace {

struct Corrida {
  int salida = -1;
  QString texto;
};

class Consola : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    const QString r = raiz.path();
    programa = r + "/programa/";
    respaldos = r + "/respaldos/";
    datos = r + "/datos/";
    for (const QString& c : {programa, respaldos, datos + "actual", r + "/producto"}) QDir().mkpath(c);
    // The driver the program names is found, so that a run reaches the
    // server's (closed) port rather than failing to load the driver.
    RegistraControladorPrivado(r + "/odbc");
    const QString ejecutable = QStringLiteral(RESTAURA_BINARIOS "/restaura-consola");
    ASSERT_TRUE(QFile::exists(ejecutable)) << "build restaura-consola first";
    ASSERT_TRUE(QFile::copy(ejecutable, programa + "restaura-consola"));
    Graba(programa + "Restaura.ini", ("[Configuración]\nURL de los datos del sistema=" + datos +
                                      "\nRuta de Ondaro Rededed=" + r + "/producto\n").toUtf8());
    Graba(r + "/producto/Registro.ini", "[ODW]\r\nMySQLServer=127.0.0.1\r\nMySQLPuerto=1\r\n");
    Graba(r + "/producto/Ondaro.ini", "[Particulares]\r\nUltima empresa=actual\r\n");
    for (const QString& t : kTablasVentas)
      for (const char* ext : {".frm", ".MYD"}) Graba(datos + "actual/" + t + ext, ("actual " + t + ext).toUtf8());

    for (int k = 1; k <= 2; ++k) {
      std::vector<ArchivoRespaldo> archivos = {{"Clientes.myd", Patron(40000 * k, k)},
                                               {"Productos.FRM", Patron(1234, 10 + k)},
                                               {"AUXILIAR.MDB", Patron(99, 20 + k)}};
      for (const QString& t : kTablasVentas)
        for (const char* ext : {".frm", ".myd", ".myi"}) archivos.push_back({t + ext, "respaldo " + t.toUtf8()});
      OpcionesRespaldo op;
      op.sufijo = QString::number(k);
      op.volumenes = {30000};   // several volumes per company
      sets.push_back(EscribeRespaldo(respaldos, archivos, op));
    }
  }

  Corrida Ejecuta(const QStringList& argumentos, const QString& carpetaTrabajo = {}) {
    QProcess p;
    p.setProgram(programa + "restaura-consola");
    p.setArguments(argumentos);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!carpetaTrabajo.isEmpty()) p.setWorkingDirectory(carpetaTrabajo);
    p.start();
    p.closeWriteChannel();   // standard input is no terminal
    Corrida c;
    if (!p.waitForFinished(120000)) {
      ADD_FAILURE() << "restaura-consola no terminó";
      p.kill();
      p.waitForFinished();
      return c;
    }
    c.texto = QString::fromLocal8Bit(p.readAll());
    c.salida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return c;
  }

  QTemporaryDir raiz;
  QString programa, respaldos, datos;
  std::vector<SetRespaldo> sets;
};

TEST_F(Consola, ListaLosRespaldosConSuFechaYSusEmpresas) {
  const Corrida c = Ejecuta({"--ruta", respaldos});
  EXPECT_EQ(c.salida, 0) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("abr2313G.CAT  Respaldo efectuado el 23 de abril del 2013")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("EMPRESA DE PRUEBA")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("abr2313E1.001")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("abr2313E2.001")) << c.texto.toStdString();
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
}

// The folder is checked as the restore window checks it, with its messages.
TEST_F(Consola, RutaQueNoSirve) {
  QDir().mkpath(raiz.path() + "/vacia");
  struct Caso { QString ruta; QString mensaje; };
  const Caso casos[] = {
      {raiz.path() + "/no-hay", "ERROR: La ruta indicada ('" + raiz.path() + "/no-hay') no existe"},
      {" " + raiz.path() + "/vacia ", "ERROR: La ruta indicada ('" + raiz.path() + "/vacia') no contiene respaldos"},
  };
  for (const Caso& k : casos) {
    for (const QStringList& mas : {QStringList{}, QStringList{"--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"}}) {
      const Corrida c = Ejecuta(QStringList{"--ruta", k.ruta} + mas);
      EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
      EXPECT_TRUE(c.texto.contains(k.mensaje)) << c.texto.toStdString();
      EXPECT_FALSE(c.texto.contains("Confirme")) << c.texto.toStdString();
    }
  }
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
}

// A backup that is not in the folder is named as given, whatever it holds.
TEST_F(Consola, RespaldoQueNoEstaSeNombraComoSeEscribio) {
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "YYY.CAT", "--modo", "todo", "--si"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("ERROR: El respaldo 'YYY.CAT' no está en la ruta '" + respaldos + "'"))
      << c.texto.toStdString();
}

// The folder given with spaces around it: listed and restored from the same
// folder.
TEST_F(Consola, RutaConEspaciosAlrededor) {
  const Corrida c = Ejecuta({"--ruta", "  " + respaldos + "  ", "--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"});
  EXPECT_FALSE(c.texto.contains("Error No.")) << c.texto.toStdString();
  EXPECT_EQ(Lee(datos + "temporalita1/clientes.MYD"), Patron(40000, 1));
}

const QString kSinServidor =
    "ERROR: No hay conexión con el servidor. ¿Desea reintentar abrir la base de datos? No";

TEST_F(Consola, RestauraTodoExceptuandoVentas) {
  // The backup named in another case, the folder relative to where the
  // program is started.
  const Corrida c = Ejecuta({"--ruta", "respaldos", "--respaldo", "ABR2313g.cat", "--modo", "todo", "--si"},
                            raiz.path());
  // two companies: each replaces the current company in turn, said before
  // the confirmation
  EXPECT_TRUE(c.texto.contains("Restaurar: Confirme si desea restaurar la información desde el respaldo elegido:\n"
                               "abr2313G.CAT (Respaldo efectuado el 23 de abril del 2013)\n\n"
                               "El respaldo tiene 2 empresas y cada una reemplazará, una tras otra, a 'actual'"))
      << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("  abr2313E2.001  EMPRESA DE PRUEBA\n")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("y ahí se conserva. Sí\n")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("Porcentaje restaurado: 100%")) << c.texto.toStdString();
  // The first company reaches the verification, which finds no server.
  EXPECT_TRUE(c.texto.trimmed().endsWith(kSinServidor)) << c.texto.toStdString();
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  const QString t = datos + "temporalita1/";
  EXPECT_EQ(Lee(t + "clientes.MYD"), Patron(40000, 1));
  EXPECT_EQ(Lee(t + "productos.frm"), Patron(1234, 11));
  EXPECT_EQ(Lee(t + "reportes/AUXILIAR.MDB"), Patron(99, 21));
  EXPECT_EQ(Lee(t + "tickets.MYD"), "actual tickets.MYD");
  EXPECT_EQ(Lee(t + "tickets.MYI"), "respaldo tickets");
  // The live company was not touched.
  EXPECT_EQ(Lee(datos + "actual/tickets.MYD"), "actual tickets.MYD");
  EXPECT_FALSE(QFile::exists(datos + "dshactual"));
}

TEST_F(Consola, RestauraVentasConservaSoloLasVentasDelRespaldo) {
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "ventas", "--si"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.trimmed().endsWith(kSinServidor)) << c.texto.toStdString();
  const QString t = datos + "temporalita1/";
  // The backup's sales tables, and the mark that makes the folder the restore's.
  EXPECT_EQ(QDir(t).entryList(QDir::Files, QDir::Name),
            (QStringList{"devolucionpdv.MYD", "devolucionpdv.frm", "devolucionpdvdet.MYD", "devolucionpdvdet.frm",
                         "restaura-temporal.opt", "tickets.MYD", "tickets.frm", "ticketsdetalle.MYD",
                         "ticketsdetalle.frm"}));
  EXPECT_EQ(Lee(t + "tickets.MYD"), "respaldo tickets");
}

TEST_F(Consola, SinSiLaConfirmacionSeDeclinaSinTerminal) {
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("y ahí se conserva. No\n")) << c.texto.toStdString();
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
}

TEST_F(Consola, CatalogoHostilSeRechazaYLaSalidaLoDice) {
  QDir().mkpath(raiz.path() + "/hostil");
  OpcionesRespaldo op;
  op.codigoFecha = "may0113";
  EscribeRespaldo(raiz.path() + "/hostil", {{"../../fuera.myd", "x"}, {"bien.myd", "y"}}, op);
  const Corrida c = Ejecuta({"--ruta", raiz.path() + "/hostil", "--respaldo", "may0113G.CAT", "--modo", "todo", "--si"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("ERROR: ")) << c.texto.toStdString();
  EXPECT_FALSE(QFile::exists(raiz.path() + "/fuera.myd"));
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
  EXPECT_TRUE(c.texto.contains("may0113E1.001  EMPRESA DE PRUEBA: no se restauró: Error No. 13: El catálogo")) << c.texto.toStdString();
}

TEST_F(Consola, VolumenQueFaltaSinTerminalSeCancela) {
  QFile::remove(respaldos + sets[0].volumenes[1]);
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("Insertar disco: Inserte en la unidad " + respaldos + ": el disco 2 del respaldo. Cancelar"))
      << c.texto.toStdString();
  // The first company was given up; the second one was extracted whole.
  EXPECT_EQ(Lee(datos + "temporalita2/clientes.MYD"), Patron(80000, 2));
}

// Wrong options say what is wrong in Spanish, with none of the option
// library's own words.
TEST_F(Consola, OpcionesIncorrectas) {
  struct Caso { QStringList argumentos; QString mensaje; };
  const Caso casos[] = {
      {{}, "falta la opción obligatoria --ruta"},
      {{"--respaldo", "abr2313G.CAT", "--modo", "todo"}, "falta la opción obligatoria --ruta"},
      {{"--ruta"}, "a la opción --ruta le falta su valor (CARPETA)"},
      {{"--ruta", respaldos, "--modo", "todo"}, "--modo requiere --respaldo"},
      {{"--ruta", respaldos, "--respaldo", "abr2313G.CAT"}, "--respaldo requiere --modo o --comprueba"},
      {{"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todas"}, "--modo debe ser todo o ventas"},
      {{"--ruta", respaldos, "--si"}, "--si requiere --respaldo"},
      {{"--ruta", respaldos, "--otra"}, "no se esperaba: --otra"},
      {{"--ruta", respaldos, "--respaldo", "x", "--comprueba", "--si"}, "--si no puede usarse junto con --comprueba"},
  };
  for (const Caso& k : casos) {
    const Corrida c = Ejecuta(k.argumentos);
    EXPECT_EQ(c.salida, 2) << k.argumentos.join(' ').toStdString() << "\n" << c.texto.toStdString();
    EXPECT_TRUE(c.texto.startsWith("Opciones incorrectas: " + k.mensaje + "\nUse --help para ver las opciones.\n"))
        << c.texto.toStdString();
    for (const char* ingles : {"required", "requires", "excludes", "expected", "argument", "missing", "following"})
      EXPECT_FALSE(c.texto.contains(ingles, Qt::CaseInsensitive)) << c.texto.toStdString();
  }
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
}

// The start-up of the windows runs first: without the product's settings
// record it says so, the question to edit the settings gets No, and nothing
// is restored.
TEST_F(Consola, SinRegistroDelProductoNoRestaura) {
  QFile::remove(raiz.path() + "/producto/Registro.ini");
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("debe indicarse la ruta correcta de Ondaro Rededed")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("Editar INI: ¿Desea editar el archivo de configuración? No")) << c.texto.toStdString();
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
}

// With a terminal the question is asked and the answer read ("script" gives
// the program a pseudo-terminal).
TEST_F(Consola, ConTerminalPreguntaYLeeLaRespuesta) {
  // After a Yes the restore runs until the verification, whose retry
  // question is answered on the terminal too.
  struct Caso { QByteArray entrada; bool confirmada; };
  const Caso casos[] = {{"s\nn\n", true}, {"n\n", false}, {"quizá\nsí\nno\n", true}, {"\n", false}};
  for (const Caso& c : casos) {
    QDir(datos + "temporalita1").removeRecursively();
    QDir(datos + "temporalita2").removeRecursively();
    QProcess p;
    p.setProgram("script");
    p.setArguments({"-qec",
                    programa + "restaura-consola --ruta " + respaldos + " --respaldo abr2313G.CAT --modo todo",
                    "/dev/null"});
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start();
    ASSERT_TRUE(p.waitForStarted()) << "script (util-linux) is needed";
    p.write(c.entrada);
    if (!p.waitForFinished(30000)) {
      p.kill();
      p.waitForFinished();
      ADD_FAILURE() << "restaura-consola no terminó con la entrada " << c.entrada.toStdString();
      continue;
    }
    const QString texto = QString::fromUtf8(p.readAll());
    EXPECT_EQ(p.exitCode(), 1) << c.entrada.toStdString() << texto.toStdString();
    EXPECT_TRUE(texto.contains("y ahí se conserva. [s/n]")) << texto.toStdString();
    // on a terminal the progress is one line rewritten in place
    EXPECT_EQ(texto.contains("%\rdatos1 | Restaurando archivo"), c.confirmada) << texto.toStdString();
    EXPECT_EQ(texto.contains("¿Desea reintentar abrir la base de datos? [s/n]"), c.confirmada) << texto.toStdString();
    EXPECT_EQ(QFile::exists(datos + "temporalita1/clientes.MYD"), c.confirmada) << c.entrada.toStdString();
  }
}

// Every message is Spanish, also where the reason of a failure comes from
// the system or from Qt.
TEST_F(Consola, RegistroQueNoSePuedeEscribirSeAvisaEnEspanol) {
  // a record that reads but refuses every write, even to root
  const QString registro = raiz.path() + "/producto/Registro.ini";
  QFile::remove(registro);
  ASSERT_TRUE(QFile::link("/proc/version", registro));
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("No se pueden guardar los datos de conexión")) << c.texto.toStdString();
  for (const char* ingles : {"denied", "writable", "No such", "not permitted", "Unknown error", "file system"})
    EXPECT_FALSE(c.texto.contains(ingles, Qt::CaseInsensitive)) << c.texto.toStdString();
}

TEST_F(Consola, AyudaYVersionEnEspanol) {
  const Corrida c = Ejecuta({"--help"});
  EXPECT_EQ(c.salida, 0);
  EXPECT_TRUE(c.texto.contains("Uso: restaura-consola [OPCIONES]")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("--modo todo|ventas Requiere: --respaldo")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("--si Requiere: --respaldo Excluye: --comprueba")) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("--version")) << c.texto.toStdString();
  for (const char* ingles : {"Usage", "OPTIONS", "REQUIRED", "Needs", "Excludes", "TEXT"})
    EXPECT_FALSE(c.texto.contains(ingles)) << ingles << "\n" << c.texto.toStdString();

  // the version the main window shows, with no other option needed
  for (const QStringList& a : {QStringList{"--version"}, QStringList{"--ruta", respaldos, "--version"}}) {
    const Corrida v = Ejecuta(a);
    EXPECT_EQ(v.salida, 0) << v.texto.toStdString();
    EXPECT_EQ(v.texto, restaura::TituloForm1() + "\n");
  }
}

// Into a file or a pipe (cron, ssh, tee) the progress is one line per file,
// never a line per piece, and no carriage return: the log of a run reads
// line by line.
TEST_F(Consola, SalidaQueNoEsTerminalUnaLineaPorArchivoSinRetornos) {
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_FALSE(c.texto.contains('\r'));
  const QStringList lineas = c.texto.split('\n');
  // the first company: 21 files, over several volumes and many pieces
  int deArchivos = 0;
  for (int i = 1; i <= 21; ++i) {
    const QString archivo = QString("datos1 | Restaurando archivo %1: ").arg(i);
    int veces = 0;
    for (const QString& l : lineas) veces += l.startsWith(archivo) ? 1 : 0;
    // once, and once more for the one being copied when the set reaches 100 %
    EXPECT_GE(veces, 1) << archivo.toStdString() << "\n" << c.texto.toStdString();
    EXPECT_LE(veces, 2) << archivo.toStdString() << "\n" << c.texto.toStdString();
    deArchivos += veces;
  }
  EXPECT_EQ(deArchivos, 22) << c.texto.toStdString();
  EXPECT_EQ(lineas.filter("Restaurando archivo").size(), deArchivos);
  EXPECT_TRUE(lineas.contains("datos1 | Restaurando archivo 1: Clientes.myd | Porcentaje restaurado: 0%"))
      << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("| Porcentaje restaurado: 100%\n")) << c.texto.toStdString();
  for (const QString& l : lineas) EXPECT_LT(l.size(), 600) << l.left(200).toStdString();
}

// System errors are told in Spanish, as every other message: the run's lock
// file that is a link is refused in the lock's own words.
TEST_F(Consola, ErrorDelSistemaEnEspanol) {
  ASSERT_TRUE(QFile::link(raiz.path() + "/otro", datos + "restaura.candado"));
  const Corrida c = Ejecuta({"--ruta", respaldos, "--respaldo", "abr2313G.CAT", "--modo", "todo", "--si"});
  EXPECT_EQ(c.salida, 1) << c.texto.toStdString();
  EXPECT_TRUE(c.texto.contains("no se pudo abrir el archivo de bloqueo '" + datos +
                               "restaura.candado' (es un enlace, no un archivo)"))
      << c.texto.toStdString();
  EXPECT_FALSE(c.texto.contains("symbolic", Qt::CaseInsensitive)) << c.texto.toStdString();
  EXPECT_FALSE(QFile::exists(datos + "temporalita1"));
}

}  // namespace
