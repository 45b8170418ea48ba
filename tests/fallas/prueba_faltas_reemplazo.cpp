// Faults around the replacement of the live company, as a data directory
// that has lived a few years brings them: a folder that differs only in case
// from one the restore uses, a file that cannot be moved, stray files that
// look like tables, subfolders in the temporary database, a database named
// like the temporary one that the restore did not make, a lock file that is
// a second name of a file kept elsewhere; and the shop at work: a look after
// writing that finds a table changed, a till reading and selling while the
// company is put in place, a program that ends at the swap followed by a day
// of selling. The live company must end as it was, or replaced correctly,
// and no sale may be lost.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"
#include "db/Odbc.h"
#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"
#include "restore/BaseTemporal.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

class FaltaReemplazo : public EscenarioFalla {
 protected:
  void SetUp() override {
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    CreaEmpresaConDatos(QStringLiteral("fzorigen"), 2);
  }
  void TearDown() override {
    EscenarioFalla::TearDown();
    for (const QString& n : QDir(DirDatos() + Viva()).entryList(QDir::Files | QDir::Hidden))
      QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), DirDatos() + Viva() + QLatin1Char('/') + n});
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    for (const QString& c : {Viva(), QStringLiteral("dsh") + Viva()}) QDir(DirDatos() + c).removeRecursively();
  }
  void Responde() {
    Guion().Reinicia();
    Guion().RespondeCon(ConfirmaYRinde);
  }
  QString Apartado() const { return DirDatos() + QStringLiteral("dsh") + Viva(); }
  QString CarpetaViva() const { return DirDatos() + Viva(); }
  QString Temporal() const { return DirDatos() + QStringLiteral("temporalita1"); }
  // A replacement stands between its set-aside and its end.
  bool EnElCambio() const { return QFile::exists(Apartado() + QStringLiteral("/.reemplazo-en-curso")); }
  // Every restored table in the live company's folder, before the look.
  bool NuevaEnSuLugar() const {
    return EnElCambio() && QDir(Temporal()).exists() &&
           QDir(Temporal()).entryList({QStringLiteral("*.frm")}, QDir::Files).isEmpty();
  }
  QString Bitacora() const { return QString::fromUtf8(Lee(Programa() + QStringLiteral("Restaura.log"))); }
  // The sales tables' checksums now.
  Sumas SumasDeVentas() const {
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    const Sumas todas = SumasDeBase(Viva());
    Sumas r;
    for (const QString& t : kTablasVentas)
      if (todas.count(t)) r[t] = todas.at(t);
    return r;
  }
};

// A folder beside the server's that differs from one the run uses only in
// case (a Windows copy, a leftover of an older version): the restore names
// it and never touches it, and restores into the server's own folders, run
// after run.
TEST_F(FaltaReemplazo, CarpetaQueSoloDifiereEnMayusculas) {
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const char* gemela : {"FzViva", "DshFzviva", "Temporalita1"}) {
    SCOPED_TRACE(gemela);
    const QString carpeta = DirDatos() + QString::fromLatin1(gemela);
    QDir(carpeta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    Graba(carpeta + QStringLiteral("/desktop.ini"), "[.ShellClassInfo]\r\n");
    QDir(Apartado()).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    for (int corrida = 0; corrida < 2; ++corrida) {
      FotoAntes();
      const Corrida c = Consola(ArgumentosRestaura());
      EXPECT_TRUE(c.texto.contains(QStringLiteral("'%1' (junto a").arg(QString::fromLatin1(gemela)))) << Resumen(c.texto);
      EXPECT_EQ(QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                QStringList{QStringLiteral("desktop.ini")});
      CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, corrida == 1);
    }
    QDir(carpeta).removeRecursively();
  }
}

// A file of the live company that cannot be moved (immutable, as chattr +i
// leaves it): named, and the live company stays exactly as it was, usable.
// Once the file can move, the next run restores. (A table's definition is
// only read by the server, so its move is what fails; its data file the
// server cannot even open for writing, so the lock fails first; a stray
// file's move fails after every table is set aside.)
TEST_F(FaltaReemplazo, ArchivoQueNoSePuedeMover) {
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const char* archivo : {"clientes.frm", "clientes.MYD", "Thumbs.db"}) {
    SCOPED_TRACE(archivo);
    QDir(Apartado()).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    const QString ruta = CarpetaViva() + QLatin1Char('/') + QString::fromLatin1(archivo);
    if (!QFile::exists(ruta)) Graba(ruta, Patron(500, 1));
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), ruta}) != 0)
      GTEST_SKIP() << "chattr +i no se puede aquí (hace falta root y un sistema de archivos que lo admita)";
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QString::fromLatin1(archivo))) << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QStringLiteral("quedó como estaba"))) << Resumen(c.texto);
    CompruebaFalla(c.salida == 1, c.texto, QString::fromLatin1(archivo));

    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), ruta});
    // Usable as it was (a check may note itself in the tables' headers).
    for (const QString& fila : srv.Consulta(QStringLiteral("CHECK TABLE clientes, productos, tickets"), Viva()))
      EXPECT_TRUE(fila.endsWith(QStringLiteral("\tOK"))) << fila.toStdString();
    FotoAntes();
    const Corrida otra = Consola(ArgumentosRestaura());
    CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
  }
}

// Files in the live company's folder that look like tables but are none of
// the server's (a copy made by the file manager, an upper-case definition,
// a data file without its definition, a temporary table's leftovers, a link
// to nothing): set aside with the company's files and named in the journal;
// run after run restores.
TEST_F(FaltaReemplazo, ArchivosQueParecenTablas) {
  EmpacaBase(QStringLiteral("fzorigen"));
  const QString viva = CarpetaViva() + QLatin1Char('/');
  const std::map<QString, QByteArray> extranos = {
      {QStringLiteral("tickets - copia.MYD"), Patron(700, 1)}, {QStringLiteral("Copia_clientes.FRM"), Patron(300, 2)},
      {QStringLiteral("viejo.MYD"), Patron(200, 3)},           {QStringLiteral("viejo.MYI"), Patron(1024, 4)},
      {QStringLiteral("#sql-1f2e_3.MYD"), Patron(90, 5)},      {QStringLiteral("#sql-1f2e_3.MYI"), Patron(1024, 6)}};
  for (const auto& [n, d] : extranos) Graba(viva + n, d);
  ASSERT_TRUE(QFile::link(QStringLiteral("/no/existe.frm"), viva + QStringLiteral("roto.frm")));
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
  const QString apartado = Apartado() + QLatin1Char('/');
  for (const auto& [n, d] : extranos) {
    EXPECT_EQ(Lee(apartado + n), d) << n.toStdString();
    EXPECT_FALSE(QFile::exists(viva + n)) << n.toStdString();
  }
  EXPECT_TRUE(QFileInfo(apartado + QStringLiteral("roto.frm")).isSymLink());
  EXPECT_FALSE(QFileInfo::exists(viva + QStringLiteral("roto.frm")) || QFileInfo(viva + QStringLiteral("roto.frm")).isSymLink());
  const QString bitacora = Bitacora();
  for (const char* n : {"tickets - copia.MYD", "Copia_clientes.FRM", "#sql-1f2e_3.MYD", "roto.frm"})
    EXPECT_TRUE(bitacora.contains(QString::fromLatin1(n))) << n;

  FotoAntes();
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// Subfolders that someone put into a temporary database an earlier run left
// (or into its "reportes"): set aside, never deleted; the run restores or
// merges and says so, and the temporary database goes.
TEST_F(FaltaReemplazo, SubcarpetaEnLaBaseTemporal) {
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const Modo modo : {Modo::ExceptuandoVentas, Modo::AcumuladaVentas}) {
    const char* caso = modo == Modo::ExceptuandoVentas ? "todo" : "ventas";
    SCOPED_TRACE(caso);
    QDir(Apartado()).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    QDir(Temporal()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(Temporal() + QStringLiteral("/sub")));
    ASSERT_TRUE(QDir().mkpath(Temporal() + QStringLiteral("/reportes/otra")));
    MarcaBaseTemporal(Temporal(), DirDatos());
    Graba(Temporal() + QStringLiteral("/sub/nota.txt"), "de alguien");
    Graba(Temporal() + QStringLiteral("/reportes/otra/x.rpt"), "otro reporte");
    FotoAntes();
    const QString m = modo == Modo::ExceptuandoVentas ? QStringLiteral("todo") : QStringLiteral("ventas");
    const Corrida c = Consola(ArgumentosRestaura(m));
    EXPECT_FALSE(c.texto.contains(QStringLiteral("No se restauró"))) << Resumen(c.texto);
    EXPECT_FALSE(c.texto.contains(QStringLiteral("para completar"))) << Resumen(c.texto);
    CompruebaExito(c.salida, modo, c.texto, false);
    EXPECT_EQ(Lee(Apartado() + QStringLiteral("/sub/nota.txt")), "de alguien");
    EXPECT_EQ(Lee(Apartado() + QStringLiteral("/otra/x.rpt")), "otro reporte");
    EXPECT_TRUE(Bitacora().contains(QStringLiteral("/sub', que no es de la base de datos temporal"))) << Resumen(Bitacora());
  }
}

// A database named like the temporary one that the restore did not make
// (someone's data): named, and neither it nor the live company touched, in
// both modes. An empty folder of that name holds nothing of anyone's and is
// used. Once it is gone, the restore works.
TEST_F(FaltaReemplazo, BaseAjenaConElNombreDeLaTemporal) {
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const QString& modo : {QStringLiteral("todo"), QStringLiteral("ventas")}) {
    SCOPED_TRACE(modo.toStdString());
    srv.Ejecuta(QStringLiteral("DROP DATABASE IF EXISTS temporalita1; CREATE DATABASE temporalita1; "
                               "CREATE TABLE temporalita1.notas (n INT, texto VARCHAR(40)) ENGINE=MyISAM; "
                               "INSERT INTO temporalita1.notas VALUES (1, 'de alguien'), (2, 'más'); FLUSH TABLES;"));
    const Sumas ajena = SumasDeBase(QStringLiteral("temporalita1"));
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    const Listado archivos = ListaArchivos(Temporal());
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura(modo));
    EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QStringLiteral("Ya existe la base de datos 'temporalita1'"))) << Resumen(c.texto);
    EXPECT_EQ(SumasDeBase(QStringLiteral("temporalita1")), ajena);
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    EXPECT_EQ(Diferencias(archivos, ListaArchivos(Temporal())), QStringList());
    CompruebaFalla(c.salida == 1, c.texto, modo);
  }
  srv.BorraBase(QStringLiteral("temporalita1"));
  ASSERT_TRUE(QDir().mkpath(Temporal()));
  FotoAntes();
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// A lock file that is a second name (hard link) of a file kept outside the
// data directory: the run refuses it and the file keeps its bytes.
TEST_F(FaltaReemplazo, ArchivoDeBloqueoQueEsOtroNombre) {
  EmpacaBase(QStringLiteral("fzorigen"));
  const QString precioso = Raiz() + QStringLiteral("/precioso.txt");
  const QString candado = DirDatos() + QStringLiteral("restaura.candado");
  Graba(precioso, "precioso");
  QFile::remove(candado);
  ASSERT_EQ(::link(QFile::encodeName(precioso).constData(), QFile::encodeName(candado).constData()), 0);
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("no se pudo abrir el archivo de bloqueo"))) << Resumen(c.texto);
  EXPECT_EQ(Lee(precioso), "precioso");
  CompruebaFalla(c.salida == 1, c.texto);

  QFile::remove(candado);
  FotoAntes();
  const Corrida otra = Consola(ArgumentosRestaura());
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// What was synced once the look after writing had failed, and whether the
// replacement's mark was still there.
struct Sincronizado {
  QString ruta;
  bool conMarca;
};
std::vector<Sincronizado>* gSincronizados = nullptr;
QString gMarca;
void AnotaSincronizado(const QString& ruta) {
  if (gSincronizados) gSincronizados->push_back({ruta, QFile::exists(gMarca)});
}

// The look after writing: a table of the company just put in place that
// does not open, or whose rows changed, undoes the replacement, names the
// table and why, and everything put back is synced before the mark goes.
TEST_F(FaltaReemplazo, RevisionDespuesDeEscribir) {
  EmpacaBase(QStringLiteral("fzorigen"));
  struct Caso {
    const char* caso;
    std::function<void()> dana;
    QString motivo;
  };
  const Caso casos[] = {
      {"filas-cambiadas", [&] { srv.Ejecuta(QStringLiteral("DELETE FROM productos LIMIT 1"), Viva()); },
       QStringLiteral("tabla 'productos': tiene 1 registros y la base de datos verificada tenía 2")},
      {"no-abre", [&] { Graba(CarpetaViva() + QStringLiteral("/clientes.frm"), Patron(900, 7)); },
       QStringLiteral("tabla 'clientes': ")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.caso);
    QDir(Apartado()).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    const Listado anteriores = ArchivosDeEmpresa(CarpetaViva());
    FotoAntes();
    Responde();
    std::vector<Sincronizado> sincronizados;
    gMarca = Apartado() + QStringLiteral("/.reemplazo-en-curso");
    bool danada = false;
    const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
      Guion().AlProcesar([&] {
        if (danada || !NuevaEnSuLugar()) return;
        danada = true;
        k.dana();
        gSincronizados = &sincronizados;
        Biblioteca::AlSincronizar(AnotaSincronizado);
      });
    });
    Biblioteca::AlSincronizar(nullptr);
    gSincronizados = nullptr;
    const QString textos = Guion().Textos().join('\n');
    EXPECT_TRUE(danada) << "the look after writing was not reached";
    EXPECT_EQ(fin, FinProceder::Incompleta) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("ya en su lugar no se puede usar"))) << textos.toStdString();
    EXPECT_TRUE(textos.contains(k.motivo)) << textos.toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("quedó como estaba"))) << textos.toStdString();
    // Every file put back, and its folder, on the disk before the mark went.
    std::set<QString> antesDeLaMarca;
    for (const Sincronizado& s : sincronizados)
      if (s.conMarca) antesDeLaMarca.insert(s.ruta);
    EXPECT_TRUE(antesDeLaMarca.count(CarpetaViva())) << "the live company's folder was not synced before the mark went";
    for (const auto& [archivo, d] : anteriores)
      EXPECT_TRUE(antesDeLaMarca.count(CarpetaViva() + QLatin1Char('/') + archivo)) << archivo.toStdString();
    EXPECT_FALSE(QFile::exists(gMarca));
    CompruebaFalla(fin == FinProceder::Incompleta, textos, QString::fromLatin1(k.caso));
  }
  QDir(Apartado()).removeRecursively();
  CreaEmpresaConDatos(Viva(), 1);
  FotoAntes();
  Responde();
  const FinProceder otra = Engine();
  CompruebaExito(otra == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), true);
}

// A till of the live company on a connection of its own: each round reads
// the sales and sells one (a header, then its line). Rounds run when asked,
// each waited for a moment only (a round the restore holds up finishes
// later, on its own).
class Caja {
 public:
  explicit Caja(const QString& base) : base_(base) {}
  ~Caja() { Termina(); }
  void Empieza() {
    hilo_ = std::thread([this] { Atiende(); });
  }
  // One round, waited for at most `ms` milliseconds.
  void Vuelta(int ms) {
    std::unique_lock<std::mutex> l(m_);
    const int pedida = ++pedidas_;
    cv_.notify_all();
    cv_.wait_for(l, std::chrono::milliseconds(ms), [&] { return hechas_ >= pedida; });
  }
  void Termina() {
    {
      std::lock_guard<std::mutex> l(m_);
      fin_ = true;
    }
    cv_.notify_all();
    if (hilo_.joinable()) hilo_.join();
  }
  std::vector<int> cabeceras, lineas;  // numbers of the sales whose header / line went in
  QStringList errores;
  int vueltas = 0;

 private:
  void Atiende() {
    auto cnn = std::make_shared<Conexion>();
    cnn->Abre(CadenaConexion(Bases().Conexion(), base_));
    for (int venta = 97001;; ++venta) {
      {
        std::unique_lock<std::mutex> l(m_);
        cv_.wait(l, [&] { return fin_ || pedidas_ > hechas_; });
        if (pedidas_ <= hechas_) return;
      }
      auto intenta = [&](const QString& sql) {
        try {
          cnn->Ejecuta(sql);
          return true;
        } catch (const Falla& f) {
          std::lock_guard<std::mutex> l(m_);
          errores << f.Descripcion();
          return false;
        }
      };
      intenta(QStringLiteral("select count(*), sum(Total) from tickets"));
      intenta(QStringLiteral("select count(*), sum(Cantidad) from ticketsdetalle"));
      if (intenta(QStringLiteral("insert into tickets (Venta, Fecha, Hora, Usuario, Nombre, Total, Venta2) values "
                                 "(%1, '2013-04-25', '12:00:00', 'caja', 'Venta de la caja', 10, 0)")
                      .arg(venta))) {
        std::lock_guard<std::mutex> l(m_);
        cabeceras.push_back(venta);
      }
      if (intenta(QStringLiteral("insert into ticketsdetalle (Venta, Partida, Fecha, Producto, Cantidad, Precio) "
                                 "values (%1, 1, '2013-04-25', 'P1', 1, 10)")
                      .arg(venta))) {
        std::lock_guard<std::mutex> l(m_);
        lineas.push_back(venta);
      }
      std::lock_guard<std::mutex> l(m_);
      ++hechas_;
      ++vueltas;
      cv_.notify_all();
    }
  }
  QString base_;
  std::thread hilo_;
  std::mutex m_;
  std::condition_variable cv_;
  int pedidas_ = 0, hechas_ = 0;
  bool fin_ = false;
};

// A till reads and sells on its own connection at every pause of the run
// while the live company is set aside and the restored one put in place. No
// statement of it may find a table half written (crashed, corrupt, a file
// missing under a definition), every sale it was told went in is in the live
// company afterwards, and every table checks whole.
TEST_F(FaltaReemplazo, CajaMientrasSePoneLaEmpresa) {
  // Sales files larger than one piece of a copy.
  const QString mas = QStringLiteral(
      "INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Nombre, Total, Venta2) SELECT 5000 + seq, '2013-04-20', "
      "'12:00:00', 'caja', CONCAT('Venta ', seq), seq, 0 FROM seq_1_to_2000;"
      "INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Producto, Cantidad, Precio) SELECT 5000 + seq, 1, "
      "'2013-04-20', 'P1', 1, seq FROM seq_1_to_2000; FLUSH TABLES;");
  srv.Ejecuta(mas, QStringLiteral("fzorigen"));
  EmpacaBase(QStringLiteral("fzorigen"));
  srv.Ejecuta(mas, Viva());
  FotoAntes();
  Responde();
  Caja caja(Viva());
  const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
    caja.Empieza();
    Guion().AlProcesar([&] {
      if (EnElCambio()) caja.Vuelta(250);
    });
  });
  caja.Termina();
  const QString textos = Guion().Textos().join('\n');
  EXPECT_GT(caja.vueltas, 2) << "the till did not sell during the replacement";
  for (const QString& e : caja.errores)
    for (const char* mala : {"crashed", "orrupt", "Incorrect", "Can't find file", "Got error", "repair"})
      EXPECT_FALSE(e.contains(QLatin1String(mala), Qt::CaseInsensitive)) << e.toStdString();
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  for (const QString& fila : srv.Consulta(QStringLiteral("CHECK TABLE ") + kTablasVentas.join(',') +
                                               QStringLiteral(", clientes, productos, sistema"),
                                           Viva()))
    EXPECT_TRUE(fila.endsWith(QStringLiteral("\tOK"))) << fila.toStdString();
  auto estan = [&](const QString& tabla, const std::vector<int>& ventas) {
    int n = 0;
    for (int v : ventas)
      n += srv.Valor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Venta = %2").arg(tabla).arg(v), Viva()).toInt();
    return n;
  };
  EXPECT_EQ(estan(QStringLiteral("tickets"), caja.cabeceras), static_cast<int>(caja.cabeceras.size()));
  EXPECT_EQ(estan(QStringLiteral("ticketsdetalle"), caja.lineas), static_cast<int>(caja.lineas.size()));
  // The restored company with the live sales, the till's among them.
  QString detalle;
  const Sumas ahora = SumasDeBase(Viva());
  for (const auto& [tabla, suma] : sumasOrigen)
    if (!kTablasVentas.contains(tabla) && (!ahora.count(tabla) || ahora.at(tabla) != suma)) detalle += tabla + ' ';
  const int tickets = srv.Valor(QStringLiteral("SELECT COUNT(*) FROM tickets"), Viva()).toInt();
  if (tickets != 2002 + static_cast<int>(caja.cabeceras.size())) detalle += QStringLiteral("tickets %1").arg(tickets);
  EXPECT_EQ(fin, FinProceder::Completa) << textos.toStdString();
  EXPECT_TRUE(detalle.isEmpty()) << detalle.toStdString() << "\n" << textos.toStdString();
  CompruebaFalla(true, textos, {}, fin == FinProceder::Completa && detalle.isEmpty());
}

// The program ends at the swap (while the live company is being set aside,
// or once the restored one is in place), then the shop sells for a day, then
// a new restore: the interrupted replacement is undone first, keeping every
// sale of that day, and the new restore keeps them too.
TEST_F(FaltaReemplazo, TerminadoEnElCambioYUnDiaDeVentas) {
  EmpacaBase(QStringLiteral("fzorigen"));
  struct Caso {
    const char* caso;
    std::function<bool()> cuando;
  };
  const Caso casos[] = {
      {"al-apartar", [&] { return EnElCambio() && QDir(Apartado()).entryList({QStringLiteral("*.frm")}, QDir::Files).size() >= 2; }},
      {"ya-en-su-lugar", [&] { return NuevaEnSuLugar(); }},
  };
  int venta = 96000;
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.caso);
    QDir(Apartado()).removeRecursively();
    QDir(Temporal()).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    FotoAntes();
    const Listado anteriores = ArchivosDeEmpresa(CarpetaViva());
    Responde();
    Engine(Modo::ExceptuandoVentas, [&] {
      Guion().AlProcesar([&] {
        if (k.cuando()) throw FinAplicacion(9);  // as if the machine had lost the program here
      });
    });
    ASSERT_TRUE(terminada);
    // A program that vanished reports nothing; every file of the company is
    // still whole, in its folder or in the set-aside one.
    const Listado viva = ArchivosDeEmpresa(CarpetaViva()), apartada = ArchivosDeEmpresa(Apartado());
    QStringList perdidos;
    for (const auto& [archivo, datos] : anteriores) {
      const auto en = [&](const Listado& l) { return l.count(archivo) && l.at(archivo) == datos; };
      if (!en(viva) && !en(apartada)) perdidos << archivo;
    }
    EXPECT_TRUE(perdidos.isEmpty()) << perdidos.join(", ").toStdString();
    CompruebaFalla(true, Guion().Textos().join('\n'), QString::fromLatin1(k.caso), perdidos.isEmpty());
    // A day of selling: each sale a header and its line, each committed by
    // the till on its own.
    std::vector<int> vendidas;
    for (int i = 0; i < 5; ++i) {
      ++venta;
      try {
        srv.Ejecuta(QStringLiteral("INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Nombre, Total, Venta2) VALUES "
                                   "(%1, '2013-04-26', '09:00:00', 'caja', 'Día siguiente', 12, 0);"
                                   "INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Producto, Cantidad, Precio) "
                                   "VALUES (%1, 1, '2013-04-26', 'P1', 1, 12)")
                        .arg(venta),
                    Viva());
        vendidas.push_back(venta);
      } catch (const std::runtime_error&) {
        // a table the interrupted run took away: the till sees the error
      }
    }
    EXPECT_FALSE(vendidas.empty()) << "no sale could be made after the program ended";
    if (vendidas.empty()) continue;
    ventasVivaAntes = SumasDeVentas();
    // The new restore's own start: what it compares with.
    FotoAntes();
    ventasVivaAntes = SumasDeVentas();
    Responde();
    const FinProceder fin = Engine();
    const QString textos = Guion().Textos().join('\n');
    EXPECT_TRUE(textos.contains(QStringLiteral("se repuso como estaba antes de ella"))) << textos.toStdString();
    for (int v : vendidas) {
      EXPECT_EQ(srv.Valor(QStringLiteral("SELECT COUNT(*) FROM tickets WHERE Venta = %1").arg(v), Viva()), "1") << v;
      EXPECT_EQ(srv.Valor(QStringLiteral("SELECT COUNT(*) FROM ticketsdetalle WHERE Venta = %1").arg(v), Viva()), "1") << v;
    }
    CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, textos, true);
  }
}

}  // namespace
