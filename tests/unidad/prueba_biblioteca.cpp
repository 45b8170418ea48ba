/*
 * Unit tests of the Biblioteca file layer, which gives paths Windows behaviour: wildcard matching,
 * resolution of each path component without regard to case, listings filtered by hidden and folder
 * attributes, and an Archivo type whose failures throw Falla with a NumError number. NumeroDe
 * turns each call into that number, or 0 when nothing is thrown, so expected errors compare as
 * plain values. ProgramaFalla and FijaEspacioLibre program faults and a fixed free space, which
 * QuitaFallas clears in the fixture. FijaCarpetaDeDatos switches on exact names below the server's
 * data directory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <map>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/Biblioteca.h"
#include "lib/Costuras.h"

namespace B = restaura::Biblioteca;
using restaura::Falla;
namespace NumError = restaura::NumError;

namespace {

void Escribe(const QString& ruta, const QByteArray& datos) {
  QFile f(ruta);
  // A failed ASSERT here returns only from this helper; the calling test goes on and fails at its
  // later checks.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << ruta.toStdString();
  f.write(datos);
}

QByteArray Contenido(const QString& ruta) {
  QFile f(ruta);
  // A marker instead of an empty array, so a missing file never passes for an empty one.
  if (!f.open(QIODevice::ReadOnly)) return "<no existe>";
  return f.readAll();
}

// Only Falla is caught; any other exception escapes to gtest and fails the test.
int NumeroDe(const std::function<void()>& f) {
  try {
    f();
  } catch (const Falla& e) {
    return e.Numero();
  }
  return 0;
}

class Biblioteca : public ::testing::Test {
 protected:
  // Cleared before and after, so a fault or a fixed free space set in one test cannot reach
  // another.
  void SetUp() override { B::QuitaFallas(); }
  void TearDown() override { B::QuitaFallas(); }
  QTemporaryDir tmp;
  QString R(const QString& s) const { return tmp.path() + u'/' + s; }
};

}  // namespace

TEST(Nombres, ComodinesAlModoDeWindows) {
  struct Caso { const char* nombre; const char* patron; bool coincide; };
  const Caso casos[] = {
      {"abr2313G.CAT", "???????G.CAT", true},
      {"ABR2313g.cat", "???????G.CAT", true},
      {"abr231G.CAT", "???????G.CAT", false},   // ? is exactly one character
      {"abr23133G.CAT", "???????G.CAT", false},
      {"abr2313E1.001", "abr2313E*.001", true},
      {"abr2313E.001", "abr2313E*.001", true},    // * may be empty
      {"abr2313E1.0010", "abr2313E*.001", false},
      {"abr2313E1.002", "abr2313E*.001", false},
      {"LEEME", "*.*", true},                     // no point, still every name
      {"a.b.c", "*.c", true},
      {"a.b.c", "*.b", false},
      {"tickets.myd", "TICKETS.MYD", true},
      {"tickets", "tickets.*", true},
      {"AÑO.TXT", "año.txt", true},               // Latin-1 letters fold too
      {"Ño", "ñ?", true},
      {"x", "", false},
  };
  // The names go through fromUtf8, so Ñ and ñ arrive as single characters that the folding can
  // match.
  for (const auto& c : casos)
    EXPECT_EQ(B::Coincide(QString::fromUtf8(c.nombre), QString::fromUtf8(c.patron)), c.coincide)
        << c.nombre << " ~ " << c.patron;
  EXPECT_TRUE(B::MismoNombre(QStringLiteral("ÉXITO"), QStringLiteral("éxito")));
  // Case folds but accents do not: e and é stay different letters.
  EXPECT_FALSE(B::MismoNombre(QStringLiteral("exito"), QStringLiteral("éxito")));
}

TEST_F(Biblioteca, ResuelveCadaComponenteSinDistinguirMayusculas) {
  ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("Respaldos/AÑO")));
  Escribe(R("Respaldos/AÑO/Abr2313E1.001"), "x");
  // Each component is matched against the disk, so the result carries the disk's spelling.
  EXPECT_EQ(B::Resuelve(R("respaldos/año/ABR2313E1.001")), R("Respaldos/AÑO/Abr2313E1.001"));
  // A trailing slash survives resolution.
  EXPECT_EQ(B::Resuelve(R("RESPALDOS/año/")), R("Respaldos/AÑO/"));
  // what exists in no case is kept as given, and so is all that follows it
  EXPECT_EQ(B::Resuelve(R("respaldos/Nuevo/Otro.txt")), R("Respaldos/Nuevo/Otro.txt"));
  EXPECT_TRUE(B::ExisteArchivo(R("RESPALDOS/año/abr2313e1.001")));
  EXPECT_FALSE(B::ExisteArchivo(R("RESPALDOS/año")));
  // Each existence check also asks for the kind: a folder is no file and a file is no folder.
  EXPECT_TRUE(B::ExisteCarpeta(R("RESPALDOS/año")));
  EXPECT_FALSE(B::ExisteCarpeta(R("RESPALDOS/año/abr2313e1.001")));

  B::Archivo a;
  a.Abre(R("respaldos/año/abr2313e1.001"), B::Archivo::Modo::Lectura);
  EXPECT_EQ(a.Longitud(), 1);
}

TEST_F(Biblioteca, ListaFiltraPorAtributosYOrdenaSinMayusculas) {
  Escribe(R("beta.dat"), "");
  Escribe(R("Alfa.DAT"), "");
  Escribe(R("gamma"), "");
  Escribe(R(".oculto.dat"), "");
  Escribe(R("solo.dat"), "");
  ::chmod(R("solo.dat").toUtf8().constData(), 0444);  // read-only files are normal files
  ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("Carpeta.dat")));
  ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral(".git")));

  // Hidden names and folders stay out unless asked for, read-only files are listed, and the order
  // ignores case, putting Alfa.DAT before beta.dat.
  EXPECT_EQ(B::Lista(R("*.*")), (QStringList{"Alfa.DAT", "beta.dat", "gamma", "solo.dat"}));
  EXPECT_EQ(B::Lista(R("*.DAT")), (QStringList{"Alfa.DAT", "beta.dat", "solo.dat"}));
  EXPECT_EQ(B::Lista(R("*.dat"), B::Directorio),
            (QStringList{"Alfa.DAT", "beta.dat", "Carpeta.dat", "solo.dat"}));
  // The dot sorts before every letter, so .oculto.dat comes first.
  EXPECT_EQ(B::Lista(R("*.dat"), B::Oculto),
            (QStringList{".oculto.dat", "Alfa.DAT", "beta.dat", "solo.dat"}));
  // Five files and two folders; the . and .. entries are not counted.
  EXPECT_EQ(B::Lista(R("*"), B::Oculto | B::Directorio).size(), 7);
  // the folder part resolves without regard to case; a missing folder lists nothing
  EXPECT_EQ(B::Lista(R("ALFA.dat")), (QStringList{"Alfa.DAT"}));
  ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("Sub/Dos")));
  Escribe(R("Sub/Dos/x.txt"), "");
  EXPECT_EQ(B::Lista(R("SUB/dos/*.TXT")), (QStringList{"x.txt"}));
  EXPECT_TRUE(B::Lista(R("no-hay/*.*")).isEmpty());
}

TEST_F(Biblioteca, ListaDeCarpetaIlegibleEsFalla) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("cerrada")));
  ::chmod(R("cerrada").toUtf8().constData(), 0);
  // The mode is set back to 0700 afterwards so that QTemporaryDir can delete the folder.
  EXPECT_EQ(NumeroDe([&] { B::Lista(R("cerrada/*.*")); }), NumError::PermisoDenegado);
  ::chmod(R("cerrada").toUtf8().constData(), 0700);
}

TEST_F(Biblioteca, ArchivoLeeEscribeYReportaErrores) {
  B::Archivo a;
  // reading never creates
  EXPECT_EQ(NumeroDe([&] { a.Abre(R("falta.bin"), B::Archivo::Modo::Lectura); }),
            NumError::ArchivoNoEncontrado);
  EXPECT_FALSE(QFile::exists(R("falta.bin")));
  // A missing folder in the path gives RutaNoEncontrada, not ArchivoNoEncontrado, even when
  // writing.
  EXPECT_EQ(NumeroDe([&] { a.Abre(R("no-hay/x.bin"), B::Archivo::Modo::Escritura); }),
            NumError::RutaNoEncontrada);
  // A folder opened as a file gives AccesoRuta.
  EXPECT_EQ(NumeroDe([&] { a.Abre(tmp.path(), B::Archivo::Modo::Lectura); }), NumError::AccesoRuta);

  // writing empties an existing, longer file
  Escribe(R("datos.bin"), QByteArray(100, 'z'));
  // Opened through another case, it writes into the existing datos.bin and cuts its 100 bytes down
  // to the 3 written.
  a.Abre(R("DATOS.BIN"), B::Archivo::Modo::Escritura);
  a.Escribe("abc", 3);
  a.Cierra();
  EXPECT_EQ(Contenido(R("datos.bin")), "abc");

  a.Abre(R("datos.bin"), B::Archivo::Modo::Lectura);
  char buf[8] = {};
  a.Lee(buf, 2);
  EXPECT_EQ(QByteArray(buf, 2), "ab");
  // Only c is left after ab, so asking for two bytes runs past the end.
  EXPECT_EQ(NumeroDe([&] { a.Lee(buf, 2); }), NumError::EntradaPasadaFin);
  a.Cierra();

  // Opened and closed only to learn the lowest free descriptor number.
  int fd = ::open(R("datos.bin").toUtf8().constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  a.Abre(R("datos.bin"), B::Archivo::Modo::Lectura);
  // the descriptor does not leak into child processes
  int fdFlags = ::fcntl(fd, F_GETFD);  // fd was reused by Abre: lowest free number
  EXPECT_TRUE(fdFlags & FD_CLOEXEC);
  // Moving hands the open file over and leaves the source closed.
  B::Archivo b(std::move(a));
  EXPECT_FALSE(a.Abierto());
  EXPECT_TRUE(b.Abierto());
}

TEST_F(Biblioteca, ArchivoMayorDeDosGigas) {
  // 2^31 + 5 bytes, written only at the end; a length that needs more than a signed 32-bit count.
  const std::int64_t largo = (std::int64_t{2} << 30) + 5;
  int fd = ::open(R("grande.bin").toUtf8().constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "FIN", 3, largo - 3), 3);
  ::close(fd);
  B::Archivo a;
  a.Abre(R("grande.bin"), B::Archivo::Modo::Lectura);
  EXPECT_EQ(a.Longitud(), largo);
}

TEST_F(Biblioteca, FallaProgramadaEnLaEnesimaLlamada) {
  B::Archivo a;
  a.Abre(R("f.bin"), B::Archivo::Modo::Escritura);
  // The third write after programming is the one that fails.
  B::ProgramaFalla(B::Operacion::Escribir, 3, ENOSPC);
  a.Escribe("1", 1);
  a.Escribe("2", 1);
  EXPECT_EQ(NumeroDe([&] { a.Escribe("3", 1); }), NumError::DiscoLleno);
  a.Escribe("4", 1);  // the fault fires once
  a.Cierra();
  // The failed write left nothing, so the file holds 1, 2 and 4.
  EXPECT_EQ(Contenido(R("f.bin")), "124");

  struct Caso { B::Operacion op; int err; int numero; std::function<void()> f; };
  Escribe(R("g.bin"), "x");
  const Caso casos[] = {
      {B::Operacion::Abrir, EACCES, NumError::PermisoDenegado,
       [&] { B::Archivo b; b.Abre(R("g.bin"), B::Archivo::Modo::Lectura); }},
      {B::Operacion::Leer, EIO, NumError::ErrorES,
       [&] { B::Archivo b; b.Abre(R("g.bin"), B::Archivo::Modo::Lectura); char c; b.Lee(&c, 1); }},
      {B::Operacion::Cerrar, EIO, NumError::ErrorES,
       [&] { B::Archivo b; b.Abre(R("g.bin"), B::Archivo::Modo::Lectura); b.Cierra(); }},
      {B::Operacion::Listar, ENOMEDIUM, NumError::DiscoNoPreparado, [&] { B::Lista(R("*.*")); }},
      {B::Operacion::CrearCarpeta, ENOSPC, NumError::DiscoLleno, [&] { B::CreaCarpeta(R("c")); }},
      // Only EIO is the device's error; any other keeps a number of its own.
      {B::Operacion::Abrir, EMFILE, NumError::DemasiadosArchivos,
       [&] { B::Archivo b; b.Abre(R("g.bin"), B::Archivo::Modo::Lectura); }},
      {B::Operacion::Leer, EOVERFLOW, NumError::BaseSistema + EOVERFLOW,
       [&] { B::Archivo b; b.Abre(R("g.bin"), B::Archivo::Modo::Lectura); char c; b.Lee(&c, 1); }},
      {B::Operacion::Sincronizar, EIO, NumError::ErrorES, [&] { B::Sincroniza(R("g.bin")); }},
      {B::Operacion::Borrar, EACCES, NumError::PermisoDenegado, [&] { B::Borra(R("g.bin")); }},
  };
  for (const auto& c : casos) {
    // Each fault fires at the first call and is then spent, so a second run of the same call
    // returns 0.
    B::ProgramaFalla(c.op, 1, c.err);
    EXPECT_EQ(NumeroDe(c.f), c.numero) << static_cast<int>(c.op);
    EXPECT_EQ(NumeroDe(c.f), 0) << static_cast<int>(c.op);  // only once
  }
  // The Borra case ran twice: the fault stopped the first run and the second deleted g.bin, which
  // the earlier cases had only read.
  EXPECT_FALSE(QFile::exists(R("g.bin")));  // the second Borra did delete it
}

TEST_F(Biblioteca, CarpetasBorradoYDueno) {
  B::CreaCarpeta(R("Nueva"));
  EXPECT_TRUE(QFileInfo(R("Nueva")).isDir());
  // A folder that exists under another case counts as existing, so creating it gives AccesoRuta.
  EXPECT_EQ(NumeroDe([&] { B::CreaCarpeta(R("NUEVA")); }), NumError::AccesoRuta);
  EXPECT_EQ(NumeroDe([&] { B::CreaCarpeta(R("no-hay/otra")); }), NumError::RutaNoEncontrada);

  Escribe(R("Nueva/Tabla.MYD"), "x");
  // IgualaDueno gives the file the owner of the reference folder and the modes checked below: 0660
  // for a file and 0770 for a folder.
  B::IgualaDueno(R("nueva/tabla.myd"), tmp.path());
  B::IgualaDueno(R("nueva"), tmp.path());
  struct stat st, ref;
  ASSERT_EQ(::stat(R("Nueva/Tabla.MYD").toUtf8().constData(), &st), 0);
  ASSERT_EQ(::stat(tmp.path().toUtf8().constData(), &ref), 0);
  EXPECT_EQ(st.st_uid, ref.st_uid);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  ASSERT_EQ(::stat(R("Nueva").toUtf8().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0770u);

  // a link in the place of a new file hands nothing over
  Escribe(R("ajeno"), "x");
  ::chmod(R("ajeno").toUtf8().constData(), 0600);
  ASSERT_EQ(::symlink(R("ajeno").toUtf8().constData(), R("Nueva/enlace.MYD").toUtf8().constData()), 0);
  // Through a symbolic link it refuses with PermisoDenegado, and the link's target keeps its 0600.
  EXPECT_EQ(NumeroDe([&] { B::IgualaDueno(R("Nueva/enlace.MYD"), tmp.path()); }),
            NumError::PermisoDenegado);
  ASSERT_EQ(::stat(R("ajeno").toUtf8().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  B::Borra(R("NUEVA/TABLA.myd"));
  EXPECT_FALSE(QFile::exists(R("Nueva/Tabla.MYD")));
  // Deleting what is already gone gives ArchivoNoEncontrado.
  EXPECT_EQ(NumeroDe([&] { B::Borra(R("Nueva/Tabla.MYD")); }), NumError::ArchivoNoEncontrado);
}

// A name copied from a Windows medium may be in its code page rather than
// UTF-8: it lists, opens and deletes under its readable spelling.
TEST_F(Biblioteca, NombresEnDiscoEnWindows1252) {
  // The folder and file are made with raw bytes through POSIX calls, so no Qt conversion touches
  // their names.
  const QByteArray carpeta = (tmp.path() + "/").toUtf8();
  ASSERT_EQ(::mkdir((carpeta + "Compa\xf1ia").constData(), 0700), 0);
  int fd = ::open((carpeta + "Compa\xf1ia/A\xd1O.rpt").constData(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "hola", 4), 4);
  ::close(fd);

  // Listed under its readable spelling, though its bytes on disk are not UTF-8.
  EXPECT_EQ(B::Lista(R("*.*"), B::Directorio), QStringList{QStringLiteral("Compañia")});
  EXPECT_EQ(B::Lista(R("COMPAÑIA/*.RPT")), QStringList{QStringLiteral("AÑO.rpt")});
  B::Archivo a;
  a.Abre(R("compañia/año.rpt"), B::Archivo::Modo::Lectura);
  EXPECT_EQ(a.Longitud(), 4);
  a.Cierra();
  // a new file in that folder is written in UTF-8
  a.Abre(R("compañia/nuevo ñ.txt"), B::Archivo::Modo::Escritura);
  a.Cierra();
  // Only the new part of the name is written in UTF-8; the folder keeps its bytes.
  EXPECT_EQ(::access((carpeta + "Compa\xf1ia/nuevo \xc3\xb1.txt").constData(), F_OK), 0);
  B::Borra(R("COMPAÑIA/año.RPT"));
  // The delete reached the file under its raw on-disk name.
  EXPECT_NE(::access((carpeta + "Compa\xf1ia/A\xd1O.rpt").constData(), F_OK), 0);
}

namespace {

TEST_F(Biblioteca, SincronizaMueveYEspacioLibre) {
  Escribe(R("Tabla.MYD"), "x");
  B::Sincroniza(R("tabla.myd"));  // any case, as every name
  B::Sincroniza(tmp.path());
  // A missing name fails here as it does on Borra, with ArchivoNoEncontrado.
  EXPECT_EQ(NumeroDe([&] { B::Sincroniza(R("no-hay")); }), NumError::ArchivoNoEncontrado);

  B::CreaCarpeta(R("c"));
  B::Mueve(R("tabla.myd"), R("c/Tabla.MYD"));
  EXPECT_EQ(Contenido(R("c/Tabla.MYD")), "x");
  // A folder that still holds a file is not removed.
  EXPECT_NE(NumeroDe([&] { B::BorraCarpetaVacia(R("c")); }), 0);  // not empty
  B::Borra(R("c/Tabla.MYD"));
  // C/ resolves to c, and the trailing slash does not stop the removal.
  B::BorraCarpetaVacia(R("C/"));
  EXPECT_FALSE(QFileInfo(R("c")).exists());

  EXPECT_GT(B::EspacioLibre(tmp.path()), 0);
  // A fixed free space holds until QuitaFallas.
  B::FijaEspacioLibre(12345);
  EXPECT_EQ(B::EspacioLibre(tmp.path()), 12345);
  B::QuitaFallas();
  EXPECT_NE(B::EspacioLibre(tmp.path()), 12345);
}

}  // namespace

// Below the server's data directory a name is exactly the one given: a
// folder that differs from it only in case is someone else's. Above it, and
// anywhere else, names still resolve the Windows way.
TEST_F(Biblioteca, EnLaCarpetaDeDatosSoloElNombreExacto) {
  QDir().mkpath(R("Servidor/Datos/Datos1"));
  Escribe(R("Servidor/Datos/Datos1/desktop.ini"), "[.ShellClassInfo]");
  QDir().mkpath(R("Respaldos"));
  Escribe(R("Respaldos/ABR2313G.CAT"), "c");
  // The data directory as the settings spell it (in another case than the disk).
  B::FijaCarpetaDeDatos(R("servidor/datos/"));
  // Datos1 exists but datos1 is asked for, so nothing is found and nothing is listed.
  EXPECT_FALSE(B::ExisteCarpeta(R("servidor/datos/datos1")));
  EXPECT_TRUE(B::Lista(R("servidor/datos/datos1/*.*"), B::Oculto).isEmpty());
  // Servidor/Datos comes from the disk, and datos1 is kept as given.
  EXPECT_EQ(B::Resuelve(R("servidor/datos/datos1/clientes.MYD")), R("Servidor/Datos/datos1/clientes.MYD"));
  // A new datos1 is created beside Datos1; desktop.ini and the listing of Datos1 stay as they
  // were.
  B::CreaCarpeta(R("servidor/datos/datos1"));
  Escribe(R("Servidor/Datos/datos1/clientes.MYD"), "d");
  EXPECT_TRUE(B::ExisteArchivo(R("servidor/datos/datos1/clientes.MYD")));
  // Below the data directory, even a file's case must match.
  EXPECT_FALSE(B::ExisteArchivo(R("servidor/datos/datos1/CLIENTES.MYD")));
  EXPECT_EQ(Contenido(R("Servidor/Datos/Datos1/desktop.ini")), "[.ShellClassInfo]");
  EXPECT_EQ(QDir(R("Servidor/Datos/Datos1")).entryList(QDir::Files), QStringList{"desktop.ini"});
  // Elsewhere, as before.
  EXPECT_TRUE(B::ExisteArchivo(R("respaldos/abr2313g.cat")));
  // An empty value switches the rule off.
  B::FijaCarpetaDeDatos({});
  EXPECT_EQ(B::Resuelve(R("servidor/datos/datos1x")), R("Servidor/Datos/datos1x"));
}

// A move never replaces what is at its destination, and moves a link as a
// link; a listing of every entry tells each kind apart.
TEST_F(Biblioteca, MoverNoReemplazaYListaCadaEntrada) {
  Escribe(R("a.MYD"), "nuevo");
  Escribe(R("b.MYD"), "anterior");
  // Moving onto an existing name gives AccesoRuta and leaves both files as they were.
  EXPECT_EQ(NumeroDe([&] { B::Mueve(R("a.MYD"), R("b.MYD")); }), NumError::AccesoRuta);
  EXPECT_EQ(Contenido(R("a.MYD")), "nuevo");
  EXPECT_EQ(Contenido(R("b.MYD")), "anterior");
  ASSERT_TRUE(QFile::link(R("no-existe"), R("roto.frm")));
  QDir().mkdir(R("sub"));
  Escribe(R(".oculto"), "x");
  // A link whose target is missing still moves, and it moves as a link.
  B::Mueve(R("roto.frm"), R("sub/roto.frm"));
  EXPECT_TRUE(QFileInfo(R("sub/roto.frm")).isSymLink());
  // Inodo of a name that is no longer there is 0.
  EXPECT_EQ(B::Inodo(R("roto.frm")), 0u);

  std::map<QString, B::EntradaCarpeta::Tipo> tipos;
  // Entradas includes hidden names and leaves out . and ..; each entry's inode matches Inodo of
  // the same name.
  for (const B::EntradaCarpeta& e : B::Entradas(tmp.path())) {
    tipos[e.nombre] = e.tipo;
    EXPECT_EQ(e.inodo, B::Inodo(R(e.nombre))) << e.nombre.toStdString();
  }
  using T = B::EntradaCarpeta::Tipo;
  EXPECT_EQ(tipos, (std::map<QString, T>{{".oculto", T::Archivo}, {"a.MYD", T::Archivo}, {"b.MYD", T::Archivo},
                                          {"sub", T::Carpeta}}));
  EXPECT_EQ(B::Entradas(R("sub")).front().tipo, T::Enlace);
  // A missing folder gives an empty list rather than a Falla.
  EXPECT_TRUE(B::Entradas(R("no-existe")).empty());
}
