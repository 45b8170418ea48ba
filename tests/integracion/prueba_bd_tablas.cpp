// The table and record members of the utility class against the private
// server: creating tables from definitions, dates for SQL, updates, long
// texts in pieces, the last inserted key, typed settings and NoNull.
#include <gtest/gtest.h>

#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "db/TempDeODBC.h"
#include "lib/Regional.h"
#include "lib/libQTRM.h"
#include "lib/BasesDD.h"

using namespace restaura;
using restaura::pruebas::Guion;
using restaura::pruebas::ServidorPruebas;

namespace {

// Company database that the suite creates once, and that each test of the fixture reopens through
// its own connection.
const QString kBase = QStringLiteral("pruebatablas");

// Each test gets a fresh connection in cnn to kBase, and L as the shared library object, while the
// company itself persists across tests.
class Tablas : public ::testing::Test {
 protected:
  // Runs once before the first test: the general load must be in place before the company is
  // created.
  static void SetUpTestSuite() {
    auto& s = ServidorPruebas::Uno();
    s.CargaGeneral();
    s.CreaEmpresa(kBase);
  }
  // The bases are refilled before connecting, and the ASSERT stops the test right here when the
  // connection did not open.
  void SetUp() override {
    ServidorPruebas::Uno().LlenaBases();
    QString base = kBase;
    ConectaBdD(cnn, Bases().Conexion(), base);
    ASSERT_TRUE(cnn->Abierta());
  }
  // The table text may carry clauses, as in "clientes order by Cliente" or "notas where 1=0"; the
  // second argument goes in empty and r is returned as AbreTabla left it.
  ResultadoPtr Abre(const QString& tabla) {
    ResultadoPtr r;
    QString t = tabla, c;
    AbreTabla(r, cnn, t, c);
    return r;
  }
  const LibQTRM& L = libQTRM();
  ConexionPtr cnn;
};

TEST_F(Tablas, CreaTablaDeLasDefiniciones) {
  ServidorPruebas::Uno().Ejecuta("drop table if exists tickets2", kBase);
  // Element 0 stays default; only elements 1 to 3 appear in the expected statement.
  Definiciones defs(4);
  defs[1] = {"", " Venta ", "int(11)", "0"};
  defs[2] = {"", "Nombre", "varchar(40)", ""};
  defs[3] = {"", "PRIMARY KEY (Venta)", "", ""};
  // The name is lowercased, field names trimmed (" Venta " becomes `Venta`) and types uppercased;
  // a default is written only when not empty, and an entry with no type goes in as written.
  EXPECT_EQ(L.CreaTabla(cnn, "Tickets2", defs),
            "Create table `tickets2` (`Venta` INT(11) default 0,`Nombre` VARCHAR(40),PRIMARY KEY (Venta)) "
            "engine=MyISAM;");
  EXPECT_EQ(ServidorPruebas::Uno().Consulta("describe tickets2", kBase),
            QStringList({"Venta\tint(11)\tNO\tPRI\t0\t", "Nombre\tvarchar(40)\tYES\t\tNULL\t"}));

  // MyISAM whatever the server's default engine
  cnn->Ejecuta("set session default_storage_engine = InnoDB");
  ServidorPruebas::Uno().Ejecuta("drop table if exists tickets3", kBase);
  // The session default was just set to InnoDB, so the MyISAM checked next comes from the
  // statement itself.
  L.CreaTabla(cnn, "tickets3", defs);
  EXPECT_EQ(ServidorPruebas::Uno().Valor("select engine from information_schema.tables where table_schema = '" +
                                         kBase + "' and table_name = 'tickets3'"),
            "MyISAM");

  // a failure is reported and the statement still comes back
  Guion().Responde(Boton::Aceptar, "Error -2147217900: ");
  // tickets2 already exists, so creation fails; the scripted answer is queued before the call, and
  // the statement is returned anyway.
  EXPECT_EQ(L.CreaTabla(cnn, "tickets2", defs).left(24), "Create table `tickets2` ");
  EXPECT_EQ(Guion().Cajas().back().titulo, "Error al crear la tabla");
  EXPECT_EQ(Guion().Cajas().back().icono, Icono::Critico);
}

// Output is year-month-day without leading zeros, and two-digit years become 20xx. Impossible
// dates, empty text and the empty date give 0000-00-00. In ISO form a zero month or day is kept
// ("2013-04-00" gives "2013-4-0"), but month 13 is rejected.
TEST(FechaParaSQL, DiaMesAnioSinCeros) {
  const std::vector<std::pair<QString, QString>> casos = {
      {"23/04/2013", "2013-4-23"}, {"05/03/2013", "2013-3-5"}, {"5/3/13", "2013-3-5"},
      {"23/abril/2013", "2013-4-23"}, {"2013-03-05", "2013-3-5"}, {"2013-03-05 10:00:00", "2013-3-5"},
      {"no es fecha", "0000-00-00"}, {"", "0000-00-00"}, {"31/02/2013", "0000-00-00"},
      {"0000-00-00", "0000-00-00"}, {libQTRM().FechaVacia(), "0000-00-00"},
      {"2013-00-00", "2013-0-0"}, {"2013-04-00", "2013-4-0"}, {"2013-13-00", "0000-00-00"},
  };
  for (const auto& [texto, sql] : casos) EXPECT_EQ(libQTRM().FechaSQL(texto), sql) << texto.toStdString();
}

TEST_F(Tablas, ActualizaRegistroSinCondicionCambiaTodo) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("delete from clientes; insert into clientes (Cliente, Nombre, Credito, Alta) values "
            "('C1','a',1,'2001-01-01'),('C2','b',2,'2002-02-02');", kBase);
  // Ordered by Cliente, so the first row is C1 and the second C2.
  ResultadoPtr tipos = Abre("clientes order by Cliente");
  ListaCampos campos{"Nombre", "Credito", "Alta"};
  // The expected SQL shows the quote doubled, the backslash doubled, and the date turned into the
  // FechaSQL form.
  ListaValores valores{"O'Brien \\ ñ", "10.5", "23/04/2013"};
  QString sql = L.ActualizaRegistro(cnn, tipos, "Clientes", campos, valores, "Cliente='C2'");
  EXPECT_EQ(sql, "Update `clientes` set `Nombre`='O''Brien \\\\ ñ',`Credito`='10.5',"
                 "`Alta`='2013-4-23' where Cliente='C2';");
  // After the update the recordset is back at its first row, and the next row already holds the
  // new name.
  EXPECT_EQ(tipos->CampoDe("Cliente").Valor(), "C1");  // requeried
  tipos->Siguiente();
  EXPECT_EQ(tipos->CampoDe("Nombre").Valor(), "O'Brien \\ ñ");

  // "now" for a date column becomes NOW(), and it is written back into valores.
  valores = {"todos", "0", "now"};
  // With an empty condition no where clause is added, so both rows change.
  L.ActualizaRegistro(cnn, tipos, "clientes", campos, valores, "");
  EXPECT_EQ(valores[2], "NOW()");
  EXPECT_EQ(s.Consulta("select Nombre, Credito, Alta = curdate() from clientes", kBase),
            QStringList({"todos\t0.00\t1", "todos\t0.00\t1"}));

  ListaValores corta{"x"};
  // Lists of different lengths are refused with a message and an empty return.
  Guion().Responde(Boton::Aceptar, "La lista de campos y la lista de valores tienen diferentes elementos");
  EXPECT_EQ(L.ActualizaRegistro(cnn, tipos, "clientes", campos, corta, ""), "");
  ListaCampos otro{"nohay"};
  Guion().Responde(Boton::Aceptar, "No existe el campo 'nohay' en la tabla 'clientes'");
  L.ActualizaRegistro(cnn, tipos, "clientes", otro, corta, "");
  ListaCampos nombre{"Nombre"};
  // A bad condition is reported with the whole statement; the count that follows shows nothing was
  // written.
  Guion().Responde(Boton::Aceptar,
                   "Uno de los valores enviados para grabarse en la tabla 'clientes' es incorrecto: "
                   "Update `clientes` set `Nombre`='x' where nohay=1;");
  L.ActualizaRegistro(cnn, tipos, "clientes", nombre, corta, "nohay=1");
  EXPECT_EQ(s.Valor("select count(*) from clientes where Nombre='todos'", kBase), "2");
}

TEST_F(Tablas, MemoEnPiezasDe250) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("drop table if exists notas; create table notas (Llave varchar(20), Registro varchar(5),"
            " Contenido varchar(250)); insert into notas values ('k','1','viejo'),('k','9','viejo'),"
            "('otra','1','queda');", kBase);
  QString texto;
  // 600 characters cycling through eight, including a quote and a backslash.
  for (int i = 0; i < 600; ++i) texto += QChar(u"aeiouñ'\\"[i % 8]);
  // The "where 1=0" recordset is empty and is passed only for its columns.
  ResultadoPtr rst = Abre("notas where 1=0");
  L.GrabaMemo("k", texto, cnn, "notas", rst);
  // 600 characters split as 250 + 250 + 100, numbered from 1. The old pieces 1 and 9 of key 'k'
  // are gone, and the other key is untouched.
  EXPECT_EQ(s.Consulta("select Registro, char_length(Contenido) from notas where Llave='k' order by Registro", kBase),
            QStringList({"1\t250", "2\t250", "3\t100"}));
  EXPECT_EQ(s.Valor("select Contenido from notas where Llave='otra'", kBase), "queda");
  EXPECT_EQ(Guion().punteros, std::vector<bool>({true, false}));
  EXPECT_EQ(L.LeerMemo("k", cnn, "notas", rst), texto);
  // A key with no pieces reads as an empty string.
  EXPECT_EQ(L.LeerMemo("nadie", cnn, "notas", rst), "");

  // more than nine pieces come back in the order of their numbers
  QString largo;
  // The letter changes every 250 characters, so each of the 12 pieces is one letter from A to L.
  // Reading must order 10, 11 and 12 after 9, not after 1.
  for (int i = 0; i < 3000; ++i) largo += QChar('A' + (i / 250));
  L.GrabaMemo("k", largo, cnn, "notas", rst);
  EXPECT_EQ(s.Valor("select count(*) from notas where Llave='k'", kBase), "12");
  EXPECT_EQ(L.LeerMemo("k", cnn, "notas", rst), largo);

  // a key with a quote is a value
  L.GrabaMemo("o'k", "uno", cnn, "notas", rst);
  EXPECT_EQ(L.LeerMemo("o'k", cnn, "notas", rst), "uno");
  // The quoted key was stored as its own value, leaving the 12 rows of 'k' alone.
  EXPECT_EQ(s.Valor("select count(*) from notas where Llave='k'", kBase), "12");
}

TEST_F(Tablas, LastIdDeLaUltimaInsercion) {
  ServidorPruebas::Uno().Ejecuta(
      "drop table if exists folios; create table folios (Id int auto_increment primary key, t char(1));"
      "insert into folios (t) values ('a'),('b');", kBase);
  // The two earlier rows came through another connection, so cnn has inserted nothing yet.
  EXPECT_EQ(L.LastId(cnn, "folios", "Id"), 0);  // nothing inserted on this connection
  cnn->Ejecuta("insert into folios (t) values ('c')");
  EXPECT_EQ(L.LastId(cnn, "folios", "Id"), 3);
}

TEST_F(Tablas, DatosTipificadosDeConfiguracion) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("delete from configuracion; insert into configuracion values "
            "('SINO','0','B',''),('NUMERO','5','N',''),('FECHA','','F',''),('TEXTO','x','C',''),"
            "('RARO','x','Z','');", kBase);
  ResultadoPtr t = Abre("configuracion");
  struct Caso {
    QString dato, valor, guardado, leido;
  };
  // Names are matched ignoring case and uppercased in place. B stores "1" or "0". N puts a space
  // before a positive number (" 42") but not before "-3.5". F stores the month abbreviated and
  // reads back in the short date pattern. An unknown type stores and reads "".
  const std::vector<Caso> casos = {
      {"sino", "true", "1", "1"},
      {"SiNo", "0", "0", "0"},
      {"numero", "42", " 42", "42"},
      {"numero", "-3.5", "-3.5", "-3.5"},
      {"fecha", "23/04/2013", "23/" + Regional::FormateaFecha(QDate(2013, 4, 23), "mmm") + "/2013",
       Regional::FormateaFecha(QDate(2013, 4, 23), PatronDeFechaLeida(Regional::PatronFechaCorta()))},
      {"texto", "O'Brien \\ ñandú", "O'Brien \\ ñandú", "O'Brien \\ ñandú"},
      {"raro", "algo", "", ""},
  };
  for (const auto& c : casos) {
    QString dato = c.dato;
    EXPECT_EQ(L.GrabaDato(dato, c.valor, t), c.guardado) << c.dato.toStdString();
    EXPECT_EQ(dato, c.dato.toUpper());
    EXPECT_EQ(s.Valor("select Contenido from configuracion where Dato='" + dato + "'", kBase), c.guardado);
    EXPECT_EQ(L.LeeDato(dato, t), c.leido) << c.dato.toStdString();
  }
  QString fecha = "FECHA";
  // An empty date is stored and read as "".
  EXPECT_EQ(L.GrabaDato(fecha, QString(), t), "");
  EXPECT_EQ(L.LeeDato(fecha, t), "");

  QString nadie = "nadie";
  EXPECT_EQ(L.LeeDato(nadie, t), "");
  // A missing setting reads as "" and is not inserted, so the count stays at 5.
  EXPECT_EQ(L.GrabaDato(nadie, "1", t), "");
  EXPECT_EQ(s.Valor("select count(*) from configuracion", kBase), "5");

  QString numero = "Numero";
  L.GrabaDato(numero, "42", t);
  // Adds one to the number and returns it: 42 becomes 43, stored as " 43"; a missing setting
  // throws Falla.
  EXPECT_EQ(L.ObtenFolio(numero, t), 43);
  EXPECT_EQ(s.Valor("select Contenido from configuracion where Dato='NUMERO'", kBase), " 43");
  EXPECT_THROW(L.ObtenFolio(nadie, t), Falla);
}

TEST_F(Tablas, IniciaDatoSoloCuandoFalta) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("delete from configuracion; insert into configuracion values ('EXISTE','1','N','c');", kBase);
  ResultadoPtr t = Abre("configuracion");
  QString dato = "existe", tipo = "c";
  // An existing setting returns "" and keeps its content, type and comment.
  EXPECT_EQ(L.IniciaDato(dato, "9", tipo, "otro", t, cnn), "");
  EXPECT_EQ(s.Valor("select concat(Contenido, Tipo, Comentario) from configuracion", kBase), "1Nc");

  // 150 characters with the quote at index 99, so the 100 kept characters end with the quote.
  const QString comentario = QString(99, QLatin1Char('c')) + "'" + QString(50, QLatin1Char('d'));
  dato = "nuevo";
  tipo = "n";
  // The table name is lowercased, the name and type uppercased (the type in place), and the
  // value's quote doubled.
  QString sql = L.IniciaDato(dato, "O'Brien", tipo, comentario, t, cnn, "Configuracion");
  EXPECT_TRUE(sql.startsWith("Insert into `configuracion` (Dato, Contenido, Tipo, Comentario) values "
                             "('NUEVO', 'O''Brien', 'N', '"));
  EXPECT_EQ(tipo, "N");
  EXPECT_EQ(s.Consulta("select Contenido, Tipo, Comentario from configuracion where Dato='NUEVO'", kBase),
            QStringList({"O'Brien\tN\t" + comentario.left(100)}));

  // an empty settings table takes the first one
  s.Ejecuta("delete from configuracion", kBase);
  t = Abre("configuracion");
  dato = "primero";
  tipo = "b";
  EXPECT_FALSE(L.IniciaDato(dato, "1", tipo, "", t, cnn).isEmpty());
  EXPECT_EQ(s.Valor("select concat(Dato, Tipo) from configuracion", kBase), "PRIMEROB");
}

TEST_F(Tablas, NoNullDaElValorOElVacioDeSuTipo) {
  ServidorPruebas::Uno().Ejecuta(
      "drop table if exists nulos; create table nulos (i int, s smallint, x double, d date, t varchar(5),"
      " h time, m decimal(5,2)); insert into nulos values (null,null,null,null,null,null,null),"
      "(7,-2,1.5,'2013-04-23','ab','10:00:00',1.25);", kBase);
  ResultadoPtr r = Abre("nulos order by i");
  const std::vector<std::pair<const char*, QString>> vacios = {
      {"i", "0"}, {"s", "0"}, {"x", "0"}, {"d", L.FechaVacia()}, {"t", ""}, {"h", ""}, {"m", ""}};
  for (const auto& [campo, vacio] : vacios) {
    QString v = L.NoNull(r->CampoDe(campo));
    EXPECT_EQ(v, vacio) << campo;
    EXPECT_FALSE(v.isNull()) << campo;
  }
  r->Siguiente();
  const std::vector<std::pair<const char*, QString>> llenos = {
      {"i", "7"}, {"s", "-2"}, {"x", "1.5"},
      {"d", Regional::FormateaFecha(QDate(2013, 4, 23), PatronDeFechaLeida(Regional::PatronFechaCorta()))},
      {"t", "ab"}, {"h", "10:00:00"}, {"m", "1.25"}};
  for (const auto& [campo, valor] : llenos) EXPECT_EQ(L.NoNull(r->CampoDe(campo)), valor) << campo;
}

TEST_F(Tablas, CierraTablaYCierraBdD) {
  ResultadoPtr r = Abre("clientes");
  L.CierraTabla(r);
  // CierraTabla resets the pointer; on a null pointer, or on an unopened Resultado, it raises no
  // error.
  EXPECT_FALSE(r);
  L.CierraTabla(r);  // nothing to close: no error
  ResultadoPtr cerrado = std::make_shared<Resultado>();
  L.CierraTabla(cerrado);
  EXPECT_FALSE(cerrado);

  L.CierraBdD(cnn);
  EXPECT_FALSE(cnn);
  ConexionPtr cerrada = std::make_shared<Conexion>();
  // A connection that was never opened makes CierraBdD throw ConexionCerrada and keeps the pointer
  // set.
  try {
    L.CierraBdD(cerrada);
    ADD_FAILURE() << "una conexión cerrada no se cierra";
  } catch (const Falla& f) {
    EXPECT_EQ(f.Numero(), NumError::ConexionCerrada);
  }
  EXPECT_TRUE(cerrada);
}

}  // namespace
