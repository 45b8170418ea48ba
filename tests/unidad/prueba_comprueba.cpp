// The check of a backup set: it reads every company the way a restore
// reads it and says whether a restore could run, writing nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "lib/Candado.h"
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
  }

  Comprobacion Corre(Modo modo = Modo::ExceptuandoVentas, const QString& actual = "actual") {
    lineas.clear();
    return CompruebaRespaldo(respaldos, "abr2313G.CAT", modo, datos, actual,
                             [this](const QString& l) { lineas << l; });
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
  ASSERT_EQ(lineas.size(), 3);
  EXPECT_TRUE(lineas[0].startsWith("abr2313E1.001  EMPRESA 1: correcta; 3 volúmenes, 4 archivos, 40.4 KB; "
                                   "sus tablas reemplazarán a las de 'actual'"))
      << lineas[0].toStdString();
  EXPECT_TRUE(lineas[1].contains("abr2313E2.001  EMPRESA 2: correcta; 3 volúmenes")) << lineas[1].toStdString();
  EXPECT_TRUE(lineas[2].startsWith("Se puede restaurar: 2 empresas")) << lineas[2].toStdString();
  ASSERT_EQ(c.empresas.size(), 2u);
  EXPECT_EQ(c.empresas[1].bytes, 80000 + 1234 + 99);
  EXPECT_GT(c.libres, c.necesarios);

  Corre(Modo::AcumuladaVentas);
  EXPECT_TRUE(lineas[0].endsWith("sus ventas se acumularán en 'actual'")) << lineas[0].toStdString();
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
      {"un volumen de más",
       [](const SetRespaldo& s) { Graba(s.carpeta + s.base + ".004", "x"); },
       "Sobra el volumen 4 (abr2313E1.004)"},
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
    ASSERT_EQ(lineas.size(), 3);
    EXPECT_TRUE(lineas[0].startsWith("abr2313E1.001")) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains(": no se puede restaurar: ")) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains(QString::fromUtf8(caso.dice))) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[1].contains("EMPRESA 2: correcta")) << lineas[1].toStdString();
    EXPECT_TRUE(lineas[2].startsWith("No se puede restaurar: no se pueden restaurar abr2313E1.001"))
        << lineas[2].toStdString();
  }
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

TEST_F(Comprueba, FaltaEspacioCuandoLaCopiaApartadaNoCabe) {
  // A current company larger than any disk here (a sparse file): setting it
  // aside cannot fit, while merging sales sets nothing aside.
  {
    QFile f(datos + "actual/grande.MYD");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(15ll << 40)) << "the file system cannot hold a sparse file of 15 TiB";
  }
  Comprobacion c = Corre();
  EXPECT_FALSE(c.PuedeRestaurarse());
  EXPECT_GT(c.necesarios, 15ll << 40);
  EXPECT_TRUE(lineas[0].contains("correcta")) << lineas[0].toStdString();
  EXPECT_TRUE(lineas.last().startsWith("No se puede restaurar: Falta espacio en '" + datos + "': se necesitan 15.0 TB"))
      << lineas.last().toStdString();

  c = Corre(Modo::AcumuladaVentas);
  EXPECT_TRUE(c.PuedeRestaurarse()) << lineas.join('\n').toStdString();
}

TEST_F(Comprueba, EspacioNecesarioSegunElModo) {
  constexpr std::int64_t M = 1 << 20;
  // The same figure the restore holds to before it extracts: the set, the
  // set-aside copy of the current company when it is replaced, the set again
  // for the repairs and the copy into place, and a reserve.
  EXPECT_EQ(EspacioNecesario(1000 * M, Modo::ExceptuandoVentas, 300 * M), 1000 * M + 300 * M + 1000 * M + 16 * M);
  EXPECT_EQ(EspacioNecesario(1000 * M, Modo::ExceptuandoVentas, 3000 * M), 1000 * M + 3000 * M + 1000 * M + 16 * M);
  EXPECT_EQ(EspacioNecesario(1000 * M, Modo::AcumuladaVentas, 3000 * M), 1000 * M + 1000 * M + 16 * M);
  EXPECT_EQ(EspacioNecesario(1 * M, Modo::AcumuladaVentas, 0), 1 * M + 1 * M + 16 * M);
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

TEST_F(Comprueba, EmpresaActualYCarpetaDeDatos) {
  struct Caso {
    Modo modo;
    QString actual;
    QString carpetaDatos;
    const char* dice;
  };
  const std::vector<Caso> casos = {
      {Modo::ExceptuandoVentas, "", datos, "La empresa actual ('') no es un nombre de base de datos válido"},
      {Modo::ExceptuandoVentas, "../x", datos, "La empresa actual ('../x') no es un nombre"},
      {Modo::AcumuladaVentas, "otra", datos, "La base de datos actual 'otra' no está en"},
      {Modo::ExceptuandoVentas, "actual", raiz.path() + "/no-hay/", "La carpeta de datos"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.dice);
    lineas.clear();
    const Comprobacion c = CompruebaRespaldo(respaldos, "abr2313G.CAT", caso.modo, caso.carpetaDatos, caso.actual,
                                             [this](const QString& l) { lineas << l; });
    EXPECT_FALSE(c.PuedeRestaurarse());
    EXPECT_TRUE(lineas.last().contains(QString::fromUtf8(caso.dice))) << lineas.last().toStdString();
  }
  EXPECT_FALSE(QFile::exists(raiz.path() + "/no-hay"));
}

}  // namespace
