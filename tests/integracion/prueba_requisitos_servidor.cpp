// What a restore needs of the server, on real servers: the run's private
// server, and servers of their own started the way an administrator's may
// be (InnoDB as the default engine, table names kept as written). The
// settings are read before anything is written; a server whose default
// engine is InnoDB still gets a company of MyISAM tables; a program user
// with exactly the privileges the README lists restores and merges; the
// look at other connections says when it cannot see them and sees a
// connection that names a company's table from elsewhere.
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "apoyo/ArchivosPrueba.h"
#include "apoyo/EscritorRespaldo.h"
#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "apoyo/VistaPrueba.h"
#include "backup/Respaldo.h"
#include "db/Procesos.h"
#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"
#include "restore/OtrasConexiones.h"
#include "restore/RequisitosServidor.h"
#include "restore/Restaura.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

ServidorPruebas& S() { return ServidorPruebas::Uno(); }

// A server of its own in a temporary folder, stopped at the end; Bases()
// then points at the run's server again.
class OtroServidor {
 public:
  explicit OtroServidor(const QStringList& entorno) {
    S();  // the driver's registration
    srv = std::make_unique<ServidorPruebas>(dir.path() + QStringLiteral("/srv"), entorno);
  }
  ~OtroServidor() {
    try {
      srv->Detiene();
    } catch (const std::exception&) {
    }
    S().LlenaBases();
  }
  QTemporaryDir dir;
  std::unique_ptr<ServidorPruebas> srv;
};

TEST(RequisitosServidor, CarpetaDeDatosDelServidor) {
  S().LlenaBases();
  S().CargaGeneral();
  QTemporaryDir otra;
  const QString datos = S().Datos();
  // a link to the data directory is the same folder
  const QString enlace = otra.path() + QStringLiteral("/enlace");
  ASSERT_TRUE(QFile::link(QDir(datos).absolutePath(), enlace));
  QDir().mkpath(otra.path() + QStringLiteral("/vacia"));
  // a folder that looks like a data directory, with one database more
  const QString parecida = otra.path() + QStringLiteral("/parecida/");
  for (const QString& b : S().Consulta(QStringLiteral("show databases")))
    QDir().mkpath(parecida + b);
  QDir().mkpath(parecida + QStringLiteral("otraempresa"));

  struct Caso {
    QString ruta;
    bool apta;
    QString dice;
  };
  const Caso casos[] = {
      {datos, true, {}},
      {enlace + QStringLiteral("/"), true, {}},
      {otra.path() + QStringLiteral("/vacia/"), false, QStringLiteral("El servidor tiene bases de datos que no están en")},
      {otra.path() + QStringLiteral("/no-existe/"), false, QStringLiteral("no existe")},
      {parecida, false, QStringLiteral("hay carpetas de bases de datos que el servidor no tiene: otraempresa.")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.ruta.toStdString());
    const RevisionServidor r = RevisaServidor(Bases().Conexion(), k.ruta);
    EXPECT_EQ(r.estado == RevisionServidor::Estado::Apto, k.apta) << r.texto.toStdString();
    if (k.apta) continue;
    EXPECT_TRUE(r.texto.contains(QStringLiteral("no es la carpeta de datos del servidor, '") + datos)) << r.texto.toStdString();
    EXPECT_TRUE(r.texto.contains(QStringLiteral("«URL de los datos del sistema»"))) << r.texto.toStdString();
    EXPECT_TRUE(r.texto.contains(k.dice)) << r.texto.toStdString();
  }

  // The data directory mounted at another place (as root): its database
  // folders are the server's.
  const QString montaje = otra.path() + QStringLiteral("/montaje");
  QDir().mkpath(montaje);
  if (::mount(datos.toLocal8Bit().constData(), montaje.toLocal8Bit().constData(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "no se pudo montar la carpeta de datos en otro lugar (hace falta root)";
  const RevisionServidor montada = RevisaServidor(Bases().Conexion(), montaje + QStringLiteral("/"));
  ::umount(montaje.toLocal8Bit().constData());
  EXPECT_EQ(montada.estado, RevisionServidor::Estado::Apto) << montada.texto.toStdString();
}

TEST(RequisitosServidor, UsuarioRechazadoDiceDondeSeConfigura) {
  S().LlenaBases();
  S().Ejecuta(QStringLiteral("DROP USER IF EXISTS 'sinbase'@'localhost', 'sinbase'@'127.0.0.1';"
                             "CREATE USER 'sinbase'@'localhost' IDENTIFIED BY 'clave';"
                             "CREATE USER 'sinbase'@'127.0.0.1' IDENTIFIED BY 'clave';"));
  struct Caso {
    QString usuario, clave, dice;
  };
  const Caso casos[] = {
      {QStringLiteral("nadie"), QStringLiteral("x"), QStringLiteral("Access denied for user 'nadie'")},
      {QStringLiteral("root"), QStringLiteral("mala"), QStringLiteral("Access denied for user 'root'")},
      // logs in, but may not use the general database
      {QStringLiteral("sinbase"), QStringLiteral("clave"), QStringLiteral("to database 'duruzerivorar'")},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.usuario.toStdString());
    DatosConexion d = Bases().Conexion();
    d.usuario = k.usuario;
    d.clave = k.clave;
    const RevisionServidor r = RevisaServidor(d, S().Datos());
    EXPECT_EQ(r.estado, RevisionServidor::Estado::NoApto);
    for (const QString& parte :
         {QStringLiteral("El servidor no acepta al usuario '") + k.usuario + QStringLiteral("' del programa"), k.dice,
          QStringLiteral("las claves MySQLUsuario y MySQLPassword de la sección [ODW] del archivo Registro.ini"),
          QStringLiteral("LOCK TABLES"), QStringLiteral("RELOAD y PROCESS")})
      EXPECT_TRUE(r.texto.contains(parte)) << parte.toStdString() << "\n" << r.texto.toStdString();
  }
  S().Ejecuta(QStringLiteral("DROP USER 'sinbase'@'localhost', 'sinbase'@'127.0.0.1';"));

  // Nobody answers on the port: not a setting to change, a server to reach.
  DatosConexion d = Bases().Conexion();
  d.puerto = QStringLiteral("1");
  EXPECT_EQ(RevisaServidor(d, S().Datos()).estado, RevisionServidor::Estado::SinConexion);
}

// A server that keeps table names as written (Debian's default): the
// restore writes lower-case names the product's queries would not find.
TEST(RequisitosServidor, NombresEnMinusculas) {
  OtroServidor otro({QStringLiteral("OPCIONES_SERVIDOR=--lower-case-table-names=0")});
  otro.srv->CargaGeneral();
  const RevisionServidor r = RevisaServidor(Bases().Conexion(), otro.srv->Datos());
  EXPECT_EQ(r.estado, RevisionServidor::Estado::NoApto);
  EXPECT_TRUE(r.texto.contains(QStringLiteral("El servidor trabaja con lower_case_table_names=0"))) << r.texto.toStdString();
  EXPECT_TRUE(r.texto.contains(QStringLiteral("agregue la línea lower_case_table_names=1 en la sección [mysqld]")))
      << r.texto.toStdString();
}

// The restore of a company whose backup lacks a column and a table, on a
// server whose default engine is InnoDB: the rebuilt table and the created
// one are MyISAM like the rest, and every table of the company opens.
TEST(RequisitosServidor, RestauraEnUnServidorConInnoDBPorOmision) {
  OtroServidor otro({QStringLiteral("MOTOR_PREDETERMINADO=InnoDB")});
  ServidorPruebas& s = *otro.srv;
  ASSERT_EQ(s.Valor(QStringLiteral("select @@default_storage_engine")), QStringLiteral("InnoDB"));
  s.CargaGeneral();
  s.CreaEmpresa(QStringLiteral("viejo"));
  s.Ejecuta(QStringLiteral("alter table clientes drop column Correo; drop table configuracion;"
                           "insert into clientes (Cliente, Nombre, Credito) values ('C1','José',10),('C2','Ana',20);"
                           "insert into tickets (Venta, Fecha, Total) values (1,'2013-04-22',132);"),
            QStringLiteral("viejo"));
  s.Ejecuta(QStringLiteral("flush tables"));
  const QString respaldos = otro.dir.path() + QStringLiteral("/respaldos/");
  const SetRespaldo set = EscribeRespaldo(respaldos, ArchivosDeCarpeta(s.Datos() + QStringLiteral("viejo")));
  s.BorraBase(QStringLiteral("viejo"));
  s.CreaEmpresa(QStringLiteral("datos1"));
  s.Ejecuta(QStringLiteral("insert into tickets (Venta, Fecha, Total) values (1,'2013-04-22',132),(2,'2013-05-01',50);"),
            QStringLiteral("datos1"));
  s.Ejecuta(QStringLiteral("flush tables"));
  s.LlenaBases(QStringLiteral("datos1"));

  VistaPrueba vista(Modo::ExceptuandoVentas, respaldos, s.Datos());
  Guion().Reinicia();
  Guion().Responde(Boton::Si, QStringLiteral("Confirme si desea restaurar"));
  Guion().Responde(Boton::Aceptar, QStringLiteral("Restauración efectuada"));
  EXPECT_EQ(ProcedeRestauracion(vista, 1, LlenaEmpresas(respaldos, set.catalogoGeneral)), FinProceder::Completa)
      << Guion().Textos().join('\n').toStdString();

  s.Ejecuta(QStringLiteral("flush tables"));
  const QStringList motores = s.Consulta(QStringLiteral(
      "select TABLE_NAME, ifnull(ENGINE, TABLE_COMMENT) from information_schema.TABLES where TABLE_SCHEMA = 'datos1' "
      "and ifnull(ENGINE, '') <> 'MyISAM'"));
  EXPECT_TRUE(motores.isEmpty()) << motores.join('\n').toStdString();
  for (const QString& t : s.Consulta(QStringLiteral("show tables"), QStringLiteral("datos1")))
    for (const QString& fila : s.Consulta(QStringLiteral("check table `%1`").arg(t), QStringLiteral("datos1")))
      EXPECT_TRUE(fila.endsWith(QStringLiteral("\tOK"))) << fila.toStdString();
  EXPECT_EQ(s.Consulta(QStringLiteral("select Cliente, Correo from clientes order by Cliente"), QStringLiteral("datos1")),
            QStringList({QStringLiteral("C1\t"), QStringLiteral("C2\t")}));
  EXPECT_EQ(s.Valor(QStringLiteral("select count(*) from configuracion"), QStringLiteral("datos1")), QStringLiteral("0"));
  EXPECT_EQ(s.Valor(QStringLiteral("select count(*) from tickets"), QStringLiteral("datos1")), QStringLiteral("2"));
  EXPECT_TRUE(QDir(s.Datos() + QStringLiteral("datos1")).entryList({QStringLiteral("*.ibd")}).isEmpty());
}

// A program user with exactly the privileges the README's "El servidor"
// grants: a restore of everything but the sales, then a merge of sales.
// Without PROCESS the look at other connections says it cannot see them.
class UsuarioDelPrograma : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(raiz.isValid());
    respaldos = raiz.path() + QStringLiteral("/respaldos/");
    auto& s = S();
    s.LlenaBases();
    s.CargaGeneral();
    s.Ejecuta(QStringLiteral("flush tables"));
    for (const QString& b : {kActual, QStringLiteral("dsh") + kActual, QStringLiteral("temporalita1")})
      QDir(s.Datos() + b).removeRecursively();
    s.CreaEmpresa(QStringLiteral("rqviejo"));
    s.Ejecuta(QStringLiteral("alter table clientes drop column Correo;"
                             "insert into clientes (Cliente, Nombre) values ('C1','José');"
                             "insert into tickets (Venta, Fecha, Hora, Usuario, Total) values"
                             " (1,'2013-04-22','10:00:00','caja',132), (7,'2013-04-23','11:00:00','caja2',80);"
                             "insert into ticketsdetalle (Venta, Partida, Producto) values (7,1,'P1');"),
              QStringLiteral("rqviejo"));
    s.Ejecuta(QStringLiteral("flush tables"));
    set = EscribeRespaldo(respaldos, ArchivosDeCarpeta(s.Datos() + QStringLiteral("rqviejo")));
    s.BorraBase(QStringLiteral("rqviejo"));
    s.CreaEmpresa(kActual);
    s.Ejecuta(QStringLiteral("insert into tickets (Venta, Fecha, Hora, Usuario, Total) values"
                             " (1,'2013-04-22','10:00:00','caja',132);"),
              kActual);
    s.Ejecuta(QStringLiteral("flush tables"));
    // The README's statements, as an administrator types them.
    s.Ejecuta(QStringLiteral(
        "DROP USER IF EXISTS 'restaura'@'localhost';"
        "CREATE USER 'restaura'@'localhost' IDENTIFIED BY 'Clave de prueba';"
        "GRANT SELECT, INSERT, UPDATE, CREATE, DROP, ALTER, CREATE TEMPORARY TABLES, LOCK TABLES"
        "  ON `duruzerivorar`.* TO 'restaura'@'localhost';"
        "GRANT SELECT, INSERT, UPDATE, CREATE, DROP, ALTER, CREATE TEMPORARY TABLES, LOCK TABLES"
        "  ON `datos%`.* TO 'restaura'@'localhost';"
        "GRANT SELECT, INSERT, UPDATE, CREATE, DROP, ALTER, CREATE TEMPORARY TABLES, LOCK TABLES"
        "  ON `temporalita%`.* TO 'restaura'@'localhost';"
        "GRANT RELOAD, PROCESS ON *.* TO 'restaura'@'localhost';"));
    s.LlenaBases(kActual);
    Bases().cUsuario = QStringLiteral("restaura");
    Bases().cPassword = QStringLiteral("Clave de prueba");
    Guion().Reinicia();
  }
  void TearDown() override {
    S().LlenaBases();
    S().Ejecuta(QStringLiteral("DROP USER IF EXISTS 'restaura'@'localhost';"));
  }

  FinProceder Restaura(Modo modo) {
    VistaPrueba vista(modo, respaldos, S().Datos());
    Guion().Reinicia();
    Guion().RespondeCon([](const Caja& c) {
      return c.titulo == QStringLiteral("Restaurar") ? Boton::Si : Boton::Aceptar;
    });
    const FinProceder fin = ProcedeRestauracion(vista, 1, LlenaEmpresas(respaldos, set.catalogoGeneral));
    Guion().RespondeCon(nullptr);
    return fin;
  }

  const QString kActual = QStringLiteral("datosrq");
  QTemporaryDir raiz;
  QString respaldos;
  SetRespaldo set;
};

TEST_F(UsuarioDelPrograma, RestauraYAcumulaConLosPrivilegiosDelManual) {
  EXPECT_EQ(Restaura(Modo::ExceptuandoVentas), FinProceder::Completa) << Guion().Textos().join('\n').toStdString();
  EXPECT_EQ(Guion().Textos().back(), QStringLiteral("Restauración efectuada"));
  EXPECT_EQ(S().Valor(QStringLiteral("select Nombre from clientes"), kActual), QStringLiteral("José"));
  EXPECT_EQ(S().Valor(QStringLiteral("select count(*) from tickets"), kActual), QStringLiteral("1"));

  EXPECT_EQ(Restaura(Modo::AcumuladaVentas), FinProceder::Completa) << Guion().Textos().join('\n').toStdString();
  EXPECT_EQ(S().Valor(QStringLiteral("select count(*) from tickets"), kActual), QStringLiteral("2"));
  EXPECT_EQ(S().Valor(QStringLiteral("select Venta2 from tickets where Usuario = 'caja2'"), kActual),
            QStringLiteral("7"));
}

TEST_F(UsuarioDelPrograma, SinElPrivilegioProcessDiceQueNoPudoVer) {
  S().Ejecuta(QStringLiteral("REVOKE PROCESS ON *.* FROM 'restaura'@'localhost';"));
  // Another user's connection to the company, which this user cannot see.
  auto caja = std::make_shared<Conexion>();
  caja->Abre(S().CadenaODBC(kActual));
  Guion().Responde(Boton::Aceptar, QStringLiteral("No se pudo ver si hay otras conexiones"));
  EXPECT_TRUE(RevisaOtrasConexiones(false));
  ASSERT_EQ(Guion().Cajas().size(), 1u) << Guion().Textos().join('\n').toStdString();
  EXPECT_TRUE(Guion().Cajas()[0].texto.startsWith(
      QStringLiteral("No se pudo ver si hay otras conexiones a las bases de datos de las empresas: el usuario del "
                     "programa no tiene en el servidor el privilegio PROCESS")))
      << Guion().Cajas()[0].texto.toStdString();

  // With it, the same connection is seen.
  Guion().Reinicia();
  S().Ejecuta(QStringLiteral("GRANT PROCESS ON *.* TO 'restaura'@'localhost';"));
  Guion().Responde(Boton::Aceptar, QStringLiteral("Hay otras conexiones"));
  EXPECT_TRUE(RevisaOtrasConexiones(false));
  EXPECT_TRUE(Guion().Textos().join('\n').contains(QStringLiteral(" en '") + kActual + QStringLiteral("', inactiva")))
      << Guion().Textos().join('\n').toStdString();
  caja->Cierra();
}

// A connection with no current database (or another one) that writes a
// company's table by its full name is seen by what it runs.
TEST(OtrasConexiones, LaQueNombraUnaTablaDeLaEmpresaDesdeOtraBase) {
  auto& s = S();
  s.LlenaBases(QStringLiteral("datosrq"));
  s.CreaEmpresa(QStringLiteral("datosrq"));
  QProcess cliente;
  cliente.start(QStringLiteral("mariadb"),
                {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + QFileInfo(s.Carpeta() + QStringLiteral("/mysqld.sock")).canonicalFilePath(),
                 QStringLiteral("--user=root"), QStringLiteral("-e"),
                 QStringLiteral("INSERT INTO `datosrq`.tickets (Venta, Total) SELECT 900, SLEEP(30)")});
  ASSERT_TRUE(cliente.waitForStarted(10000));
  QString id;
  for (int i = 0; i < 200 && id.isEmpty(); ++i) {
    id = s.Valor(QStringLiteral("select ID from information_schema.PROCESSLIST where INFO like 'INSERT INTO `datosrq`%'"));
    if (id.isEmpty()) QThread::msleep(25);
  }
  ASSERT_FALSE(id.isEmpty()) << "the client's statement did not show";

  auto cnn = std::make_shared<Conexion>();
  cnn->Abre(s.CadenaODBC(QStringLiteral("information_schema")));
  const std::vector<ConexionAjena> lista =
      OtrasConexiones(cnn, {QStringLiteral("datosrq"), QStringLiteral("duruzerivorar")}, {QStringLiteral("datos")});
  s.Ejecuta(QStringLiteral("KILL ") + id);
  cliente.waitForFinished(10000);
  cnn->Cierra();
  ASSERT_EQ(lista.size(), 1u);
  EXPECT_EQ(QString::number(lista[0].id), id);
  EXPECT_TRUE(lista[0].base.isNull());
  const QString linea = DescribeConexion(lista[0]);
  EXPECT_TRUE(linea.startsWith(QStringLiteral("root@localhost sin base de datos, ocupada desde las "))) << linea.toStdString();
  EXPECT_TRUE(linea.endsWith(QStringLiteral(": INSERT INTO `datosrq`.tickets (Venta, Total) SELECT 900, SLEEP(30)")))
      << linea.toStdString();
}

}  // namespace
