// A data directory on a small file system of its own (a tmpfs, with a
// private server of its own on it; needs root): another process fills it
// while the restored company is put in place, and a restore that fails
// leaves no more behind than it found. A replacement moves files and writes
// nothing, so a full disk neither stops it nor keeps it from being undone.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

const QString kCarpeta = QStringLiteral(RESTAURA_BINARIOS "/servidor-disco");
bool gMontado = false;

ino_t Inodo(const QString& ruta) {
  struct stat st {};
  return ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 ? st.st_ino : 0;
}

void Servidor(const QString& orden) {
  QProcess::execute(QStringLiteral(RESTAURA_FUENTES "/scripts/servidor.sh"), {orden, kCarpeta});
}

// The server of these scenarios, on a tmpfs of its own (its installation
// takes some 130 MB, most of it the InnoDB log).
class DiscoChico : public ::testing::Environment {
 public:
  void SetUp() override {
    Servidor(QStringLiteral("detiene"));
    ::umount(QFile::encodeName(kCarpeta).constData());
    QDir(kCarpeta).removeRecursively();
    QDir().mkpath(kCarpeta);
    gMontado = ::mount("tmpfs", QFile::encodeName(kCarpeta).constData(), "tmpfs", 0, "size=260m") == 0;
    if (gMontado) qputenv("RESTAURA_SERVIDOR_PRUEBAS", QFile::encodeName(kCarpeta));
  }
  void TearDown() override {
    if (!gMontado) return;
    Servidor(QStringLiteral("detiene"));
    ::umount(QFile::encodeName(kCarpeta).constData());
  }
};
[[maybe_unused]] ::testing::Environment* const gDiscoChico = ::testing::AddGlobalTestEnvironment(new DiscoChico);

class FaltaDiscoChico : public EscenarioFalla {
 protected:
  void SetUp() override {
    if (!gMontado) GTEST_SKIP() << "no se pudo montar un tmpfs (hace falta root)";
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    CreaEmpresaConDatos(QStringLiteral("fzorigen"), 2);
    Engorda(QStringLiteral("fzorigen"));
    Engorda(Viva());
  }
  void TearDown() override {
    if (!gMontado) return;
    Vacia();
    EscenarioFalla::TearDown();
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    for (const QString& c : {Viva(), QStringLiteral("dsh") + Viva()}) QDir(DirDatos() + c).removeRecursively();
  }
  // Some 3 MB of customers: a company larger than the room left once the
  // disk is filled.
  void Engorda(const QString& base) const {
    srv.Ejecuta(QStringLiteral("INSERT INTO clientes (Cliente, Nombre, Direccion, Credito) SELECT CONCAT('G', seq), "
                               "REPEAT('Cliente grande ', 4), REPEAT('Calle larga ', 8), seq FROM seq_1_to_15000; "
                               "FLUSH TABLES;"),
                base);
  }
  void Responde() {
    Guion().Reinicia();
    Guion().RespondeCon(ConfirmaYRinde);
  }
  static std::int64_t Libre() {
    struct statvfs v {};
    ::statvfs(QFile::encodeName(kCarpeta).constData(), &v);
    return static_cast<std::int64_t>(v.f_bavail) * static_cast<std::int64_t>(v.f_frsize);
  }
  QString Relleno() const { return kCarpeta + QStringLiteral("/tmp/relleno"); }
  // Another process takes all the room but `deja` bytes.
  void Llena(std::int64_t deja) {
    const std::int64_t n = Libre() - deja;
    ASSERT_GT(n, 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("fallocate"), {QStringLiteral("-l"), QString::number(n), Relleno()}), 0);
  }
  void Vacia() { QFile::remove(Relleno()); }
  QString Apartado() const { return DirDatos() + QStringLiteral("dsh") + Viva(); }
  QString Temporal() const { return DirDatos() + QStringLiteral("temporalita1"); }
  bool EnElCambio() const { return QFile::exists(Apartado() + QStringLiteral("/.reemplazo-en-curso")); }
};

// The disk is filled by another process once the restored files have
// started going into the live company's place (half a megabyte left, much
// less than the company). The replacement completes; or, when the look
// after writing finds a table changed, it is undone on the full disk and the
// live company is exactly as it was, and usable.
TEST_F(FaltaDiscoChico, DiscoLlenoAlPonerLaEmpresaEnSuLugar) {
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const bool deshace : {false, true}) {
    const QString caso = deshace ? QStringLiteral("se-deshace") : QStringLiteral("se-completa");
    SCOPED_TRACE(caso.toStdString());
    QDir(Apartado()).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    Engorda(Viva());
    FotoAntes();
    Responde();
    bool lleno = false, cambiada = false;
    // The live company's definition of clientes: another file in its place
    // is the restored one.
    const QString definicion = DirDatos() + Viva() + QStringLiteral("/clientes.frm");
    const ino_t anterior = Inodo(definicion);
    const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
      Guion().AlProcesar([&] {
        if (!EnElCambio()) return;
        if (!lleno && Inodo(definicion) != 0 && Inodo(definicion) != anterior) {
          lleno = true;
          Llena(512 * 1024);
          EXPECT_LT(Libre(), 1024 * 1024);
        }
        if (deshace && lleno && !cambiada && QDir(Temporal()).entryList({QStringLiteral("*.frm")}, QDir::Files).isEmpty()) {
          cambiada = true;
          srv.Ejecuta(QStringLiteral("DELETE FROM productos LIMIT 1"), Viva());
        }
      });
    });
    const QString textos = Guion().Textos().join('\n');
    EXPECT_TRUE(lleno) << "the move into place was not reached\n" << textos.toStdString();
    if (!deshace) {
      CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, textos, false);
    } else {
      EXPECT_TRUE(cambiada);
      EXPECT_EQ(fin, FinProceder::Incompleta) << textos.toStdString();
      EXPECT_TRUE(textos.contains(QStringLiteral("quedó como estaba"))) << textos.toStdString();
      EXPECT_FALSE(textos.contains(QStringLiteral("no pudo quedar como estaba"))) << textos.toStdString();
      CompruebaFalla(fin == FinProceder::Incompleta, textos, caso);
      EXPECT_EQ(srv.Valor(QStringLiteral("SELECT COUNT(*) FROM clientes"), Viva()), QStringLiteral("15002"));
    }
    Vacia();
  }
  QDir(Apartado()).removeRecursively();
  CreaEmpresaConDatos(Viva(), 1);
  FotoAntes();
  Responde();
  const FinProceder otra = Engine();
  CompruebaExito(otra == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), true);
}

// A restore of everything but the sales that fails after the extraction (a
// table of the backup that cannot be repaired) leaves the disk as it found
// it: no temporary database, no set-aside folder, the room it took free
// again.
TEST_F(FaltaDiscoChico, UnaFallaNoDejaNadaAtras) {
  std::vector<ArchivoRespaldo> archivos;
  for (ArchivoRespaldo& a : ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen"))) {
    if (a.nombre == QStringLiteral("db.opt")) continue;
    if (a.nombre == QStringLiteral("clientes.frm")) a.datos = Patron(a.datos.size(), 7);
    archivos.push_back(std::move(a));
  }
  set = EscribeRespaldo(Respaldos(), archivos);
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  const std::int64_t antes = Libre();
  FotoAntes();
  Responde();
  const FinProceder fin = Engine();
  const QString textos = Guion().Textos().join('\n');
  EXPECT_EQ(fin, FinProceder::Incompleta) << textos.toStdString();
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  EXPECT_EQ(QDir(DirDatos()).entryList({QStringLiteral("temporalita*"), QStringLiteral("dsh*")}, QDir::Dirs),
            QStringList());
  // The server's own logs may grow a little.
  EXPECT_GT(Libre(), antes - 1024 * 1024) << "antes " << antes << ", ahora " << Libre();
  CompruebaFalla(fin == FinProceder::Incompleta, textos);
}

}  // namespace
