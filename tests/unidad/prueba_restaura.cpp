// Extraction of a company's backup set into its temporary database.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/VistaPrueba.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "restore/BaseTemporal.h"
#include "restore/Restaura.h"
#include "lib/BasesDD.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// What a folder holds, without the mark that makes a temporary database the
// restore's own.
QStringList Contenido(const QString& carpeta) {
  QStringList l = QDir(carpeta).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                          QDir::Name);
  l.removeAll(MarcaDeBaseTemporal());
  return l;
}

// Most sets here are restored in the accumulating mode and name their files
// after the sales tables that mode keeps, so that the sales step leaves the
// extracted files in place for the checks.
class Extraccion : public ::testing::Test {
 protected:
  void SetUp() override {
    // the extraction alone: no database server here
    PonPasoVerificacion([](VistaRestaura&, QString&, std::int16_t) { return true; });
    ASSERT_TRUE(raiz.isValid());
    respaldos = raiz.path() + "/respaldos/";
    datos = raiz.path() + "/datos/";
    ASSERT_TRUE(QDir().mkpath(datos));
    Bases().cMiBase = "actual";
  }
  void TearDown() override { Biblioteca::QuitaFallas(); }

  QString Temporal(int n = 1) const { return datos + "temporalita" + QString::number(n) + "/"; }

  // Answers every disk prompt by putting the volume it asks for in place
  // (they were moved aside in `aparte`), and records the prompts.
  void VolumenesAlPedirlos(const SetRespaldo& set, const QString& aparte) {
    QDir().mkpath(aparte);
    for (int i = 1; i < set.volumenes.size(); ++i)
      ASSERT_TRUE(QFile::rename(set.carpeta + set.volumenes[i], aparte + set.volumenes[i]));
    Guion().RespondeCon([this, set, aparte](const Caja& c) {
      avisos << c.texto;
      for (int i = 1; i < set.volumenes.size(); ++i)
        if (c.texto.contains(QStringLiteral("el disco %1 del").arg(i + 1)))
          QFile::rename(aparte + set.volumenes[i], set.carpeta + set.volumenes[i]);
      return c.titulo == "Insertar disco" ? Boton::Aceptar : Boton::Cancelar;
    });
  }

  QTemporaryDir raiz;
  QString respaldos, datos;
  QStringList avisos;
};

VistaPrueba Vista(const QString& ruta, const QString& destino, Modo modo = Modo::AcumuladaVentas) {
  VistaPrueba v(modo, ruta, destino);
  v.PonBaseRestaurada("datos1");
  return v;
}

TEST_F(Extraccion, UnVolumenRestauraCadaArchivoConNombreDeTablaYReportesAparte) {
  const std::vector<ArchivoRespaldo> archivos = {
      {"Tickets.myd", Patron(0, 1)},         {"ticketsdetalle.MYD", Patron(15000, 2)},
      {"DevolucionPDV.myd", Patron(15001, 3)}, {"AUXILIAR.MDB", Patron(10, 4)},
      {"Ventas.RPT", Patron(20, 5)},          {"x.rpt.old", Patron(30, 6)},
      {"tickets.FRM", Patron(700, 7)}};
  const SetRespaldo set = EscribeRespaldo(respaldos, archivos);
  auto vista = Vista(respaldos, datos);

  ASSERT_TRUE(Restaura(vista, set.base, 1));

  const QString t = Temporal();
  EXPECT_EQ(vista.CarpetaTemporal(), t);
  EXPECT_EQ(Contenido(t), (QStringList{"devolucionpdv.MYD", "reportes", "tickets.MYD", "tickets.frm",
                                       "ticketsdetalle.MYD"}));
  EXPECT_EQ(Contenido(t + "reportes"), (QStringList{"AUXILIAR.MDB", "Ventas.RPT", "x.rpt.old"}));
  EXPECT_EQ(Lee(t + "tickets.MYD"), QByteArray());
  EXPECT_EQ(Lee(t + "ticketsdetalle.MYD"), archivos[1].datos);
  EXPECT_EQ(Lee(t + "devolucionpdv.MYD"), archivos[2].datos);
  EXPECT_EQ(Lee(t + "tickets.frm"), archivos[6].datos);
  EXPECT_EQ(Lee(t + "reportes/AUXILIAR.MDB"), archivos[3].datos);
  EXPECT_EQ(Lee(t + "reportes/x.rpt.old"), archivos[5].datos);

  EXPECT_EQ(vista.Texto(Control::Label5), "datos1");
  EXPECT_EQ(vista.Texto(Control::Label7), "Porcentaje restaurado");
  EXPECT_EQ(vista.historia[Control::Label6].front(), "Restaurando archivo 1: Tickets.myd");
  EXPECT_EQ(vista.historia[Control::Label6].back(), "Restaurando archivo 7: tickets.FRM");
  for (Control c : {Control::Label5, Control::Label6, Control::Label7, Control::Porcen1, Control::Porcen2})
    EXPECT_TRUE(vista.visibles[c]);
  EXPECT_EQ(vista.barra1.valores.front(), 0);
  EXPECT_EQ(vista.barra2.valores.front(), 0);
  EXPECT_EQ(vista.barra1.valores.back(), 100);
  EXPECT_EQ(vista.barra2.valores.back(), 100);
  EXPECT_EQ(Guion().punteros, (std::vector<bool>{true, false}));
  EXPECT_TRUE(Guion().Cajas().empty());
}

TEST_F(Extraccion, ElArchivoAuxiliarConOtraExtensionNoEsReporte) {
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"auxiliar.mdb.bak", Patron(5)}});
  auto vista = Vista(respaldos, datos, Modo::ExceptuandoVentas);
  Guion().RespondeCon([](const Caja& c) {
    EXPECT_TRUE(c.texto.startsWith("Error No. 53")) << c.texto.toStdString();   // no sales tables to delete
    return Boton::Aceptar;
  });
  ASSERT_TRUE(Restaura(vista, set.base, 1));
  EXPECT_EQ(Lee(Temporal() + "auxiliar.mdb.bak"), Patron(5));
  EXPECT_FALSE(QFileInfo::exists(Temporal() + "reportes"));
}

// A file's bar is drawn after every piece of at most 15000 bytes.
TEST_F(Extraccion, PiezasDeQuinceMilBytes) {
  struct Caso { std::int64_t largo; std::vector<int> barra; };
  const Caso casos[] = {
      {1, {0, 100, 100}},
      {15000, {0, 100, 100}},
      {15001, {0, 100, 100, 100}},
      {30001, {0, 50, 100, 100, 100}},
  };
  for (const Caso& c : casos) {
    QTemporaryDir otra;
    const SetRespaldo set = EscribeRespaldo(otra.path() + "/r", {{"tickets.myd", Patron(c.largo)}});
    auto vista = Vista(set.carpeta, otra.path() + "/");
    ASSERT_TRUE(Restaura(vista, set.base, 1));
    EXPECT_EQ(vista.barra1.valores, c.barra) << c.largo;
    EXPECT_EQ(Lee(otra.path() + "/temporalita1/tickets.MYD"), Patron(c.largo)) << c.largo;
  }
}

TEST_F(Extraccion, ArchivoEnTresVolumenesPideLosDiscosDosYTres) {
  // 3 bytes of one file, one byte per volume: the bar rounds 1/3 and 2/3.
  OpcionesRespaldo op;
  op.volumenes = {81, 1};
  const std::vector<ArchivoRespaldo> archivos = {{"tickets.myd", "abc"}};
  const SetRespaldo set = EscribeRespaldo(respaldos, archivos, op);
  ASSERT_EQ(set.volumenes.size(), 3);
  VolumenesAlPedirlos(set, raiz.path() + "/aparte/");
  auto vista = Vista(respaldos, datos);

  ASSERT_TRUE(Restaura(vista, set.base, 1));
  EXPECT_EQ(avisos, (QStringList{"Inserte en la unidad " + respaldos + ": el disco 2 del respaldo.",
                                 "Inserte en la unidad " + respaldos + ": el disco 3 del respaldo."}));
  EXPECT_EQ(Lee(Temporal() + "tickets.MYD"), "abc");
  EXPECT_EQ(vista.barra1.valores, (std::vector<int>{0, 33, 67, 100, 100}));
  // The disk prompts show with the normal pointer.
  EXPECT_EQ(Guion().punteros, (std::vector<bool>{true, false}));
}

TEST_F(Extraccion, VolumenQueTerminaConUnArchivo) {
  OpcionesRespaldo op;
  op.volumenes = {90};
  const std::vector<ArchivoRespaldo> archivos = {{"tickets.myd", Patron(10, 1)},
                                                 {"tickets.frm", Patron(10, 2)}};
  const SetRespaldo set = EscribeRespaldo(respaldos, archivos, op);
  ASSERT_EQ(set.volumenes.size(), 2);
  VolumenesAlPedirlos(set, raiz.path() + "/aparte/");
  auto vista = Vista(respaldos, datos);

  ASSERT_TRUE(Restaura(vista, set.base, 1));
  EXPECT_EQ(avisos.size(), 1);
  EXPECT_EQ(Lee(Temporal() + "tickets.MYD"), archivos[0].datos);
  EXPECT_EQ(Lee(Temporal() + "tickets.frm"), archivos[1].datos);
  // The second file's first piece is empty; the volume change comes after it.
  EXPECT_EQ(vista.barra1.valores, (std::vector<int>{0, 100, 0, 100, 100}));
}

TEST_F(Extraccion, OrdinalDosEscribeEnTemporalitaDos) {
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"tickets.myd", Patron(10)}});
  auto vista = Vista(respaldos, datos);
  ASSERT_TRUE(Restaura(vista, set.base, 2));
  EXPECT_EQ(vista.CarpetaTemporal(), Temporal(2));
  EXPECT_EQ(Lee(Temporal(2) + "tickets.MYD"), Patron(10));
  EXPECT_FALSE(QFileInfo::exists(Temporal(1)));
}

TEST_F(Extraccion, RutaSinDiagonalFinal) {
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"tickets.myd", Patron(10)}});
  auto vista = Vista(raiz.path() + "/respaldos", datos);
  ASSERT_TRUE(Restaura(vista, set.base, 1));
  EXPECT_EQ(Lee(Temporal() + "tickets.MYD"), Patron(10));
}

TEST_F(Extraccion, CancelarElPrimerVolumenNoTocaNada) {
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"tickets.myd", Patron(10)}});
  QFile::remove(set.carpeta + set.volumenes[0]);
  Guion().Responde(Boton::Cancelar, "el disco 1 del respaldo.");
  auto vista = Vista(respaldos, datos);

  EXPECT_FALSE(Restaura(vista, set.base, 1));
  EXPECT_TRUE(Contenido(datos).isEmpty());
  EXPECT_TRUE(vista.visibles.empty());
  EXPECT_TRUE(Guion().punteros.empty());
}

TEST_F(Extraccion, CancelarUnVolumenPosteriorNoSigueConElPasoDeVentas) {
  OpcionesRespaldo op;
  op.volumenes = {80 + 15};
  const SetRespaldo set = EscribeRespaldo(
      respaldos, {{"clientes.myd", Patron(10, 1)}, {"tickets.myd", Patron(10, 2)}}, op);
  QFile::remove(set.carpeta + set.volumenes[1]);
  Guion().Responde(Boton::Cancelar, "el disco 2 del respaldo.");
  auto vista = Vista(respaldos, datos);

  EXPECT_FALSE(Restaura(vista, set.base, 1));
  // The partial extraction is removed, not handed to the sales step.
  EXPECT_FALSE(QFileInfo::exists(Temporal()));
  EXPECT_NE(vista.barra2.valores.back(), 100);
  EXPECT_EQ(Guion().punteros.back(), false);
}

// A volume 1 shorter than its header holds no stream bytes: the next volume
// is asked for.
TEST_F(Extraccion, VolumenMasCortoQueSuCabecera) {
  QDir().mkpath(respaldos);
  Graba(respaldos + "abr2313E1.cat", "\"tickets.myd\",10\r\n");
  Graba(respaldos + "abr2313E1.001", QByteArray(50, 'x'));
  Guion().Responde(Boton::Cancelar, "el disco 2 del respaldo.");
  auto vista = Vista(respaldos, datos);
  EXPECT_FALSE(Restaura(vista, "abr2313E1", 1));
}

TEST_F(Extraccion, CatalogoHostilSeRechazaSinEscribirNada) {
  const QString hostiles[] = {"../fuera.myd", "/tmp/absoluto.myd", "sub/b.myd", "sub\\b.myd",
                              ".", "..", QString("ctl") + QChar(1) + ".myd", ""};
  for (const QString& nombre : hostiles) {
    QTemporaryDir otra;
    const QString destino = otra.path() + "/datos/";
    QDir().mkpath(destino);
    // A sound entry first: nothing may be written before every name is checked.
    const SetRespaldo set = EscribeRespaldo(
        otra.path() + "/r", {{"tickets.myd", Patron(10)}, {nombre, Patron(10)}, {"tickets.frm", Patron(1)}});
    auto vista = Vista(set.carpeta, destino);
    Guion().Reinicia();
    // One error box, whichever of the catalog reader or the restore refuses the name.
    Guion().RespondeCon([](const Caja& c) {
      EXPECT_EQ(c.titulo, "ERROR");
      return Boton::Aceptar;
    });

    EXPECT_FALSE(Restaura(vista, set.base, 1)) << nombre.toStdString();
    EXPECT_EQ(Guion().Cajas().size(), 1u) << nombre.toStdString();
    EXPECT_TRUE(Contenido(destino).isEmpty()) << nombre.toStdString();
    EXPECT_TRUE(Contenido(otra.path()) == (QStringList{"datos", "r"})) << nombre.toStdString();
  }
}

TEST_F(Extraccion, CatalogoVacioSeTrataComoCancelado) {
  QDir().mkpath(respaldos);
  Graba(respaldos + "abr2313E1.cat", "");
  Graba(respaldos + "abr2313E1.001", QByteArray(80, ' '));
  Guion().Responde(Boton::Aceptar, "no contiene archivos");
  auto vista = Vista(respaldos, datos);
  EXPECT_FALSE(Restaura(vista, "abr2313E1", 1));
  EXPECT_TRUE(Contenido(datos).isEmpty());
}

TEST_F(Extraccion, LineaFinalEnBlancoSeAvisaYElRestoSeRestaura) {
  OpcionesRespaldo op;
  op.lineaFinalEnBlanco = true;
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"tickets.myd", Patron(10)}}, op);
  Guion().Responde(Boton::Aceptar, "Error No. 62: ");
  Guion().Responde(Boton::Aceptar, "Error No. 75: ");
  auto vista = Vista(respaldos, datos);
  EXPECT_TRUE(Restaura(vista, set.base, 1));
  EXPECT_EQ(Contenido(Temporal()), QStringList{"tickets.MYD"});
  EXPECT_EQ(vista.historia[Control::Label6].back(), "Restaurando archivo 2: ");
}

// What an earlier run left in the temporary folder must not mix into this
// restore, and a link planted there must not carry a write elsewhere.
TEST_F(Extraccion, RestosDeUnaCorridaAnteriorNoSeMezclan) {
  const QString t = Temporal();
  QDir().mkpath(t + "reportes");
  MarcaBaseTemporal(t, datos);
  Graba(t + "tickets.MYD", Patron(5000, 9));                 // longer than the new one
  Graba(t + "devolucionpdvdet.frm", "viejo");                 // a kept name absent from the set
  Graba(t + "reportes/viejo.rpt", "viejo");
  const QString ajeno = raiz.path() + "/ajeno.myd";
  Graba(ajeno, "no se toca");
  ASSERT_EQ(::symlink(ajeno.toLocal8Bit().constData(), (t + "ticketsdetalle.MYD").toLocal8Bit().constData()), 0);

  const SetRespaldo set = EscribeRespaldo(
      respaldos, {{"tickets.myd", Patron(10)}, {"ticketsdetalle.myd", Patron(20)}, {"a.rpt", "r"}});
  auto vista = Vista(respaldos, datos);
  ASSERT_TRUE(Restaura(vista, set.base, 1));

  EXPECT_EQ(Lee(t + "tickets.MYD"), Patron(10));
  EXPECT_EQ(Lee(t + "ticketsdetalle.MYD"), Patron(20));
  EXPECT_FALSE(QFileInfo(t + "ticketsdetalle.MYD").isSymLink());
  EXPECT_EQ(Lee(ajeno), "no se toca");
  EXPECT_EQ(Contenido(t), (QStringList{"reportes", "tickets.MYD", "ticketsdetalle.MYD"}));
  EXPECT_EQ(Contenido(t + "reportes"), QStringList{"a.rpt"});
}

TEST_F(Extraccion, CarpetaTemporalQueEsEnlaceSeRechaza) {
  const QString ajena = raiz.path() + "/ajena";
  QDir().mkpath(ajena);
  ASSERT_EQ(::symlink(ajena.toLocal8Bit().constData(), (datos + "temporalita1").toLocal8Bit().constData()), 0);
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"tickets.myd", Patron(10)}});
  Guion().Responde(Boton::Aceptar, "enlace");
  auto vista = Vista(respaldos, datos);
  EXPECT_FALSE(Restaura(vista, set.base, 1));
  EXPECT_TRUE(Contenido(ajena).isEmpty());
}

// Any failure while reading a volume or writing a restored file: one
// message, result no, and the sales step (and everything after it) does not
// run on the incomplete temporary database.
TEST_F(Extraccion, FallaAMitadDeCopiaTerminaConUnSoloMensaje) {
  struct Caso { Biblioteca::Operacion op; int err; const char* mensaje; };
  const Caso casos[] = {
      {Biblioteca::Operacion::Escribir, ENOSPC, "Error No. 61: "},
      // Writing into the data directory is not the reading device's error.
      {Biblioteca::Operacion::Escribir, EIO, "Error No. 57: "},
      {Biblioteca::Operacion::Abrir, EMFILE, "Error No. 67: "},
      {Biblioteca::Operacion::Leer, EIO, "Error de I/O con el dispositivo de lectura"},
      {Biblioteca::Operacion::Leer, EACCES, "Error No. 70: "},
      {Biblioteca::Operacion::Abrir, EROFS, "Error No. 70: "},
      {Biblioteca::Operacion::CrearCarpeta, EACCES, "Error No. 70: "},
  };
  for (const Caso& c : casos) {
    QTemporaryDir otra;
    const QString destino = otra.path() + "/datos/";
    QDir().mkpath(destino);
    const SetRespaldo set = EscribeRespaldo(
        otra.path() + "/r", {{"clientes.myd", Patron(40000, 1)}, {"x.rpt", Patron(40000, 2)}});
    auto vista = Vista(set.carpeta, destino);
    Guion().Reinicia();
    Guion().Responde(Boton::Aceptar, c.mensaje);
    // The fault is programmed once the first file is open: its next read or
    // write fails, or the creation of "reportes" or the opening of the second
    // file.
    bool programada = false;
    Guion().AlProcesar([&] {
      if (!programada && vista.Texto(Control::Label6).startsWith("Restaurando archivo 1")) {
        programada = true;
        Biblioteca::ProgramaFalla(c.op, 1, c.err);
      }
    });

    EXPECT_FALSE(Restaura(vista, set.base, 1)) << c.mensaje;
    EXPECT_EQ(Guion().Cajas().size(), 1u) << c.mensaje;
    // What the failed extraction wrote does not stay behind.
    EXPECT_FALSE(QFileInfo::exists(destino + "temporalita1")) << c.mensaje;
    EXPECT_EQ(Guion().punteros.back(), false);
    Biblioteca::QuitaFallas();
  }
}

TEST_F(Extraccion, LoCreadoTomaElDuenoDeLaCarpetaDeDatos) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files away";
  ASSERT_EQ(::chown(datos.toLocal8Bit().constData(), 65534, 65534), 0);
  const SetRespaldo set = EscribeRespaldo(respaldos, {{"tickets.myd", Patron(10)}, {"a.rpt", "r"}});
  auto vista = Vista(respaldos, datos);
  ASSERT_TRUE(Restaura(vista, set.base, 1));
  for (const QString& r : {Temporal(), Temporal() + "reportes", Temporal() + "tickets.MYD",
                           Temporal() + "reportes/a.rpt"}) {
    struct stat st {};
    ASSERT_EQ(::stat(r.toLocal8Bit().constData(), &st), 0) << r.toStdString();
    EXPECT_EQ(st.st_uid, 65534u) << r.toStdString();
    EXPECT_EQ(st.st_gid, 65534u) << r.toStdString();
  }
}

}  // namespace
