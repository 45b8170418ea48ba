// The structure verification against the private server: a temporary
// database written by the server in an older shape is repaired, compared with
// the reference rows, rebuilt where it differs and put in place of the
// current company; and the failures that must leave the current company as
// it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "apoyo/VistaPrueba.h"
#include "db/TempDeODBC.h"
#include "lib/Costuras.h"
#include "lib/libQTRM.h"
#include "restore/ReemplazaBase.h"
#include "restore/BaseTemporal.h"
#include "restore/VerificaEstructuras.h"
#include "lib/BasesDD.h"

using namespace restaura;
using restaura::pruebas::Guion;
using restaura::pruebas::ServidorPruebas;
using restaura::pruebas::VistaPrueba;

namespace {

const QString kActual = QStringLiteral("pvactual");
const QString kTemporal = QStringLiteral("temporalita1");
const QString kReferencia = QStringLiteral("pvreferencia");

std::map<QString, QByteArray> Archivos(const QString& carpeta) {
  std::map<QString, QByteArray> m;
  for (const QFileInfo& i : QDir(carpeta).entryInfoList(QDir::Files)) {
    QFile f(i.filePath());
    f.open(QIODevice::ReadOnly);
    m[i.fileName()] = f.readAll();
  }
  return m;
}

class Verifica : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& s = S();
    s.LlenaBases(kActual);
    s.CargaGeneral();
    // A reference table whose index clause says "key" in lower case.
    s.Ejecuta("insert into estructuras values ('Llaves',1,'Clave','varchar(10)',''''''),"
              "('Llaves',2,'Cuenta','int(11)','0'),('llaves',3,'unique key Clave (Clave)','','')",
              "duruzerivorar");
    s.Ejecuta("flush tables");
    for (const QString& b : {kTemporal, "dsh" + kActual}) QDir(s.Datos() + b).removeRecursively();
    s.CreaBase(kTemporal);
    // The restore's own, as the extraction leaves it.
    MarcaBaseTemporal(s.Datos() + kTemporal, s.Datos());
    // Today's company, and what a company of today's structure looks like.
    s.CreaEmpresa(kActual);
    s.Ejecuta("insert into clientes (Cliente, Nombre) values ('HOY','de hoy')", kActual);
    s.CreaEmpresa(kReferencia);
    IniciaApartados();
  }
  void TearDown() override { FallaProgramada::Quita(); }

  static ServidorPruebas& S() { return ServidorPruebas::Uno(); }

  // The temporary database as the extraction leaves it: its tables' files,
  // written by the server and closed. A backup holds MyISAM files, whatever
  // the default engine of the server the tests run on.
  void Temporal(const QString& sql) {
    S().Ejecuta("set session default_storage_engine = MyISAM;" + sql, kTemporal);
    S().Ejecuta("flush tables");
  }

  bool Corre() {
    vista.PonCarpetaTemporal(S().Datos() + kTemporal + "/");
    QString base = "TEMPORALITA1";
    return VerificaEstructuras(vista, base, 1);
  }

  QString Crea(const QString& base, const QString& tabla) {
    const QStringList f = S().Consulta("show create table `" + tabla + "`", base);
    return f.isEmpty() ? QString() : f.first().section('\t', 1);
  }

  VistaPrueba vista{Modo::ExceptuandoVentas, "/respaldos/", ServidorPruebas::Uno().Datos()};
};

TEST_F(Verifica, TablasDeEstructuraAnteriorQuedanComoLaReferenciaConSusDatos) {
  Temporal(
      // identical to the reference
      "create table clientes (Cliente VARCHAR(15) default '', Nombre VARCHAR(60) default '', "
      " RFC VARCHAR(15) default '', Direccion VARCHAR(80) default '', Telefono VARCHAR(20) default '', "
      " Correo VARCHAR(60) default '', Credito DECIMAL(12,2) default 0, Saldo DECIMAL(12,2) default 0, "
      " Alta DATE default '0000-00-00', PRIMARY KEY (Cliente), KEY Nombre (Nombre));"
      "insert into clientes (Cliente, Nombre, Credito, Alta) values ('C1','O''Higgins \\\\ Ñ',10.5,'2013-04-23'),"
      " ('C2',NULL,NULL,NULL);"
      // lacks a column (Existencia), has one the reference dropped (Viejo)
      "create table productos (Producto VARCHAR(20) default '', Descrip VARCHAR(60) default '', "
      " Viejo INT default 7, Linea VARCHAR(10) default '', Unidad VARCHAR(10) default '', "
      " Precio1 DECIMAL(12,2) default 0, Precio2 DECIMAL(12,2) default 0, CostoProm DOUBLE default 0, "
      " IVA DOUBLE default 0, ClaveAlterna VARCHAR(20) default '', Inventariable TINYINT(4) default 0, "
      " PRIMARY KEY (Producto));"
      "insert into productos (Producto, Descrip, Viejo, Precio1, CostoProm) values "
      " ('P1','Café ''fino''',1,18.50,12.125),('P2',NULL,2,NULL,NULL),('P3','x',3,1,0.1);"
      // lacks an index, columns in another order
      "create table sistema (Comentario VARCHAR(100) default '', Contenido VARCHAR(255) default '', "
      " Dato VARCHAR(30) NOT NULL default '');"
      "insert into sistema (Dato, Contenido, Comentario) values ('Venta','41','folio'),('Caja',NULL,'n');"
      // a scratch table an interrupted run left behind
      "create table tablitatmp (basura INT); insert into tablitatmp values (1);");
  const std::map<QString, QByteArray> antes = Archivos(S().Datos() + kActual);

  ASSERT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join("\n").toStdString();

  const auto& l7 = vista.historia[Control::Label7];
  auto mostro = [&](const QString& t) { return std::find(l7.begin(), l7.end(), t) != l7.end(); };
  EXPECT_TRUE(mostro("Verificando tabla 'clientes'"));
  EXPECT_TRUE(mostro("Verificando tabla 'productos'. Estructura diferente"));
  EXPECT_TRUE(mostro("Verificando tabla 'sistema'. Indices diferentes"));
  EXPECT_TRUE(mostro("Verificando tabla 'llaves'"));   // missing: created empty, then equal
  for (const QString& t : l7) EXPECT_FALSE(t.startsWith("Verificando tabla 'clientes'.")) << t.toStdString();
  EXPECT_EQ(vista.Texto(Control::Label7), "Verificando tabla 'ticketsdetalle'");
  ASSERT_FALSE(vista.barra2.valores.empty());
  EXPECT_EQ(vista.barra2.valores.back(), 100);

  // Every table of the reference now stands as a company of today has it.
  for (const QString& t : S().Consulta("select distinct lower(NombreTabla) from estructuras", "duruzerivorar"))
    EXPECT_EQ(Crea(kActual, t), Crea(kReferencia, t)) << t.toStdString();
  EXPECT_EQ(S().Consulta("show tables like 'tablitatmp'", kActual), QStringList());

  // The rows, each value in its own column.
  EXPECT_EQ(S().Consulta("select Cliente, Nombre, Credito, Alta from clientes order by Cliente", kActual),
            QStringList({"C1\tO'Higgins \\ Ñ\t10.50\t2013-04-23", "C2\tNULL\tNULL\tNULL"}));
  EXPECT_EQ(S().Consulta("select Producto, Descrip, Precio1, CostoProm, Existencia from productos order by Producto",
                         kActual),
            QStringList({"P1\tCafé 'fino'\t18.50\t12.125\t0", "P2\t\t0.00\t0\t0", "P3\tx\t1.00\t0.1\t0"}));
  EXPECT_EQ(S().Consulta("select Dato, Contenido, Comentario from sistema order by Dato", kActual),
            QStringList({"Caja\tNULL\tn", "Venta\t41\tfolio"}));
  EXPECT_EQ(S().Valor("select count(*) from tickets", kActual), "0");
  for (const QString& fila : S().Consulta("check table clientes, productos, sistema, llaves, tickets", kActual))
    EXPECT_TRUE(fila.endsWith("\tOK")) << fila.toStdString();

  // The company of today was set aside whole (its database's own options,
  // db.opt, stay with the database), and the temporary database is gone.
  std::map<QString, QByteArray> apartados = antes;
  apartados.erase("db.opt");
  EXPECT_EQ(Archivos(S().Datos() + "dsh" + kActual), apartados);
  EXPECT_FALSE(QDir(S().Datos() + kTemporal).exists());
}

TEST_F(Verifica, TablaQueNoSeReparaNoReemplazaLaEmpresa) {
  // a definition file that is no definition; a data file whose name would
  // end the statement and start another one
  const std::vector<std::pair<QString, QString>> casos = {
      {"productos", "'productos': "},
      {"x`; drop database pvactual; --", "no es el archivo de una tabla"},
  };
  for (const auto& [tabla, motivo] : casos) {
    SCOPED_TRACE(tabla.toStdString());
    S().Ejecuta("flush tables");
    QDir(S().Datos() + kTemporal).removeRecursively();
    S().CreaBase(kTemporal);
    Temporal("create table clientes (Cliente VARCHAR(15));");
    QFile f(S().Datos() + kTemporal + "/" + tabla + ".frm");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("esto no es una tabla");
    f.close();
    QFile d(S().Datos() + kTemporal + "/" + tabla + ".MYD");
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.close();
    const auto antes = Archivos(S().Datos() + kActual);

    Guion().Responde(Boton::Aceptar, "No se pudieron reparar tablas de la base de datos 'temporalita1':\r");
    EXPECT_FALSE(Corre());
    ASSERT_FALSE(Guion().Cajas().empty());
    EXPECT_TRUE(Guion().Cajas().back().texto.contains(motivo)) << Guion().Cajas().back().texto.toStdString();
    EXPECT_TRUE(Guion().Cajas().back().texto.endsWith("La empresa no se restauró; la base de datos actual no se modificó."));
    EXPECT_EQ(Archivos(S().Datos() + kActual), antes);
    EXPECT_EQ(S().Valor("select Nombre from clientes", kActual), "de hoy");
    EXPECT_FALSE(QDir(S().Datos() + "dsh" + kActual).exists());
    EXPECT_TRUE(QDir(S().Datos() + kTemporal).exists());
    Guion().Reinicia();
  }
}

TEST_F(Verifica, FilasQueNoSeCopianConservanLaTablaYNoReemplazanLaEmpresa) {
  // Two rows share the key that the reference makes primary: the rebuilt
  // table cannot hold both. Once with a column missing, once with only the
  // index missing.
  for (const bool faltaColumna : {true, false}) {
    SCOPED_TRACE(faltaColumna);
    S().Ejecuta("flush tables");
    QDir(S().Datos() + kTemporal).removeRecursively();
    S().CreaBase(kTemporal);
    Temporal(QString("create table sistema (Dato VARCHAR(30) default '', Contenido VARCHAR(255) default ''%1);"
                     "insert into sistema (Dato, Contenido) values ('Venta','1'),('Venta','2'),('Caja','3');")
                 .arg(faltaColumna ? "" : ", Comentario VARCHAR(100) default ''"));
    const auto antes = Archivos(S().Datos() + kActual);
    Guion().RespondeCon([](const restaura::pruebas::Caja&) { return Boton::Aceptar; });
    EXPECT_FALSE(Corre());
    Guion().RespondeCon(nullptr);
    ASSERT_FALSE(Guion().Cajas().empty());
    EXPECT_TRUE(Guion().Cajas().back().texto.startsWith(
        "No se copiaron todos los registros de la tabla 'sistema' al cambiar su estructura"))
        << Guion().Textos().join("\n").toStdString();
    EXPECT_TRUE(Guion().Cajas().back().texto.contains("de 3)"));
    EXPECT_EQ(S().Consulta("select Dato, Contenido from sistema order by Contenido", kTemporal),
              QStringList({"Venta\t1", "Venta\t2", "Caja\t3"}));
    EXPECT_EQ(S().Consulta("show tables like 'tablitatmp'", kTemporal), QStringList());
    EXPECT_EQ(Archivos(S().Datos() + kActual), antes);
    Guion().Reinicia();
  }
}

// Tables of the temporary database that could not be moved into the
// company's folder as files: one of another engine (its rows are not in its
// folder), one whose files lie elsewhere. Nothing is replaced.
TEST_F(Verifica, TablasQueNoSonArchivosMyISAMDeLaCarpetaNoReemplazanLaEmpresa) {
  QTemporaryDir fuera;
  struct Caso {
    QString sql, dice;
  };
  const Caso casos[] = {
      {"create table llaves (Clave VARCHAR(10) default '', Cuenta INT(11) default 0, UNIQUE KEY Clave (Clave))"
       " engine=InnoDB;",
       "'llaves': es una tabla InnoDB, no MyISAM"},
      {"create table llaves (Clave VARCHAR(10) default '', Cuenta INT(11) default 0, UNIQUE KEY Clave (Clave))"
       " engine=MyISAM data directory='" + fuera.path() + "' index directory='" + fuera.path() + "';",
       "'llaves': sus archivos no están en la carpeta de la base de datos temporal (llaves.MYD, llaves.MYI)"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.dice.toStdString());
    S().Ejecuta("flush tables");
    QDir(S().Datos() + kTemporal).removeRecursively();
    S().CreaBase(kTemporal);
    Temporal(k.sql);
    const auto antes = Archivos(S().Datos() + kActual);
    Guion().Responde(Boton::Aceptar, "Hay tablas de la base de datos 'temporalita1' que no se pueden poner en lugar");
    EXPECT_FALSE(Corre());
    ASSERT_FALSE(Guion().Cajas().empty());
    EXPECT_TRUE(Guion().Cajas().back().texto.contains(k.dice)) << Guion().Cajas().back().texto.toStdString();
    EXPECT_TRUE(Guion().Cajas().back().texto.endsWith("La empresa no se restauró; la base de datos actual no se modificó."));
    EXPECT_EQ(Archivos(S().Datos() + kActual), antes);
    EXPECT_FALSE(QDir(S().Datos() + "dsh" + kActual).exists());
    S().Ejecuta("drop database " + kTemporal);
    Guion().Reinicia();
  }
}

// The server is looked at again when the verification connects (it may not
// have answered when the restore began): a data directory that is not the
// server's stops the company before any table is touched.
TEST_F(Verifica, CarpetaDeDatosAjenaNoReemplazaLaEmpresa) {
  Temporal("create table clientes (Cliente VARCHAR(15));");
  const auto antes = Archivos(S().Datos() + kActual);
  QTemporaryDir otra;
  VistaPrueba v(Modo::ExceptuandoVentas, "/respaldos/", otra.path() + "/");
  v.PonCarpetaTemporal(S().Datos() + kTemporal + "/");
  QString base = kTemporal;
  Guion().Responde(Boton::Aceptar, "no es la carpeta de datos del servidor");
  EXPECT_FALSE(VerificaEstructuras(v, base, 1));
  EXPECT_TRUE(Guion().Cajas().back().texto.endsWith("La empresa no se restauró; la base de datos actual no se modificó."));
  EXPECT_EQ(Archivos(S().Datos() + kActual), antes);
  EXPECT_TRUE(QFile::exists(S().Datos() + kTemporal + "/clientes.MYI"));
  EXPECT_TRUE(v.historia[Control::Label7].empty());
}

TEST_F(Verifica, RestosSueltosDeLaTablaDeTrabajoNoEstorban) {
  // data and index files of a scratch table without its definition: the
  // server does not know the table, but its files would stop its creation
  Temporal("create table clientes (Cliente VARCHAR(15));");
  for (const char* n : {"/TablitaTmp.MYD", "/tablitatmp.MYI"}) {
    QFile f(S().Datos() + kTemporal + n);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("resto");
  }
  EXPECT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  EXPECT_TRUE(Guion().Cajas().empty());
  EXPECT_EQ(S().Consulta("show tables like 'tablitatmp'", kActual), QStringList());
  EXPECT_FALSE(QFile::exists(S().Datos() + kActual + "/TablitaTmp.MYD"));
}

TEST_F(Verifica, LoQueElServidorRecuerdaDeUnaCorridaAnteriorNoCuenta) {
  // The server has a table of an earlier temporary database open; the
  // extraction then writes the folder afresh without it.
  Temporal("create table clientes (Cliente VARCHAR(15)); create table sistema (Dato VARCHAR(30));");
  S().Ejecuta("select count(*) from clientes", kTemporal);
  for (const char* n : {"clientes.frm", "clientes.MYD", "clientes.MYI"})
    ASSERT_TRUE(QFile::remove(S().Datos() + kTemporal + "/" + n));
  EXPECT_TRUE(Corre()) << Guion().Textos().join("\n").toStdString();
  EXPECT_TRUE(Guion().Cajas().empty());
  EXPECT_EQ(Crea(kActual, "clientes"), Crea(kReferencia, "clientes"));
  EXPECT_EQ(S().Valor("select count(*) from clientes", kActual), "0");
}

// A view that has the server refuse the next statement once a given text
// shows in Label7.
class VistaQueFalla : public VistaPrueba {
 public:
  using VistaPrueba::VistaPrueba;
  void PonTexto(Control c, const QString& texto) override {
    VistaPrueba::PonTexto(c, texto);
    if (c == Control::Label7 && texto == cuando) FallaProgramada::ProgramaRechazo(1);
  }
  QString cuando;
};

TEST_F(Verifica, ErrorDeUnaSentenciaTerminaSinTocarLaEmpresa) {
  Temporal("create table clientes (Cliente VARCHAR(15));");
  const auto antes = Archivos(S().Datos() + kActual);
  // "Show tables" of the first table, refused by the server: the error
  // reaches the caller (the restore reports it)
  VistaQueFalla v(Modo::ExceptuandoVentas, "/respaldos/", S().Datos());
  v.cuando = "Verificando tabla 'clientes'";
  v.PonCarpetaTemporal(S().Datos() + kTemporal + "/");
  QString base = kTemporal;
  EXPECT_THROW(VerificaEstructuras(v, base, 1), Falla);
  FallaProgramada::Quita();
  EXPECT_EQ(Archivos(S().Datos() + kActual), antes);
  EXPECT_FALSE(QDir(S().Datos() + "dsh" + kActual).exists());
}

// The copy of a rebuild gives what the row-by-row copy of PasaCampos gives,
// NULLs, quotes, backslashes and dates included, whichever way it goes.
TEST(CopiaRegistros, IgualALaCopiaFilaPorFila) {
  auto& s = ServidorPruebas::Uno();
  s.LlenaBases();
  const QString b = "pvcopia";
  s.CreaBase(b);
  s.Ejecuta(
      "create table origen (Extra INT default 5, Nombre VARCHAR(40), Importe DECIMAL(12,2), Alta DATE, "
      " Hora TIME, Cuanto DOUBLE, Chico TINYINT(4), Momento DATETIME, Nota TEXT, Numero INT(11));"
      "insert into origen values (1,'O''Brien \\\\ \"x\" Ñ',12.5,'2013-04-23','10:11:12',0.1,-3,'2013-04-23 01:02:03','ñ',1),"
      " (2,NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL,2), (3,'',0,'0000-00-00','00:00:00',1e300,0,'0000-00-00 00:00:00','',3),"
      " (4,'a,b),(c',-1.25,'1999-12-31','23:59:59',-2.5e-7,127,'1999-12-31 23:59:59','x''y',4);",
      b);
  // same types, columns missing, added and in another order
  const QString mismos = "(Numero INT(11), Nuevo VARCHAR(10) default 'n', Nota TEXT, Momento DATETIME, "
                         "Chico TINYINT(4), Cuanto DOUBLE, Hora TIME, Alta DATE, Importe DECIMAL(12,2), Nombre VARCHAR(40))";
  // other types for the same names
  const QString otros = "(Numero VARCHAR(10), Nombre VARCHAR(60), Importe DOUBLE, Alta VARCHAR(20), "
                        "Cuanto DECIMAL(12,4), Chico INT(11), Nota VARCHAR(5))";
  for (const QString& destino : {mismos, otros}) {
    SCOPED_TRACE(destino.toStdString());
    for (const char* t : {"filaxfila", "lotes", "programa"})
      s.Ejecuta(QString("drop table if exists %1; create table %1 %2").arg(t, destino), b);
    ConexionPtr cnn;
    QString base = b;
    ConectaBdD(cnn, Bases().Conexion(), base);
    ResultadoPtr o, d;
    QString to = "origen", td = "filaxfila", c1, c2;
    AbreTabla(o, cnn, to, c1);
    AbreTabla(d, cnn, td, c2);
    for (o->Primero(); !o->FinDeDatos(); o->Siguiente()) PasaCampos(o, d, cnn, "filaxfila");

    restaura::pruebas::BarraPrueba barra;
    EXPECT_EQ(CopiaRegistros(cnn, "origen", "lotes", &barra), 4);
    EXPECT_EQ(barra.valores.back(), 100);
    EXPECT_EQ(CopiaRegistrosPorPrograma(cnn, "origen", "programa", nullptr, 3), 4);

    const QStringList esperado = s.Consulta("select * from filaxfila order by Numero", b);
    ASSERT_EQ(esperado.size(), 4);
    EXPECT_EQ(s.Consulta("select * from lotes order by Numero", b), esperado);
    EXPECT_EQ(s.Consulta("select * from programa order by Numero", b), esperado);
    libQTRM().CierraBdD(cnn);
  }
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join("\n").toStdString();
  s.BorraBase(b);
}

TEST(CopiaRegistros, LaBarraAvanzaEnUnaTablaGrande) {
  auto& s = ServidorPruebas::Uno();
  s.LlenaBases();
  const QString b = "pvcopiagrande";
  s.CreaBase(b);
  s.Ejecuta("create table origen (n INT, t VARCHAR(10)); create table destino (t VARCHAR(10), n INT);"
            "insert into origen select seq, concat('v', seq) from seq_1_to_60000;",
            b);
  ConexionPtr cnn;
  QString base = b;
  ConectaBdD(cnn, Bases().Conexion(), base);
  restaura::pruebas::BarraPrueba barra;
  EXPECT_EQ(CopiaRegistros(cnn, "origen", "destino", &barra), 60000);
  EXPECT_GE(barra.valores.size(), 5u);
  EXPECT_TRUE(std::is_sorted(barra.valores.begin(), barra.valores.end()));
  EXPECT_EQ(s.Valor("select count(distinct n) from destino where t = concat('v', n)", b), "60000");
  libQTRM().CierraBdD(cnn);
  s.BorraBase(b);
}

}  // namespace
