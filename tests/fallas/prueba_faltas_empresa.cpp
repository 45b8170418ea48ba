// Faults of a real shop around the current company and the data directory:
// the company named in another case, with a space or an accent, or like the
// restore's own databases; stray files in its folder; syncing before each
// step that depends on it; a full disk; tables written by older servers; a
// first volume copied under a name in another case.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

class FaltaEmpresa : public EscenarioFalla {
 protected:
  void SetUp() override {
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    CreaEmpresaConDatos(QStringLiteral("fzorigen"), 2);
  }
  // A restored company may keep stray files (the backup's Thumbs.db), which
  // the next scenario's "Drop database" would stumble on.
  void TearDown() override {
    EscenarioFalla::TearDown();
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    for (const QString& c : {Viva(), QStringLiteral("dsh") + Viva()}) QDir(DirDatos() + c).removeRecursively();
  }
  void Responde() {
    Guion().Reinicia();
    Guion().RespondeCon(ConfirmaYRinde);
  }
  // Folders of the data directory, as the file system spells them.
  QStringList Carpetas() const { return QDir(DirDatos()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

// The product names the company "FzViva"; the server keeps "fzviva". The
// restore replaces the server's database, in the server's spelling, and a
// second run finds it there.
TEST_F(FaltaEmpresa, EmpresaActualEnOtraMayuscula) {
  EmpacaBase(QStringLiteral("fzorigen"));
  EscribeEmpresaActual(QStringLiteral("FzViva"));
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_FALSE(Carpetas().contains(QStringLiteral("FzViva")));
  EXPECT_FALSE(Carpetas().contains(QStringLiteral("dshFzViva")));
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);

  FotoAntes();
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// A current company whose name the server encodes in its folder's name (a
// space, an accent, a dash): refused before anything is written, the
// server's database untouched, no folder of the raw name anywhere.
TEST_F(FaltaEmpresa, EmpresaActualConEspacioOAcento) {
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const char* nombre : {"fz viva ñ", "fzñandú", "fz-viva"}) {
    const QString empresa = QString::fromUtf8(nombre);
    const QString id = QLatin1Char('`') + empresa + QLatin1Char('`');
    srv.Ejecuta(QStringLiteral("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1; CREATE TABLE %1.clientes (a int); "
                               "INSERT INTO %1.clientes VALUES (1), (2), (3); FLUSH TABLES;")
                    .arg(id));
    EscribeEmpresaActual(empresa);
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(c.salida, 1) << nombre << "\n" << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QStringLiteral("No se puede restaurar sobre la empresa actual"))) << Resumen(c.texto);
    EXPECT_EQ(srv.Valor(QStringLiteral("SELECT SUM(a) FROM %1.clientes").arg(id)), QStringLiteral("6")) << nombre;
    EXPECT_FALSE(Carpetas().contains(empresa)) << nombre;
    EXPECT_FALSE(Carpetas().contains(QStringLiteral("dsh") + empresa)) << nombre;
    CompruebaFalla(c.salida == 1, c.texto, QStringLiteral("empresa '%1'").arg(empresa));
    srv.Ejecuta(QStringLiteral("DROP DATABASE %1").arg(id));
  }
}

// The current company named like the restore's own temporary database:
// refused before its files are touched.
class FaltaEmpresaTemporal : public FaltaEmpresa {
 protected:
  FaltaEmpresaTemporal() { viva_ = QStringLiteral("temporalita1"); }
};

TEST_F(FaltaEmpresaTemporal, EmpresaActualConElNombreDeLaBaseTemporal) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("usa para sus propias bases de datos"))) << Resumen(c.texto);
  CompruebaFalla(c.salida == 1, c.texto);
}

// Files the server does not know in the live company's folder (as a set
// made on Windows brings them), and in the backup itself: the replacement
// goes on, those files are kept in the set-aside folder, and the next run
// over a company that now holds the backup's Thumbs.db restores too.
TEST_F(FaltaEmpresa, ArchivosExtranosEnLaCarpetaDeLaEmpresa) {
  std::vector<ArchivoRespaldo> archivos;
  for (ArchivoRespaldo& a : ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen")))
    if (a.nombre != QStringLiteral("db.opt")) archivos.push_back(std::move(a));
  archivos.push_back({QStringLiteral("Thumbs.db"), Patron(3000, 4)});
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  sumasOrigen = SumasDeBase(QStringLiteral("fzorigen"));
  set = EscribeRespaldo(Respaldos(), archivos);

  const QString viva = DirDatos() + Viva() + QLatin1Char('/');
  Graba(viva + QStringLiteral("Thumbs.db"), Patron(500, 1));
  Graba(viva + QStringLiteral("desktop.ini"), "[.ShellClassInfo]\r\n");
  Graba(viva + QStringLiteral("léame.txt"), "notas");
  Graba(viva + QStringLiteral(".oculto"), "x");
  ASSERT_TRUE(QDir().mkpath(viva + QStringLiteral("fotos")));
  Graba(viva + QStringLiteral("fotos/caja.jpg"), Patron(700, 2));
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  const QString apartado = DirDatos() + QStringLiteral("dsh") + Viva() + QLatin1Char('/');
  EXPECT_EQ(Lee(apartado + QStringLiteral("Thumbs.db")), Patron(500, 1));
  EXPECT_EQ(Lee(apartado + QStringLiteral("léame.txt")), QByteArray("notas"));
  EXPECT_EQ(Lee(apartado + QStringLiteral(".oculto")), QByteArray("x"));
  EXPECT_EQ(Lee(apartado + QStringLiteral("fotos/caja.jpg")), Patron(700, 2));
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);

  FotoAntes();
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// Two companies in one run over a live company with a stray file: each
// replacement goes through, so the second company is what stays (the first
// is not rolled back by a failed drop).
TEST_F(FaltaEmpresa, DosEmpresasYUnArchivoExtrano) {
  OpcionesRespaldo op;
  EmpacaBase(QStringLiteral("fzorigen"), op);
  CreaEmpresaConDatos(QStringLiteral("fzorigen2"), 3);
  op.sufijo = QStringLiteral("2");
  EmpacaBase(QStringLiteral("fzorigen2"), op);
  Graba(DirDatos() + Viva() + QStringLiteral("/Thumbs.db"), Patron(500, 1));
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_FALSE(c.texto.contains(QStringLiteral("No se restauró"))) << Resumen(c.texto);
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
}

// What was synced, and where the restored company and the temporary
// database were at that moment.
struct Sincronizado {
  QString ruta;
  bool nuevaEnSuLugar;  // a restored table already in the live company's folder
  bool hayTemporal;
};
std::vector<Sincronizado>* gSincronizados = nullptr;
QString gDatos, gViva;

void AnotaSincronizado(const QString& ruta) {
  if (!gSincronizados) return;
  const QString temporal = gDatos + QStringLiteral("temporalita1");
  gSincronizados->push_back({ruta,
                             QFile::exists(gDatos + gViva + QStringLiteral("/clientes.frm")) &&
                                 !QFile::exists(temporal + QStringLiteral("/clientes.frm")),
                             QDir(temporal).exists()});
}

// A power cut must find the set-aside files on the disk before anything
// takes their place, and the new company before the temporary database is
// dropped. A sync that fails stops the replacement, which leaves the company
// as it was.
TEST_F(FaltaEmpresa, SincronizaAntesDeBorrar) {
  EmpacaBase(QStringLiteral("fzorigen"));
  std::vector<Sincronizado> sincronizados;
  gSincronizados = &sincronizados;
  gDatos = DirDatos();
  gViva = Viva();
  Biblioteca::AlSincronizar(AnotaSincronizado);
  FotoAntes();
  Responde();
  const FinProceder fin = Engine();
  Biblioteca::AlSincronizar(nullptr);
  gSincronizados = nullptr;
  const QString apartado = DirDatos() + QStringLiteral("dsh") + Viva();
  const QString viva = DirDatos() + Viva();
  int deApartado = 0, deNueva = 0;
  bool carpetaApartada = false;
  for (const Sincronizado& s : sincronizados) {
    if (s.ruta.startsWith(apartado + QLatin1Char('/')) && !s.ruta.contains(QStringLiteral("/.reemplazo-en-curso"))) {
      ++deApartado;
      EXPECT_FALSE(s.nuevaEnSuLugar) << "set-aside file synced after the restored ones went in: " << s.ruta.toStdString();
    } else if (s.ruta == apartado) {
      carpetaApartada = carpetaApartada || !s.nuevaEnSuLugar;
    } else if (s.ruta.startsWith(viva + QLatin1Char('/')) || s.ruta == viva) {
      ++deNueva;
      EXPECT_TRUE(s.hayTemporal) << "new company synced after the temporary database was dropped";
    }
  }
  EXPECT_GT(deApartado, static_cast<int>(sumasVivaAntes.size())) << "the set-aside files were not synced";
  EXPECT_TRUE(carpetaApartada) << "the set-aside folder was not synced before the restored files went in";
  EXPECT_GT(deNueva, static_cast<int>(sumasOrigen.size())) << "the new company's files were not synced";
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), false);

  // The sync of the mark fails (the first one), then the first sync of the
  // new company.
  const int primeraDeNueva = static_cast<int>(std::find_if(sincronizados.begin(), sincronizados.end(),
                                                           [&](const Sincronizado& s) {
                                                             return s.ruta.startsWith(viva + QLatin1Char('/'));
                                                           }) - sincronizados.begin()) + 1;
  for (const auto& [caso, n] : {std::pair{"al-apartar", 1}, std::pair{"la-nueva", primeraDeNueva}}) {
    QDir(apartado).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    FotoAntes();
    Responde();
    const FinProceder f =
        Engine(Modo::ExceptuandoVentas, [n = n] { Biblioteca::ProgramaFalla(Biblioteca::Operacion::Sincronizar, n, EIO); });
    Biblioteca::QuitaFallas();
    const QString textos = Guion().Textos().join('\n');
    EXPECT_EQ(f, FinProceder::Incompleta) << caso << "\n" << textos.toStdString();
    CompruebaFalla(f == FinProceder::Incompleta, textos, QString::fromLatin1(caso));
  }
}

// Not enough free space in the data directory for the set: nothing is
// written, and the message says how much is needed and how much there is.
TEST_F(FaltaEmpresa, EspacioInsuficiente) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  Responde();
  const FinProceder fin = Engine(Modo::AcumuladaVentas, [] { Biblioteca::FijaEspacioLibre(1024 * 1024); });
  Biblioteca::QuitaFallas();
  const QString textos = Guion().Textos().join('\n');
  EXPECT_EQ(fin, FinProceder::Incompleta) << textos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("No hay espacio suficiente"))) << textos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("y hay 1.0 MB libres"))) << textos.toStdString();
  EXPECT_FALSE(QDir(DirDatos() + QStringLiteral("temporalita1")).exists());
  CompruebaFalla(fin == FinProceder::Incompleta, textos);

  FotoAntes();
  Responde();
  const FinProceder otra = Engine(Modo::AcumuladaVentas);
  CompruebaExito(otra == FinProceder::Completa ? 0 : 1, Modo::AcumuladaVentas, Guion().Textos().join('\n'), true);
}

// A real file system that fills up while the set is extracted (a small
// tmpfs mounted as the temporary database's folder; needs root): the run
// ends, says so, and leaves no extracted file behind to hold the disk.
TEST_F(FaltaEmpresa, SistemaDeArchivosLlenoAlExtraer) {
  EmpacaBase(QStringLiteral("fzorigen"));
  const QString temporal = DirDatos() + QStringLiteral("temporalita1");
  ASSERT_TRUE(QDir().mkpath(temporal));
  if (::mount("tmpfs", temporal.toLocal8Bit().constData(), "tmpfs", 0, "size=48k") != 0) {
    QDir(temporal).removeRecursively();
    GTEST_SKIP() << "no se pudo montar un tmpfs (hace falta root)";
  }
  struct Desmonta {
    QString ruta;
    ~Desmonta() { ::umount(ruta.toLocal8Bit().constData()); }
  } desmonta{temporal};
  FotoAntes();
  Responde();
  const FinProceder fin = Engine();
  const QString textos = Guion().Textos().join('\n');
  EXPECT_EQ(fin, FinProceder::Incompleta) << textos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("Error No. 61"))) << textos.toStdString();
  EXPECT_TRUE(QDir(temporal).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
      << QDir(temporal).entryList(QDir::Files).join(", ").toStdString();
  CompruebaFalla(fin == FinProceder::Incompleta, textos);
}

// MyISAM tables written by older servers (the server's own upgrade test
// data): the server asks for an upgrade ("Upgrade required", "Table rebuild
// required"), which the restore does, and the company is restored with
// every row of them.
TEST_F(FaltaEmpresa, TablasDeServidoresAnteriores) {
  const QString std = QStringLiteral("/usr/share/mysql/mysql-test/std_data/");
  const QStringList viejas = {QStringLiteral("ctype_upgrade/maria050533_xxx_croatian_ci"),
                              QStringLiteral("ctype_upgrade/maria050313_utf8_croatian_ci"),
                              QStringLiteral("old_decimal/t1dec102")};
  if (!QFile::exists(std + viejas.front() + QStringLiteral(".frm")))
    GTEST_SKIP() << "falta el paquete mariadb-test-data";
  std::vector<ArchivoRespaldo> archivos;
  for (ArchivoRespaldo& a : ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen")))
    if (a.nombre != QStringLiteral("db.opt")) archivos.push_back(std::move(a));
  for (const QString& v : viejas)
    for (const char* ext : {".frm", ".MYD", ".MYI"})
      archivos.push_back({QFileInfo(v).fileName() + QLatin1String(ext), Lee(std + v + QLatin1String(ext))});
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  sumasOrigen = SumasDeBase(QStringLiteral("fzorigen"));
  set = EscribeRespaldo(Respaldos(), archivos);
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  for (const auto& [tabla, filas] : {std::pair{"maria050533_xxx_croatian_ci", "4"},
                                     std::pair{"maria050313_utf8_croatian_ci", "4"}, std::pair{"t1dec102", "3"}}) {
    EXPECT_EQ(srv.Valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabla)), Viva()),
              QLatin1String(filas))
        << tabla;
    const QString revision = srv.Consulta(QStringLiteral("CHECK TABLE %1").arg(QLatin1String(tabla)), Viva()).join('\n');
    EXPECT_TRUE(revision.endsWith(QStringLiteral("\tOK"))) << tabla << ": " << revision.toStdString();
  }
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
}

// The first volume copied a second time under a name in another case (a set
// gathered from two media on Windows): one company, restored once.
TEST_F(FaltaEmpresa, PrimerosVolumenesQueDifierenEnMayusculas) {
  EmpacaBase(QStringLiteral("fzorigen"));
  ASSERT_TRUE(QFile::copy(Respaldos() + set.volumenes.front(), Respaldos() + set.volumenes.front().toUpper()));
  FotoAntes();
  const Corrida lista = Consola({QStringLiteral("--ruta"), Respaldos()});
  EXPECT_EQ(lista.texto.count(QStringLiteral("E1.001"), Qt::CaseInsensitive), 1) << Resumen(lista.texto);
  const Corrida c = Consola(ArgumentosRestaura());
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
}

}  // namespace

namespace {

// Two companies in one run; the second one, once in place, does not pass
// the look after writing (a row of one of its tables changed under it):
// only that company is undone, and the live company keeps what the first
// one restored; the set-aside folder still holds the company as it stood
// before the run.
TEST_F(FaltaEmpresa, DosEmpresasYLaSegundaNoPasaLaRevision) {
  OpcionesRespaldo op;
  EmpacaBase(QStringLiteral("fzorigen"), op);
  const Sumas primera = sumasOrigen;
  CreaEmpresaConDatos(QStringLiteral("fzorigen2"), 3);
  op.sufijo = QStringLiteral("2");
  EmpacaBase(QStringLiteral("fzorigen2"), op);
  const QString viva = DirDatos() + Viva();
  const QString temporal = DirDatos() + QStringLiteral("temporalita2");
  const Listado anteriores = ArchivosDeEmpresa(viva);
  FotoAntes();
  Responde();
  bool cambiada = false;
  const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
    Guion().AlProcesar([&] {
      if (cambiada || !vista || vista->BaseRestaurada() != QStringLiteral("datos2")) return;
      // Every restored file of the second company in place (the replacement's
      // mark stands, no table is left in the temporary folder), before the look.
      if (!QFile::exists(DirDatos() + QStringLiteral("dsh") + Viva() + QStringLiteral("/.reemplazo-en-curso")) ||
          !QDir(temporal).entryList({QStringLiteral("*.frm")}, QDir::Files).isEmpty())
        return;
      cambiada = true;
      srv.Ejecuta(QStringLiteral("DELETE FROM productos LIMIT 1"), Viva());
    });
  });
  const QString textos = Guion().Textos().join('\n');
  EXPECT_TRUE(cambiada) << "the second replacement was not reached\n" << textos.toStdString();
  EXPECT_EQ(fin, FinProceder::Incompleta) << textos.toStdString();
  EXPECT_TRUE(textos.contains(QStringLiteral("tabla 'productos': tiene"))) << textos.toStdString();
  QString detalle;
  VivaReemplazada(primera, ventasVivaAntes, detalle);
  EXPECT_TRUE(detalle.isEmpty()) << detalle.toStdString();
  const QStringList apartado = Diferencias(anteriores, ArchivosDeEmpresa(DirDatos() + QStringLiteral("dsh") + Viva()));
  EXPECT_TRUE(apartado.isEmpty()) << apartado.join(", ").toStdString();
  CompruebaFalla(fin == FinProceder::Incompleta, textos, {}, detalle.isEmpty() && apartado.isEmpty());

  FotoAntes();
  Responde();
  const FinProceder otra = Engine();
  CompruebaExito(otra == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), true);
}

}  // namespace
