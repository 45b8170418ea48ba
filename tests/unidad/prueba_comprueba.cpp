// The check of a backup set: it reads every company the way a restore
// reads it and says whether a restore could run, writing nothing; where the
// restore has a rule (the space it needs, a set with bytes left over), the
// check and the restore answer alike.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/VistaPrueba.h"
#include "lib/BasesDD.h"
#include "lib/Biblioteca.h"
#include "lib/Candado.h"
#include "lib/Costuras.h"
#include "restore/BaseTemporal.h"
#include "restore/Comprueba.h"
#include "restore/Restaura.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// Every file under a folder with its bytes: what "writes nothing" is held to.
std::map<QString, QByteArray> Todo(const QString& carpeta) {
  std::map<QString, QByteArray> r;
  QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString ruta = it.next();
    r[ruta] = it.fileInfo().isDir() ? QByteArray("<carpeta>") : Lee(ruta);
  }
  return r;
}

Boton Rinde(const Caja& c) { return c.botones == Botones::AceptarCancelar ? Boton::Cancelar : Boton::Aceptar; }

class Comprueba : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    respaldos = raiz.path() + "/respaldos/";
    datos = raiz.path() + "/datos/";
    QDir().mkpath(datos + "actual");
    Graba(datos + "actual/clientes.MYD", Patron(5000, 9));
    for (int k = 1; k <= 2; ++k) {
      std::vector<ArchivoRespaldo> archivos = {{"Clientes.myd", Patron(40000 * k, k)},
                                               {"vacia.myd", QByteArray()},
                                               {"Productos.FRM", Patron(1234, 10 + k)},
                                               {"AUXILIAR.MDB", Patron(99, 20 + k)}};
      OpcionesRespaldo op;
      op.sufijo = QString::number(k);
      op.descripcion = QStringLiteral("EMPRESA %1").arg(k);
      op.volumenes = {20000, 20000};  // three volumes each
      sets.push_back(EscribeRespaldo(respaldos, archivos, op));
    }
    Guion().RespondeCon(Rinde);
    Bases().cMiBase = "actual";
  }
  void TearDown() override {
    Biblioteca::QuitaFallas();
    PonPasoVerificacion({});
    Bases().cMiBase.clear();
  }

  Comprobacion Corre(Modo modo = Modo::ExceptuandoVentas, const QString& actual = "actual",
                     const QString& carpetaDatos = {}) {
    lineas.clear();
    Bases().cMiBase = actual;
    return CompruebaRespaldo(respaldos, "abr2313G.CAT", modo, carpetaDatos.isEmpty() ? datos : carpetaDatos,
                             [this](const QString& l) { lineas << l; });
  }

  // The restore of the same set in this process, the steps after the sales
  // step left out (no server here).
  FinProceder Restaura(Modo modo = Modo::ExceptuandoVentas) {
    PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return true; });
    Guion().Reinicia();
    Guion().RespondeCon([](const Caja& c) { return c.titulo == "Restaurar" ? Boton::Si : Rinde(c); });
    VistaPrueba vista(modo, respaldos, datos);
    return ProcedeRestauracion(vista, 1, LlenaEmpresas(respaldos, "abr2313G.CAT"));
  }

  QTemporaryDir raiz;
  QString respaldos, datos;
  std::vector<SetRespaldo> sets;
  QStringList lineas;
};

TEST_F(Comprueba, UnRespaldoCompletoSePuedeRestaurarYNadaSeEscribe) {
  const auto antes = Todo(raiz.path());
  const Comprobacion c = Corre();
  EXPECT_TRUE(c.PuedeRestaurarse()) << lineas.join('\n').toStdString();
  EXPECT_EQ(Todo(raiz.path()), antes);
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join('\n').toStdString();
  ASSERT_GE(lineas.size(), 4);
  EXPECT_TRUE(lineas[0].startsWith("abr2313E1.001  EMPRESA 1: correcta; 3 volúmenes, 4 archivos, 40.4 KB; "
                                   "sus tablas reemplazarán a las de 'actual'"))
      << lineas[0].toStdString();
  EXPECT_TRUE(lineas[1].contains("abr2313E2.001  EMPRESA 2: correcta; 3 volúmenes")) << lineas[1].toStdString();
  // who may write, and what a reading of bytes cannot see
  EXPECT_TRUE(AlgunaContiene(lineas, "puede escribir en la carpeta de datos")) << lineas.join('\n').toStdString();
  EXPECT_TRUE(AlgunaContiene(lineas, "No se verificó el contenido de las tablas")) << lineas.join('\n').toStdString();
  EXPECT_TRUE(lineas.last().startsWith("Se puede restaurar: 2 empresas")) << lineas.last().toStdString();
  ASSERT_EQ(c.empresas.size(), 2u);
  EXPECT_EQ(c.empresas[1].bytes, 80000 + 1234 + 99);
  EXPECT_GT(c.libres, c.necesarios);

  Corre(Modo::AcumuladaVentas);
  EXPECT_TRUE(lineas[0].endsWith("sus ventas se acumularán en 'actual'")) << lineas[0].toStdString();

  // The product's name in another case: the name the restore uses.
  QDir().rename(datos + "actual", datos + "datos1");
  Corre(Modo::ExceptuandoVentas, "DATOS1");
  EXPECT_TRUE(lineas[0].endsWith("sus tablas reemplazarán a las de 'datos1' (las de ahora quedarán en 'dshdatos1')"))
      << lineas[0].toStdString();
}

// One fault per case in the first company's set; the second company stays
// good and is still checked.
struct CasoMalo {
  const char* nombre;
  std::function<void(const SetRespaldo&)> dana;
  const char* dice;   // in the first company's line
};

TEST_F(Comprueba, UnRespaldoDanadoNoSePuedeRestaurar) {
  const std::vector<CasoMalo> casos = {
      {"falta un volumen intermedio", [](const SetRespaldo& s) { QFile::remove(s.carpeta + s.volumenes[1]); },
       "Falta el volumen 2 (abr2313E1.002): el archivo 'Clientes.myd' queda incompleto"},
      {"último volumen cortado",
       [](const SetRespaldo& s) {
         QFile f(s.carpeta + s.volumenes.last());
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         f.resize(f.size() - 10);
       },
       "Falta el volumen 4 (abr2313E1.004): el archivo 'AUXILIAR.MDB' queda incompleto y faltan 10 bytes"},
      {"entrada del catálogo cortada",
       [](const SetRespaldo& s) {
         QByteArray c = Lee(s.carpeta + s.catalogo);
         Graba(s.carpeta + s.catalogo, c.left(c.indexOf("\"AUXILIAR") + 6));
       },
       "falta la comilla que cierra el nombre"},
      {"longitud no numérica",
       [](const SetRespaldo& s) {
         Graba(s.carpeta + s.catalogo, Lee(s.carpeta + s.catalogo).replace(",1234", ",12x4"));
       },
       "la longitud no es un número"},
      {"bytes de más en el último volumen",
       [](const SetRespaldo& s) {
         QFile f(s.carpeta + s.volumenes.last());
         ASSERT_TRUE(f.open(QIODevice::Append));
         f.write("sobra");
       },
       "El volumen 3 (abr2313E1.003) tiene 5 bytes más de los que suma el catálogo"},
      {"una entrada del catálogo 100 bytes corta",
       [](const SetRespaldo& s) {
         Graba(s.carpeta + s.catalogo, Lee(s.carpeta + s.catalogo).replace(",1234", ",1134"));
       },
       "El volumen 3 (abr2313E1.003) tiene 100 bytes más de los que suma el catálogo"},
      {"un volumen de más",
       [](const SetRespaldo& s) { Graba(s.carpeta + s.base + ".004", "x"); },
       "Sobra el volumen 4 (abr2313E1.004): el catálogo termina en el volumen 3"},
      {"primer volumen sin encabezado",
       [](const SetRespaldo& s) { Graba(s.carpeta + s.volumenes[0], "corto"); },
       "no tiene encabezado"},
      {"sin catálogo", [](const SetRespaldo& s) { QFile::remove(s.carpeta + s.catalogo); }, "Error No. 53"},
  };
  for (const CasoMalo& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    QDir(respaldos).removeRecursively();
    sets.clear();
    SetUp();
    caso.dana(sets[0]);
    const auto antes = Todo(raiz.path());
    const Comprobacion c = Corre();
    EXPECT_FALSE(c.PuedeRestaurarse());
    EXPECT_EQ(Todo(raiz.path()), antes);
    ASSERT_GE(lineas.size(), 3);
    EXPECT_TRUE(lineas[0].startsWith("abr2313E1.001")) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains(": no se puede restaurar: ")) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains(QString::fromUtf8(caso.dice))) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[1].contains("EMPRESA 2: correcta")) << lineas[1].toStdString();
    EXPECT_TRUE(lineas.last().startsWith("No se puede restaurar: no se pueden restaurar abr2313E1.001"))
        << lineas.last().toStdString();
  }
}

// A set whose volumes hold more than its catalog adds up to would be
// extracted shifted (each file holding bytes of the next): the restore
// refuses it before writing, in the check's words, and a volume on a disk
// inserted later is caught at the end of the extraction.
TEST_F(Comprueba, LaRestauracionRechazaLosBytesDeMasComoLaComprobacion) {
  QDir(respaldos).removeRecursively();
  OpcionesRespaldo op;
  op.volumenes = {3000};
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"a.myd", Patron(2000, 1)}, {"b.myd", Patron(3000, 2)}}, op);
  Graba(set.carpeta + set.catalogo, Lee(set.carpeta + set.catalogo).replace(",2000", ",1900"));

  EXPECT_FALSE(Corre().PuedeRestaurarse());
  const QString palabras = "El volumen 2 (abr2313E1.002) tiene 100 bytes más de los que suma el catálogo (4900)";
  EXPECT_TRUE(lineas[0].contains(palabras)) << lineas[0].toStdString();

  EXPECT_EQ(Restaura(), FinProceder::Incompleta);
  EXPECT_TRUE(AlgunaContiene(Guion().Textos(), palabras)) << Guion().Textos().join('\n').toStdString();
  EXPECT_FALSE(QDir(datos + "temporalita1").exists());

  // The second volume on a disk of its own: only its reading can tell.
  const QString aparte = raiz.path() + "/disco2";
  QDir().mkpath(aparte);
  ASSERT_TRUE(QFile::rename(set.carpeta + set.volumenes[1], aparte + "/" + set.volumenes[1]));
  PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return true; });
  Guion().Reinicia();
  Guion().RespondeCon([&](const Caja& c) {
    if (c.titulo == "Restaurar") return Boton::Si;
    if (c.titulo != "Insertar disco") return Rinde(c);
    QFile::rename(aparte + "/" + set.volumenes[1], set.carpeta + set.volumenes[1]);
    return Boton::Aceptar;
  });
  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, datos);
  EXPECT_EQ(ProcedeRestauracion(vista, 1, LlenaEmpresas(respaldos, "abr2313G.CAT")), FinProceder::Incompleta);
  EXPECT_TRUE(AlgunaContiene(Guion().Textos(), palabras)) << Guion().Textos().join('\n').toStdString();
  EXPECT_FALSE(QDir(datos + "temporalita1").exists());
}

TEST_F(Comprueba, UnVolumenQueFaltaSePideComoEnUnaRestauracion) {
  const QString segundo = respaldos + sets[0].volumenes[1];
  const QString aparte = raiz.path() + "/disco2";
  ASSERT_TRUE(QFile::rename(segundo, aparte));
  // The disk is "inserted" when the prompt is answered.
  Guion().RespondeCon([&](const Caja& c) {
    if (c.titulo == "Insertar disco") QFile::rename(aparte, segundo);
    return Boton::Aceptar;
  });
  const Comprobacion c = Corre();
  EXPECT_TRUE(c.PuedeRestaurarse()) << lineas.join('\n').toStdString();
  ASSERT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(Guion().Cajas()[0].texto, "Inserte en la unidad " + respaldos + ": el disco 2 del respaldo.");
}

TEST_F(Comprueba, LineaFinalEnBlancoSeRestauraComoEnUnaRestauracion) {
  QDir(respaldos).removeRecursively();
  OpcionesRespaldo op;
  op.lineaFinalEnBlanco = true;
  EscribeRespaldo(respaldos, {{"a.myd", Patron(100)}}, op);
  EXPECT_TRUE(Corre().PuedeRestaurarse()) << lineas.join('\n').toStdString();
  EXPECT_TRUE(lineas[0].contains("correcta; 1 volumen, 1 archivo, 100 bytes")) << lineas[0].toStdString();
}

// What a run writes at its peak, from the catalog and the current company.
TEST_F(Comprueba, EspacioNecesarioCuentaLoQueLaCorridaEscribe) {
  constexpr std::int64_t M = 1 << 20;
  const std::vector<EntradaCatalogo> catalogo = {
      {"Clientes.MYD", 300 * M},  {"clientes.myi", 100 * M}, {"clientes.frm", 9000},
      {"productos.myd", 200 * M},  // no index in the set: the repair builds one
      {"tickets.MYD", 50 * M},    {"tickets.MYI", 10 * M},   {"Ventas.rpt", 1 * M}};
  const std::int64_t total = 661 * M + 9000;
  // The current company: its sales tables are what "todo" copies in.
  Graba(datos + "actual/tickets.MYD", QByteArray());
  QFile(datos + "actual/tickets.MYD").resize(700 * M);   // sparse
  Graba(datos + "actual/tickets.MYI", Patron(M));
  Graba(datos + "actual/tickets.frm", Patron(1000));

  struct Caso {
    const char* nombre;
    Modo modo;
    QString actual;
    TamanosRestauracion tamanos;
  };
  const std::vector<Caso> casos = {
      {"todo, con las ventas actuales", Modo::ExceptuandoVentas, datos + "actual/",
       {total, 701 * M, 0, 701 * M + 1000}},
      {"todo, sin empresa actual", Modo::ExceptuandoVentas, "", {total, 400 * M, 0, 0}},
      {"ventas: solo las del respaldo", Modo::AcumuladaVentas, datos + "actual/", {total, 400 * M, 60 * M, 0}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const TamanosRestauracion t = TamanosDeRestauracion(catalogo, c.modo, c.actual);
    EXPECT_EQ(t.respaldo, c.tamanos.respaldo);
    EXPECT_EQ(t.mayorTabla, c.tamanos.mayorTabla);
    EXPECT_EQ(t.ventasRespaldo, c.tamanos.ventasRespaldo);
    EXPECT_EQ(t.ventasActuales, c.tamanos.ventasActuales);
  }
  // The set, the current sales copied in and the largest table again, with
  // 10 % more; a small run still keeps 64 MiB in reserve.
  const TamanosRestauracion todo{1000 * M, 300 * M, 0, 200 * M};
  EXPECT_EQ(EspacioNecesario(todo, Modo::ExceptuandoVentas), 1500 * M + 150 * M);
  const TamanosRestauracion ventas{1000 * M, 300 * M, 400 * M, 0};
  EXPECT_EQ(EspacioNecesario(ventas, Modo::AcumuladaVentas), 1400 * M + 140 * M);
  EXPECT_EQ(EspacioNecesario({M, M, 0, 0}, Modo::ExceptuandoVentas), 2 * M + 64 * M);
}

// The check and the restore hold to one figure: after a failed run left
// its temporary database behind, both count it as free (the restore
// empties it first), and both refuse when even that is not enough.
TEST_F(Comprueba, ElEspacioEsElMismoParaLaComprobacionYLaRestauracion) {
  QDir().mkpath(datos + "temporalita1/reportes");
  MarcaBaseTemporal(datos + "temporalita1", datos);
  Graba(datos + "temporalita1/clientes.MYD", Patron(40 << 20, 3));
  Graba(datos + "temporalita1/reportes/AUXILIAR.MDB", Patron(1 << 20, 4));
  const std::int64_t dejado = TamanoCarpeta(datos + "temporalita1/");
  // One company only, so that one temporary database is at stake.
  for (const QString& v : sets[1].volumenes) QFile::remove(respaldos + v);
  const std::vector<EntradaCatalogo> catalogo = {{"Clientes.myd", 40000}, {"vacia.myd", 0},
                                                  {"Productos.FRM", 1234}, {"AUXILIAR.MDB", 99}};
  const std::int64_t necesario =
      EspacioNecesario(TamanosDeRestauracion(catalogo, Modo::ExceptuandoVentas, datos + "actual/"), Modo::ExceptuandoVentas);
  struct Caso {
    const char* nombre;
    std::int64_t libres;
    bool alcanza;
  };
  const Caso casos[] = {
      {"no alcanza ni con ella", necesario - (42 << 20), false},
      {"alcanza contando la base temporal", necesario - (40 << 20), true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Biblioteca::FijaEspacioLibre(c.libres);
    const Comprobacion comprobacion = Corre();
    EXPECT_EQ(comprobacion.PuedeRestaurarse(), c.alcanza) << lineas.join('\n').toStdString();
    EXPECT_EQ(comprobacion.necesarios, necesario);
    EXPECT_EQ(comprobacion.libres, c.libres + dejado);
    if (!c.alcanza) {
      EXPECT_TRUE(lineas.last().contains("No hay espacio suficiente en '" + datos + "' para restaurar abr2313E1.001: "
                                         "se necesitan"))
          << lineas.last().toStdString();
    }
    const FinProceder fin = Restaura();
    EXPECT_EQ(fin == FinProceder::Completa, c.alcanza) << Guion().Textos().join('\n').toStdString();
    if (!c.alcanza) {
      EXPECT_TRUE(AlgunaContiene(Guion().Textos(), "No hay espacio suficiente")) << Guion().Textos().join('\n').toStdString();
      // the same figures in both
      EXPECT_TRUE(lineas.last().contains(TextoEspacio({comprobacion.necesarios, comprobacion.libres, {}})))
          << lineas.last().toStdString();
      EXPECT_TRUE(AlgunaContiene(Guion().Textos(), TextoEspacio({comprobacion.necesarios, comprobacion.libres, {}})));
      // what the earlier run left is still there for a look
      EXPECT_TRUE(QFile::exists(datos + "temporalita1/clientes.MYD"));
    }
  }
}

TEST_F(Comprueba, UnaRestauracionEnCursoSeVeSinTomarElCandado) {
  // No lock file: no restore runs, and the check does not create one.
  Comprobacion c = Corre();
  EXPECT_TRUE(c.PuedeRestaurarse());
  EXPECT_FALSE(QFile::exists(Candado::Archivo(datos)));

  const QByteArray ruta = QFile::encodeName(Candado::Archivo(datos));
  const int fd = ::open(ruta.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  // flock locks belong to the open file: another open of it conflicts even
  // within this process, as another process's would.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  c = Corre();
  EXPECT_FALSE(c.PuedeRestaurarse());
  EXPECT_TRUE(lineas.last().contains("Hay una restauración en curso en '" + datos + "'")) << lineas.last().toStdString();
  ::flock(fd, LOCK_UN);
  EXPECT_TRUE(Corre().PuedeRestaurarse());
  // The check let go of it at once: a restore can take it.
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ::close(fd);
}

// The current company under the restore's own rule and words.
TEST_F(Comprueba, EmpresaActualYCarpetaDeDatos) {
  struct Caso {
    Modo modo;
    QString actual;
    QString carpetaDatos;
    const char* dice;
  };
  const std::vector<Caso> casos = {
      {Modo::ExceptuandoVentas, "", datos, "No se puede restaurar sobre la empresa actual (''): el producto no indica"},
      {Modo::ExceptuandoVentas, "../x", datos, "No se puede restaurar sobre la empresa actual ('../x'): el nombre tiene"},
      {Modo::ExceptuandoVentas, "mysql", datos, "es una base de datos del propio servidor"},
      {Modo::ExceptuandoVentas, "temporalita1", datos, "usa para sus propias bases de datos"},
      {Modo::ExceptuandoVentas, "Duruzerivorar", datos, "es la base de datos general del producto"},
      {Modo::AcumuladaVentas, "otra", datos, "La base de datos actual 'otra' no está en"},
      {Modo::ExceptuandoVentas, "actual", raiz.path() + "/no-hay/", "La carpeta de datos"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.dice);
    const Comprobacion c = Corre(caso.modo, caso.actual, caso.carpetaDatos);
    EXPECT_FALSE(c.PuedeRestaurarse());
    EXPECT_TRUE(lineas.last().contains(QString::fromUtf8(caso.dice))) << lineas.last().toStdString();
  }
  EXPECT_FALSE(QFile::exists(raiz.path() + "/no-hay"));
}

// Who may write where a restore writes; a read-only file system is said as
// such (a small tmpfs, mounted read-only; needs root).
TEST_F(Comprueba, PermisoDeEscrituraDeLaCarpetaDeDatos) {
  EXPECT_EQ(SinPermisoDeEscritura(datos), QString());
  EXPECT_TRUE(SinPermisoDeEscritura(raiz.path() + "/no-hay/").contains("no existe"));
  const QString solo = raiz.path() + "/solo";
  QDir().mkpath(solo);
  if (::mount("tmpfs", QFile::encodeName(solo).constData(), "tmpfs", MS_RDONLY, "size=16k") != 0)
    GTEST_SKIP() << "no se pudo montar un tmpfs (hace falta root)";
  const QString sin = SinPermisoDeEscritura(solo + "/");
  ::umount2(QFile::encodeName(solo).constData(), MNT_DETACH);
  EXPECT_TRUE(sin.startsWith("El usuario '")) << sin.toStdString();
  EXPECT_TRUE(sin.contains("no puede escribir en '" + solo + "' (es un sistema de archivos de sólo lectura)"))
      << sin.toStdString();
}

}  // namespace
