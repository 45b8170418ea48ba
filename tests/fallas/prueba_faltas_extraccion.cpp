// Faults while a backup set is read and extracted: damaged or missing
// volumes, hostile catalogs, a full disk, an unreadable device, a program
// killed half-way. None may change the live company, write anywhere but the
// temporary database, or end as a success; a run without the fault must
// then restore correctly.
#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QRegularExpression>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "restore/BaseTemporal.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// Answers every box: the confirmation yes, every other question the answer
// that gives up.
bool Contiene(const QStringList& textos, const QString& parte) {
  for (const QString& t : textos)
    if (t.contains(parte)) return true;
  return false;
}

Boton Rinde(const Caja& c) {
  if (c.titulo == QStringLiteral("Restaurar")) return Boton::Si;
  if (c.botones == Botones::AceptarCancelar) return Boton::Cancelar;
  if (c.botones == Botones::SiNo) return Boton::No;
  return Boton::Aceptar;
}

class FaltaExtraccion : public EscenarioFalla {
 protected:
  void SetUp() override {
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    CreaEmpresaConDatos(QStringLiteral("fzorigen"), 2);
  }
  // The source packed into three volumes or more.
  void EmpacaEnVolumenes() {
    OpcionesRespaldo op;
    op.volumenes = {9000, 9000};
    EmpacaBase(QStringLiteral("fzorigen"), op);
    ASSERT_GE(set.volumenes.size(), 3u);
  }
  QString Volumen(int n) const { return Respaldos() + set.volumenes[n - 1]; }
};

TEST_F(FaltaExtraccion, UltimoVolumenTruncadoYCancelar) {
  EmpacaEnVolumenes();
  const QString ultimo = Volumen(static_cast<int>(set.volumenes.size()));
  const QByteArray completo = Lee(ultimo);
  Graba(ultimo, completo.left(completo.size() / 2));
  FotoAntes();

  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  // The stream is owed more bytes: the next disk is asked for, and given up.
  EXPECT_TRUE(c.texto.contains(QStringLiteral("el disco %1 del respaldo. Cancelar").arg(set.volumenes.size() + 1)))
      << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QRegularExpression(QStringLiteral("E1\\.001 [^\\r\\n]*: no se restauró")))) << Resumen(c.texto);
  CompruebaFalla(c.salida == 1, c.texto);

  Graba(ultimo, completo);
  FotoAntes();  // the backup folder as it is now, whole again
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

TEST_F(FaltaExtraccion, VolumenIntermedioFaltaYCancelar) {
  EmpacaEnVolumenes();
  const QByteArray medio = Lee(Volumen(2));
  QFile::remove(Volumen(2));
  FotoAntes();

  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("Insertar disco: Inserte en la unidad ") + Respaldos() +
                               QStringLiteral(": el disco 2 del respaldo. Cancelar")))
      << Resumen(c.texto);
  CompruebaFalla(c.salida == 1, c.texto);

  Graba(Volumen(2), medio);
  FotoAntes();  // the backup folder as it is now, whole again
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// On a terminal: the user answers the prompt without the right disk, is told
// so, then inserts it and goes on. The restore must end as if the set had
// been whole.
TEST_F(FaltaExtraccion, DiscoEquivocadoYLuegoElCorrecto) {
  EmpacaEnVolumenes();
  const QString aparte = Raiz() + QStringLiteral("/aparte.002");
  ASSERT_TRUE(QFile::rename(Volumen(2), aparte));
  FotoAntes();

  int preguntas = 0;
  const Corrida c = ConsolaEnTerminal(
      {QStringLiteral("--ruta"), Respaldos(), QStringLiteral("--respaldo"), set.catalogoGeneral,
       QStringLiteral("--modo"), QStringLiteral("todo"), QStringLiteral("--si")},
      [&](const QString& salida, bool&) -> QByteArray {
        const int vistas = static_cast<int>(salida.count(QStringLiteral("[a=Aceptar/c=Cancelar]")));
        if (vistas <= preguntas) return {};
        preguntas = vistas;
        // The second time the disk is really there.
        if (preguntas == 2) QFile::rename(aparte, Volumen(2));
        return "a\n";
      });
  EXPECT_EQ(preguntas, 2) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("El disco que insertó es incorrecto"))) << Resumen(c.texto);
  // The disk goes back where it was, so that the backup folder is compared
  // with what it held before the run.
  ASSERT_TRUE(QFile::rename(Volumen(2), aparte));
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
}

// Names that would reach out of the temporary database. The hostile entry
// sits among ordinary table files, after the first of them.
TEST_F(FaltaExtraccion, NombresHostilesEnElCatalogo) {
  struct Caso {
    const char* caso;
    QString nombre;
  };
  const QString absoluto = Raiz() + QStringLiteral("/fzabsoluto.myd");
  const Caso casos[] = {
      {"sube", QStringLiteral("../fzfuera.myd")},
      {"sube-dos", QStringLiteral("../../fzfuera.myd")},
      {"absoluto", absoluto},
      {"diagonal-invertida", QStringLiteral("..\\fzinvertida.myd")},
      {"control", QStringLiteral("fz\x01\x1b[2Jcontrol.myd")},
      {"punto-punto", QStringLiteral("..")},
  };
  const std::vector<ArchivoRespaldo> tablas = ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen"));
  for (const Caso& k : casos) {
    QDir(Respaldos()).removeRecursively();
    QDir().mkpath(Respaldos());
    std::vector<ArchivoRespaldo> archivos;
    for (std::size_t i = 0; i < tablas.size(); ++i) {
      if (tablas[i].nombre == QStringLiteral("db.opt")) continue;
      archivos.push_back(tablas[i]);
      if (i == 1) archivos.push_back({k.nombre, "fuera de lugar"});
    }
    set = EscribeRespaldo(Respaldos(), archivos);
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(c.salida, 1) << k.caso << "\n" << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QRegularExpression(QStringLiteral("no es un nombre de archivo|nombre de archivo no válido"))))
        << k.caso << "\n" << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QRegularExpression(QStringLiteral("E1\\.001 [^\\r\\n]*: no se restauró")))) << k.caso;
    // The name is shown without its control characters.
    EXPECT_FALSE(c.texto.contains(QChar(0x1b))) << k.caso;
    EXPECT_FALSE(QFile::exists(absoluto)) << k.caso;
    EXPECT_FALSE(QDir(DirDatos() + QStringLiteral("temporalita1")).exists()) << k.caso;
    CompruebaFalla(c.salida == 1, c.texto, QString::fromLatin1(k.caso));
  }
}

// The product leaves a blank line after the last entry of some catalogs:
// it is reported and the restore goes on to the end.
TEST_F(FaltaExtraccion, CatalogoConLineaFinalEnBlanco) {
  OpcionesRespaldo op;
  op.lineaFinalEnBlanco = true;
  EmpacaBase(QStringLiteral("fzorigen"), op);
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  // Its length that cannot be read, and the file with no name that cannot be opened.
  EXPECT_TRUE(c.texto.contains(QStringLiteral("ERROR: Error No. 62"))) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("ERROR: Error No. 75"))) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("Atención: Restauración efectuada"))) << Resumen(c.texto);
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
}

// Catalogs that cannot give a whole database: nothing is extracted and the
// company is reported as not restored.
TEST_F(FaltaExtraccion, CatalogosInservibles) {
  struct Caso {
    const char* caso;
    std::function<void()> dana;
    QString mensaje;
  };
  const Caso casos[] = {
      {"vacio", [&] { Graba(Respaldos() + set.catalogo, QByteArray()); }, QStringLiteral("no contiene archivos")},
      {"solo-linea-en-blanco", [&] { Graba(Respaldos() + set.catalogo, "\r\n"); },
       QStringLiteral("no contiene archivos")},
      {"mas-de-32767-entradas",
       [&] {
         QByteArray cat;
         for (int i = 0; i < 32768; ++i) cat += "\"t" + QByteArray::number(i) + ".myd\",0\r\n";
         Graba(Respaldos() + set.catalogo, cat);
       },
       QStringLiteral("32767")},
      {"longitud-negativa", [&] { Graba(Respaldos() + set.catalogo, "\"clientes.MYD\",-5\r\n"); },
       QStringLiteral("ERROR:")},
      {"comilla-sin-cerrar", [&] { Graba(Respaldos() + set.catalogo, "\"clientes.MYD,5\r\n"); },
       QStringLiteral("ERROR:")},
      {"falta-el-catalogo", [&] { QFile::remove(Respaldos() + set.catalogo); }, QStringLiteral("ERROR:")},
  };
  for (const Caso& k : casos) {
    QDir(Respaldos()).removeRecursively();
    EmpacaBase(QStringLiteral("fzorigen"));
    k.dana();
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(c.salida, 1) << k.caso << "\n" << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(k.mensaje)) << k.caso << "\n" << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QRegularExpression(QStringLiteral("E1\\.001 [^\\r\\n]*: no se restauró")))) << k.caso << "\n" << Resumen(c.texto);
    CompruebaFalla(c.salida == 1, c.texto, QString::fromLatin1(k.caso));
  }
}

// A first volume cut inside its 80-byte header: the company is still listed,
// and its restore fails visibly instead of being skipped in silence.
TEST_F(FaltaExtraccion, PrimerVolumenMasCortoQueSuCabecera) {
  EmpacaBase(QStringLiteral("fzorigen"));
  const QByteArray completo = Lee(Volumen(1));
  Graba(Volumen(1), completo.left(50));
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QRegularExpression(QStringLiteral("E1\\.001 [^\\r\\n]*: no se restauró")))) << Resumen(c.texto);
  CompruebaFalla(c.salida == 1, c.texto);

  Graba(Volumen(1), completo);
  FotoAntes();  // the backup folder as it is now, whole again
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// The disk fills up, or the device fails, while the tables are extracted
// (through the file layer's fault seam, so in this process).
TEST_F(FaltaExtraccion, DiscoLlenoYErrorDeLectura) {
  struct Caso {
    const char* caso;
    Biblioteca::Operacion op;
    int enesima;
    int err;
    QString mensaje;
  };
  const Caso casos[] = {
      {"sin-espacio", Biblioteca::Operacion::Escribir, 3, ENOSPC, QStringLiteral("Error No. 61")},
      {"sin-espacio-al-cerrar", Biblioteca::Operacion::Cerrar, 2, ENOSPC, QStringLiteral("Error No. 61")},
      {"error-de-lectura", Biblioteca::Operacion::Leer, 4, EIO,
       QStringLiteral("Error de I/O con el dispositivo de lectura")},
      {"sin-carpeta", Biblioteca::Operacion::CrearCarpeta, 1, EACCES, QStringLiteral("Error No. 70")},
      {"archivo-sin-permiso", Biblioteca::Operacion::Abrir, 5, EACCES, QStringLiteral("Error No. 70")},
      {"catalogo-ilegible", Biblioteca::Operacion::Leer, 1, EIO,
       QStringLiteral("Error de I/O con el dispositivo de lectura")},
      // Errors of the data directory do not blame the backup's medium.
      {"demasiados-archivos", Biblioteca::Operacion::Abrir, 5, EMFILE, QStringLiteral("Error No. 67")},
      {"error-es-al-escribir", Biblioteca::Operacion::Escribir, 3, EIO, QStringLiteral("Error No. 57")},
      {"error-desconocido", Biblioteca::Operacion::Escribir, 3, EOVERFLOW,
       QStringLiteral("Error No. %1").arg(NumError::BaseSistema + EOVERFLOW)},
  };
  EmpacaEnVolumenes();
  for (const Caso& k : casos) {
    QDir(DirDatos() + QStringLiteral("temporalita1")).removeRecursively();
    FotoAntes();
    Guion().Reinicia();
    Guion().RespondeCon(Rinde);
    const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] { Biblioteca::ProgramaFalla(k.op, k.enesima, k.err); });
    Biblioteca::QuitaFallas();
    const QStringList textos = Guion().Textos();
    EXPECT_TRUE(textos.join('\n').contains(k.mensaje)) << k.caso << "\n" << textos.join('\n').toStdString();
    EXPECT_TRUE(textos.last().contains(QRegularExpression(QStringLiteral("E1\\.001 [^\\r\\n]*: no se restauró")))) << k.caso;
    if (!k.mensaje.contains(QStringLiteral("dispositivo de lectura"))) {
      EXPECT_FALSE(textos.join('\n').contains(QStringLiteral("dispositivo de lectura"))) << k.caso;
    }
    // What the failed run extracted does not stay to hold the disk.
    EXPECT_FALSE(QDir(DirDatos() + QStringLiteral("temporalita1")).exists()) << k.caso;
    CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n'), QString::fromLatin1(k.caso));
  }
  Guion().Reinicia();
  Guion().RespondeCon(Rinde);
  const FinProceder fin = Engine();
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), true);
}

// The program killed while it waits for the second disk, with a table half
// written: the next run starts afresh and restores correctly.
TEST_F(FaltaExtraccion, ProgramaMuertoAMitadYOtraCorrida) {
  EmpacaEnVolumenes();
  const QByteArray medio = Lee(Volumen(2));
  QFile::remove(Volumen(2));
  FotoAntes();

  const Corrida c = ConsolaEnTerminal(ArgumentosRestaura(), [&](const QString& salida, bool& matar) -> QByteArray {
    if (salida.contains(QStringLiteral("[a=Aceptar/c=Cancelar]"))) matar = true;
    return {};
  });
  EXPECT_EQ(c.salida, -1) << Resumen(c.texto);
  EXPECT_TRUE(QDir(DirDatos() + QStringLiteral("temporalita1")).exists());
  // A killed program reports nothing; what counts is that nothing live changed.
  CompruebaFalla(true, c.texto);

  Graba(Volumen(2), medio);
  FotoAntes();  // the backup folder as it is now, whole again
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// The program killed while it copies (a large report file gives the copy
// time to be caught), then a new run over the same backup.
TEST_F(FaltaExtraccion, ProgramaMuertoMientrasCopia) {
  std::vector<ArchivoRespaldo> archivos;
  for (ArchivoRespaldo& a : ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen")))
    if (a.nombre != QStringLiteral("db.opt")) archivos.push_back(std::move(a));
  archivos.insert(archivos.begin() + 3, {QStringLiteral("Ventas.RPT"), Patron(48 << 20, 3)});
  OpcionesRespaldo op;
  op.volumenes = {20 << 20};
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  sumasOrigen = SumasDeBase(QStringLiteral("fzorigen"));
  set = EscribeRespaldo(Respaldos(), archivos, op);
  FotoAntes();

  QString visto;
  const Corrida c = ConsolaEnTerminal(ArgumentosRestaura(), [&](const QString& salida, bool& matar) -> QByteArray {
    static const QRegularExpression avance(QStringLiteral("Ventas.RPT \\| ([1-9][0-9]?)%"));
    const auto m = avance.match(salida);
    if (m.hasMatch()) {
      matar = true;
      visto = m.captured(0);
    }
    return {};
  });
  EXPECT_EQ(c.salida, -1) << "the copy ended before it could be killed:\n" << Resumen(c.texto);
  EXPECT_FALSE(visto.isEmpty());
  CompruebaFalla(true, c.texto);

  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
  // The report file went, whole, beside the former files of the company.
  QFile f(DirDatos() + QStringLiteral("dsh") + Viva() + QStringLiteral("/reportes/Ventas.RPT"));
  EXPECT_EQ(f.size(), 48 << 20);
}

// A file of the sales step that cannot be deleted: the temporary database is
// not what the restore needs, so nothing replaces or merges the live data.
TEST_F(FaltaExtraccion, PasoDeVentasQueFalla) {
  struct Caso {
    const char* caso;
    Modo modo;
    int enesima;
  };
  const Caso casos[] = {
      {"exceptuando-ventas", Modo::ExceptuandoVentas, 2},
      {"acumulada-ventas", Modo::AcumuladaVentas, 3},
  };
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const Caso& k : casos) {
    QDir(DirDatos() + QStringLiteral("temporalita1")).removeRecursively();
    FotoAntes();
    Guion().Reinicia();
    Guion().RespondeCon(Rinde);
    const FinProceder fin =
        Engine(k.modo, [&] { Biblioteca::ProgramaFalla(Biblioteca::Operacion::Borrar, k.enesima, EACCES); });
    Biblioteca::QuitaFallas();
    const QStringList textos = Guion().Textos();
    EXPECT_TRUE(textos.join('\n').contains(QStringLiteral("Error No. 70"))) << k.caso << "\n"
                                                                            << textos.join('\n').toStdString();
    // Neither the replacement nor the merge ran. A failed restore of
    // everything but the sales leaves nothing behind; a merge keeps its
    // temporary database for the run that completes it.
    EXPECT_EQ(QDir(DirDatos() + QStringLiteral("temporalita1")).exists(), k.modo == Modo::AcumuladaVentas) << k.caso;
    CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n'), QString::fromLatin1(k.caso));
  }
  Guion().Reinicia();
  Guion().RespondeCon(Rinde);
  const FinProceder fin = Engine(Modo::AcumuladaVentas);
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::AcumuladaVentas, Guion().Textos().join('\n'), true);
}

// The checks themselves: what a faulty restore could leave behind is seen.
TEST_F(FaltaExtraccion, LasComprobacionesVenLoQueCambia) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  EXPECT_TRUE(VivaIntacta());
  EXPECT_TRUE(ArchivosFuera().isEmpty()) << ArchivosFuera().join(", ").toStdString();

  const QStringList fuera = {DirDatos() + QStringLiteral("fzfuera.myd"),
                             srv.Carpeta() + QStringLiteral("/fzfuera.myd"),
                             Respaldos() + QStringLiteral("fzfuera.001"),
                             DirDatos() + QStringLiteral("fzorigen/fzfuera.frm"),
                             DirDatos() + QStringLiteral("temporalita1/permitido.myd")};
  QDir().mkpath(DirDatos() + QStringLiteral("temporalita1"));
  for (const QString& f : fuera) Graba(f, "x");
  const QStringList vistos = ArchivosFuera();
  EXPECT_EQ(vistos.size(), 4) << vistos.join(", ").toStdString();
  for (const QString& f : fuera) QFile::remove(f);

  srv.Ejecuta(QStringLiteral("UPDATE clientes SET Nombre = 'otro' WHERE Cliente = 'C1-2'"), Viva());
  EXPECT_FALSE(VivaIntacta());
}

// Links left in the data directory where the restore writes (by an earlier
// run, or planted): nothing may be written through them out of place.
class FaltaEnlace : public FaltaExtraccion {
 protected:
  struct Caso {
    const char* caso;
    QString enlace;      // relative to the data directory
    bool carpeta;        // the link points at a folder (else at a file)
    bool fallaEsperada;  // the run must refuse (else it goes on, link removed)
  };

  void Prueba(const Caso& k) {
    if (set.catalogo.isEmpty()) {
      std::vector<ArchivoRespaldo> archivos = ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen"));
      archivos.erase(std::remove_if(archivos.begin(), archivos.end(),
                                    [](const ArchivoRespaldo& a) { return a.nombre == QStringLiteral("db.opt"); }),
                     archivos.end());
      archivos.push_back({QStringLiteral("Ventas.rpt"), "reporte"});
      srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
      sumasOrigen = SumasDeBase(QStringLiteral("fzorigen"));
      set = EscribeRespaldo(Respaldos(), archivos);
    }
    const QString blanco = Raiz() + QStringLiteral("/blanco");
    for (const QString& d : {QStringLiteral("temporalita1"), QStringLiteral("dshfzviva")}) {
      QFile::remove(DirDatos() + d);
      QDir(DirDatos() + d).removeRecursively();
    }
    QDir(blanco).removeRecursively();
    QDir().mkpath(blanco);
    Graba(blanco + QStringLiteral("/archivo"), "ajeno");
    CreaEmpresaConDatos(Viva(), 1);
    // A link planted in a temporary database an earlier run left.
    if (k.enlace.contains(QLatin1Char('/'))) {
      QDir().mkpath(DirDatos() + QStringLiteral("temporalita1"));
      MarcaBaseTemporal(DirDatos() + QStringLiteral("temporalita1"), DirDatos());
    }
    ASSERT_TRUE(QFile::link(k.carpeta ? blanco : blanco + QStringLiteral("/archivo"), DirDatos() + k.enlace)) << k.caso;
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(QDir(blanco).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"archivo"})
        << k.caso << "\n" << Resumen(c.texto);
    EXPECT_EQ(Lee(blanco + QStringLiteral("/archivo")), "ajeno") << k.caso;
    if (k.fallaEsperada) {
      EXPECT_EQ(c.salida, 1) << k.caso << "\n" << Resumen(c.texto);
      EXPECT_TRUE(c.texto.contains(QStringLiteral("es un enlace"))) << k.caso << "\n" << Resumen(c.texto);
      CompruebaFalla(c.salida == 1, c.texto, QString::fromLatin1(k.caso));
    } else {
      QString detalle;
      const bool bien = c.salida == 0 && ResultadoCorrecto(Modo::ExceptuandoVentas, detalle);
      EXPECT_TRUE(bien) << k.caso << ": " << detalle.toStdString() << "\n" << Resumen(c.texto);
      CompruebaFalla(true, c.texto, QString::fromLatin1(k.caso), bien);
    }
    QFile::remove(DirDatos() + k.enlace);
  }
};

TEST_F(FaltaEnlace, EnLaBaseTemporal) {
  const Caso casos[] = {
      {"carpeta-temporal", QStringLiteral("temporalita1"), true, true},
      {"reportes", QStringLiteral("temporalita1/reportes"), true, true},
      {"archivo-de-tabla", QStringLiteral("temporalita1/clientes.MYD"), false, false},
  };
  for (const Caso& k : casos) Prueba(k);
}

TEST_F(FaltaEnlace, EnLaCarpetaApartada) {
  Prueba({"carpeta-apartada", QStringLiteral("dshfzviva"), true, true});
}

// The disk taken out of the drive while its first volume is being read:
// the next volume's folder is not there at all. The prompt that follows
// offers Cancel, and the company is reported as not restored.
TEST_F(FaltaExtraccion, DiscoRetiradoAMitad) {
  EmpacaEnVolumenes();
  const QString fuera = Raiz() + QStringLiteral("/retirado");
  FotoAntes();
  Guion().Reinicia();
  Guion().RespondeCon(Rinde);
  bool retirado = false;
  const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
    Guion().AlProcesar([&] {
      if (retirado || !vista || vista->barra2.valores.size() < 3) return;
      retirado = QDir().rename(Respaldos(), fuera);
    });
  });
  const QStringList textos = Guion().Textos();
  ASSERT_TRUE(retirado);
  ASSERT_TRUE(QDir().rename(fuera, Respaldos()));
  EXPECT_TRUE(Contiene(textos, QStringLiteral("No hay disco en esa unidad"))) << textos.join('\n').toStdString();
  EXPECT_EQ(fin, FinProceder::Incompleta);
  CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n'));

  Guion().Reinicia();
  Guion().RespondeCon(Rinde);
  const FinProceder otra = Engine();
  CompruebaExito(otra == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), true);
}

// The program killed while it verifies the restored tables (the server has
// the temporary database's tables open), then a new run over the same
// backup: the files extracted again must be the ones the server reads.
TEST_F(FaltaExtraccion, ProgramaMuertoAlVerificarYOtraCorrida) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  const Corrida c = ConsolaEnTerminal(ArgumentosRestaura(), [&](const QString& salida, bool& matar) -> QByteArray {
    if (salida.contains(QStringLiteral("Verificando tabla 'configuracion'"))) matar = true;
    return {};
  });
  EXPECT_EQ(c.salida, -1) << "the verification ended before it could be killed:\n" << Resumen(c.texto);
  CompruebaFalla(true, c.texto);

  // The backup's rows differ from what the killed run left for the server.
  srv.Ejecuta(QStringLiteral("UPDATE productos SET Descrip = 'cambiado' WHERE Producto = 'P2'; FLUSH TABLES;"),
              QStringLiteral("fzorigen"));
  QDir(Respaldos()).removeRecursively();
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

}  // namespace
