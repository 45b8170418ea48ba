// The SQL routines against the private server: connecting (with the retry
// question), opening queries, counting, inserting by column type, copying
// rows, counters, structure and index comparisons and repairs.
#include <gtest/gtest.h>

#include <QFile>

#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "db/TempDeODBC.h"
#include "lib/Costuras.h"
#include "lib/Interfaz.h"
#include "lib/Regional.h"
#include "lib/BasesDD.h"

using namespace restaura;
using restaura::pruebas::Guion;
using restaura::pruebas::ServidorPruebas;

namespace {

const QString kBase = QStringLiteral("pruebarutinas");

// The suite creates the pruebarutinas company and two extra tables. SetUp refills the shared
// connection settings and connects through ConectaBdD, while TearDown refills them again, because
// tests change the user, password and port, and clears any programmed failure.
class Rutinas : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto& s = ServidorPruebas::Uno();
    s.CargaGeneral();
    s.CreaEmpresa(kBase);
    s.Ejecuta(QStringLiteral(
        "create table valores (n int(11), x double, t varchar(2100), d date, h time,"
        " dt datetime, m decimal(12,2), l text, u int(10) unsigned) default charset=latin1;"
        "create table unico (n int(11) primary key, t varchar(10));"), kBase);
  }
  void SetUp() override {
    ServidorPruebas::Uno().LlenaBases();
    QString base = kBase;
    ConectaBdD(cnn, Bases().Conexion(), base);
    ASSERT_TRUE(cnn && cnn->Abierta());
  }
  void TearDown() override {
    ServidorPruebas::Uno().LlenaBases();
    FallaProgramada::Quita();
  }
  QString Valor(const QString& sql) { return ServidorPruebas::Uno().Valor(sql, kBase); }
  // A 'where 1=0' query gives the table's column types with no rows; InsertaRegistro takes that
  // result to decide how to write each value.
  ResultadoPtr Tipos(const QString& tabla) {
    ResultadoPtr r;
    QString t = tabla + QStringLiteral(" where 1=0"), c;
    AbreTabla(r, cnn, t, c);
    return r;
  }
  ConexionPtr cnn;
};

TEST(CadenaDeConexion, LlevaServidorPuertoUsuarioYClave) {
  // A blank server is left out of the string. The password is wrapped in braces with its closing
  // brace doubled, so "a;b}c" becomes "{a;b}}c}".
  DatosConexion d{"  ", "3307", "cajero", "a;b}c"};
  EXPECT_EQ(CadenaConexion(d, "datos1"),
            "DRIVER={MySQL ODBC 3.51 Driver};PORT=3307;DATABASE=datos1;UID=cajero;PWD={a;b}}c};"
            "CHARSET=utf8mb4;");
  d.servidor = " servidor1 ";
  EXPECT_TRUE(CadenaConexion(d, "datos1").startsWith(
      "DRIVER={MySQL ODBC 3.51 Driver};SERVER=servidor1;PORT=3307;"));
  // Empty settings fall back to user root with an empty password, and no port or server is
  // written.
  EXPECT_EQ(CadenaConexion(DatosConexion{}, "x"),
            "DRIVER={MySQL ODBC 3.51 Driver};DATABASE=x;UID=root;PWD=;CHARSET=utf8mb4;");
}

// An empty base name is replaced by the general base name and a mixed-case name is lowered, both
// written back into the argument.
TEST_F(Rutinas, ConectaBdDNormalizaElNombreDeLaBase) {
  QString vacia;
  ConexionPtr c;
  ConectaBdD(c, Bases().Conexion(), vacia);
  EXPECT_EQ(vacia, "duruzerivorar");
  ASSERT_TRUE(c->Abierta());
  EXPECT_EQ(Resultado::Abre(c, "select database()")->CampoN(0).Valor(), "duruzerivorar");

  QString mixta = "PruebaRUTINAS";
  ConectaBdD(c, Bases().Conexion(), mixta);
  EXPECT_EQ(mixta, kBase);
  EXPECT_TRUE(c->Abierta());
  EXPECT_TRUE(Guion().Cajas().empty());
}

// An unknown database shows one critical box titled Error, with the error number and the server's
// text, and no retry question; the Conexion is returned closed.
TEST_F(Rutinas, ConectaBdDConOtrosErroresAvisaSinReintentar) {
  QString base = "nohay";
  ConexionPtr c;
  Guion().Responde(Boton::Aceptar, "Error al abrir la base de datos:");
  ConectaBdD(c, Bases().Conexion(), base);
  ASSERT_EQ(Guion().Cajas().size(), 1u);
  EXPECT_EQ(Guion().Cajas()[0].titulo, "Error");
  EXPECT_EQ(Guion().Cajas()[0].icono, Icono::Critico);
  EXPECT_TRUE(Guion().Cajas()[0].texto.startsWith("Error al abrir la base de datos:-2147217900: "));
  EXPECT_TRUE(Guion().Cajas()[0].texto.contains("Unknown database"));
  ASSERT_TRUE(c);
  EXPECT_FALSE(c->Abierta());

  // A wrong password follows the same path and leaves the connection closed.
  Bases().cPassword = "mala";
  base = kBase;
  Guion().Responde(Boton::Aceptar, "Error al abrir la base de datos:");
  ConectaBdD(c, Bases().Conexion(), base);
  EXPECT_FALSE(c->Abierta());
}

// The user and password in the settings reach the server; a password holding ';' and '}' tests the
// brace quoting of the string.
TEST_F(Rutinas, ConectaBdDUsaElUsuarioYLaClaveDeLaConfiguracion) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("DROP USER IF EXISTS 'cajero'@'127.0.0.1'; CREATE USER 'cajero'@'127.0.0.1' "
            "IDENTIFIED BY 'cl;ave}'; GRANT ALL ON pruebarutinas.* TO 'cajero'@'127.0.0.1';");
  Bases().cUsuario = "cajero";
  Bases().cPassword = "cl;ave}";
  QString base = kBase;
  ConexionPtr c;
  ConectaBdD(c, Bases().Conexion(), base);
  ASSERT_TRUE(c->Abierta());
  EXPECT_TRUE(Resultado::Abre(c, "select current_user()")->CampoN(0).Valor().startsWith("cajero@"));
}

// While the server cannot be reached, ConectaBdD asks Yes/No and tries again on Yes. The handler
// starts the server at the second question, so that retry succeeds after exactly two questions.
TEST_F(Rutinas, ServidorInalcanzableReintentaONoTermina) {
  auto& s = ServidorPruebas::Uno();
  s.Detiene();
  int preguntas = 0;
  // Yes while the server is down; it is started before the second Yes.
  Guion().RespondeCon([&](const pruebas::Caja& c) {
    EXPECT_EQ(c.texto, "No hay conexión con el servidor. ¿Desea reintentar abrir la base de datos?");
    EXPECT_EQ(c.titulo, "ERROR");
    EXPECT_EQ(c.icono, Icono::Exclamacion);
    EXPECT_EQ(c.botones, Botones::SiNo);
    if (++preguntas == 2) s.Arranca();
    return Boton::Si;
  });
  QString base = kBase;
  ConexionPtr c;
  try {
    ConectaBdD(c, Bases().Conexion(), base);
  } catch (...) {
    if (!s.Responde()) s.Arranca();
    throw;
  }
  if (!s.Responde()) s.Arranca();
  EXPECT_EQ(preguntas, 2);
  ASSERT_TRUE(c->Abierta());

  // No ends the program at once.
  Guion().RespondeCon(nullptr);
  const size_t antes = Guion().Cajas().size();
  // Nothing listens on port 1, so every attempt fails: the first Yes retries, and the No answer
  // throws FinAplicacion after two boxes.
  Bases().cPuerto = "1";
  Guion().Responde(Boton::Si, "No hay conexión");
  Guion().Responde(Boton::No, "No hay conexión");
  EXPECT_THROW(ConectaBdD(c, Bases().Conexion(), base), FinAplicacion);
  EXPECT_EQ(Guion().Cajas().size() - antes, 2u);
}

TEST_F(Rutinas, AbreTablaNormalizaYCuentaFilas) {
  ServidorPruebas::Uno().Ejecuta(
      "delete from clientes; insert into clientes (Cliente, Nombre) values "
      "('C1','ABC'),('C2','abc'),('C3','Otro');", kBase);
  ResultadoPtr r;
  QString tabla = "CLIENTES where Nombre='ABC' order by Cliente";
  QString campos;
  // AbreTabla lowers only the table name, keeping the clause as written, fills an empty field list
  // with "*" and builds the Select; the match covers both 'ABC' and 'abc'.
  EXPECT_TRUE(AbreTabla(r, cnn, tabla, campos));
  EXPECT_EQ(tabla, "clientes where Nombre='ABC' order by Cliente");
  EXPECT_EQ(campos, "*");
  EXPECT_EQ(r->Sentencia(), "Select * from clientes where Nombre='ABC' order by Cliente");
  EXPECT_EQ(CuentaFilas(r), 2);  // the server compares without regard to case
  EXPECT_EQ(r->CampoDe("cliente").Valor(), "C1");  // back on the first row

  tabla = "Clientes";
  campos = "Cliente, Nombre";
  EXPECT_TRUE(AbreTabla(r, cnn, tabla, campos));
  EXPECT_EQ(tabla, "clientes");
  EXPECT_EQ(r->CuentaCampos(), 2);
  r->Siguiente();
  // With no condition there are three rows; after one step, two remain from the current row.
  EXPECT_EQ(CuentaFilas(r), 2);  // from the current row

  tabla = "clientes where Cliente='nadie'";
  campos = "";
  // No matching rows gives false without a box, and CuentaFilas gives 0 both for that result and
  // for a null one.
  EXPECT_FALSE(AbreTabla(r, cnn, tabla, campos));
  EXPECT_EQ(CuentaFilas(r), 0);
  ResultadoPtr nulo;
  EXPECT_EQ(CuentaFilas(nulo), 0);
  EXPECT_TRUE(Guion().Cajas().empty());
}

// A missing table shows two boxes, the first ending with the failed statement after a carriage
// return, and leaves the result closed. On a closed connection, one box is shown and then
// FinAplicacion is thrown.
TEST_F(Rutinas, AbreTablaInformaSusFallas) {
  ResultadoPtr r;
  QString tabla = "nohay where x=1", campos;
  Guion().Responde(Boton::Aceptar, "Error al intentar abrir la tabla:-2147217900: ");
  Guion().Responde(Boton::Aceptar, "Error al intentar abrir la tabla: 3704: ");
  EXPECT_FALSE(AbreTabla(r, cnn, tabla, campos));
  ASSERT_EQ(Guion().Cajas().size(), 2u);
  EXPECT_TRUE(Guion().Cajas()[0].texto.endsWith("\r(Select * from nohay where x=1)"));
  EXPECT_EQ(Guion().Cajas()[0].titulo, "Error");
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Abierto());

  cnn->Cierra();
  tabla = "clientes";
  Guion().Responde(Boton::Aceptar,
                   "No se puede abrir la base de datos, porque no hay conexión con el servidor");
  EXPECT_THROW(AbreTabla(r, cnn, tabla, campos), FinAplicacion);
  EXPECT_EQ(Guion().Cajas().back().titulo, "ERROR");
}

TEST_F(Rutinas, InsertaRegistroEscribeCadaTipoComoLoLeeElServidor) {
  ServidorPruebas::Uno().Ejecuta("delete from valores", kBase);
  ResultadoPtr tipos = Tipos("valores");
  const QString largo = QString(1999, QLatin1Char('z')) + QStringLiteral("ñ");
  struct Caso {
    QString n, x, t, d, h, dt, m, l, u;
    QString dEscrito;    // the date value as written back into the list
    QString dGuardado;   // what the server holds
  };
  const std::vector<Caso> casos = {
      {"1", "1.25", "O'Brien", "23/04/2013", "10:11:12", "2013-04-23 10:11:12", "12.50", "C:\\ruta\\",
       "7", "2013-4-23", "2013-04-23"},
      {"2", "-3", "ñandú", "no es fecha", "00:00:01", "05/03/2013 08:00:00", "-0.5", largo, "0",
       "0000-00-00", "0000-00-00"},
      {"3", "0", largo, "  now ", "23:59:59", "2001-02-03 04:05:06", "1", "a\\'b", "4294967295",
       "NOW()", QDate::currentDate().toString("yyyy-MM-dd")},
      {"4", "1); drop table unico; --", "'); drop table unico; --", "2013-03-05", QString(), QString(),
       "", QString(), "", "2013-3-5", "2013-03-05"},
  };
  // Each insert must quote the table and every field in backquotes, lowering the table name. Only
  // a date value is rewritten in the list: "23/04/2013" becomes "2013-4-23" with no padding, a
  // text that is not a date becomes the zero date, and a padded "now" becomes NOW(), which is
  // stored as today.
  for (const auto& c : casos) {
    ListaCampos campos{"n", "x", "t", "d", "h", "dt", "m", "l", "u"};
    ListaValores valores{c.n, c.x, c.t, c.d, c.h, c.dt, c.m, c.l, c.u};
    QString sql = InsertaRegistro(cnn, tipos, "Valores", campos, valores);
    EXPECT_TRUE(sql.startsWith("Insert into `valores` (`n`,`x`,`t`,`d`,`h`,`dt`,`m`,`l`,`u`) values ("))
        << sql.toStdString();
    EXPECT_EQ(valores[3], c.dEscrito);
    EXPECT_EQ(valores[2], c.t);  // only dates are rewritten
  }
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join("\n").toStdString();
  ConexionPtr lee = cnn;
  auto r = Resultado::Abre(lee, "select n, x, t, date_format(d, '%Y-%m-%d') as d, h, dt, m, l, u "
                                "from valores order by n");
  for (const auto& c : casos) {
    ASSERT_FALSE(r->FinDeDatos());
    EXPECT_EQ(r->CampoDe("t").Valor(), c.t);
    EXPECT_EQ(r->CampoDe("d").Valor(), c.dGuardado);
    EXPECT_EQ(r->CampoDe("l").Valor(), c.l);
    EXPECT_EQ(r->CampoDe("h").Valor(), c.h);
    r->Siguiente();
  }
  r->Primero();
  r->Siguiente();
  // The second case's day-first date and time are stored as 2013-03-05 08:00:00, and -0.5 as
  // -0.50.
  EXPECT_EQ(r->CampoDe("dt").Valor(), "2013-03-05 08:00:00");
  EXPECT_EQ(r->CampoDe("m").Valor(), "-0.50");
  r->Siguiente();
  EXPECT_EQ(r->CampoDe("u").Valor(), "4294967295");
  r->Siguiente();
  // A count of 0 in unico afterwards shows that the text after the number never ran as a
  // statement.
  EXPECT_EQ(r->CampoDe("x").Valor(), "1");     // a text into a number: what the server reads
  // A null QString for h is stored as NULL.
  EXPECT_EQ(r->CampoDe("m").Valor(), "0.00");  // an empty amount is zero, not a lost row
  EXPECT_TRUE(r->CampoDe("h").EsNulo());
  EXPECT_EQ(Valor("select count(*) from unico"), "0");
}

TEST_F(Rutinas, InsertaRegistroInformaSusTresErrores) {
  ServidorPruebas::Uno().Ejecuta("delete from unico; insert into unico values (1,'a')", kBase);
  ResultadoPtr tipos = Tipos("unico");
  ListaCampos campos{"n", "t"};
  ListaValores valores{"1"};
  // A count mismatch returns an empty statement and shows a box before anything is sent.
  Guion().Responde(Boton::Aceptar, "La lista de campos y la lista de valores tienen diferentes elementos");
  EXPECT_EQ(InsertaRegistro(cnn, tipos, "unico", campos, valores), "");

  valores = {"2", "b"};
  campos = {"n", "nohay"};
  Guion().Responde(Boton::Aceptar);
  InsertaRegistro(cnn, tipos, "unico", campos, valores);
  EXPECT_EQ(Guion().Cajas().back().texto, "No existe el campo 'nohay' en la tabla 'unico'");

  // the types come from another table: the server refuses the column
  ResultadoPtr otros = Tipos("valores");
  campos = {"n", "l"};
  Guion().Responde(Boton::Aceptar);
  InsertaRegistro(cnn, otros, "unico", campos, valores);
  EXPECT_EQ(Guion().Cajas().back().texto,
            "Uno de los valores enviados para grabarse en la tabla 'unico' es incorrecto: "
            "Insert into `unico` (`n`,`l`) values (2,'b');");

  // Key 1 is already in unico, so the duplicate gets the general message. Every failure's box is
  // critical and titled ERROR, and unico keeps its single row.
  campos = {"n", "t"};
  valores = {"1", "otra"};
  Guion().Responde(Boton::Aceptar);
  InsertaRegistro(cnn, tipos, "unico", campos, valores);
  EXPECT_EQ(Guion().Cajas().back().texto,
            "Sucedió un error al tratar de agregar el registro en 'unico'. Favor de revisar los "
            "valores enviados");
  for (const auto& c : Guion().Cajas()) {
    EXPECT_EQ(c.titulo, "ERROR");
    EXPECT_EQ(c.icono, Icono::Critico);
  }
  EXPECT_EQ(Valor("select count(*) from unico"), "1");
}

// PasaCampos copies the source's current row into destino, for the columns both tables share,
// matched without regard to case (N and n). The extra column is dropped and the new one takes its
// default. Nulls arrive as 0, the zero date, empty text and 0.00, and a date with day 00 is kept
// as is.
TEST_F(Rutinas, PasaCamposCopiaLasColumnasComunesConValoresVacios) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("drop table if exists origen, destino;"
            "create table origen (n int, d date, t varchar(10), sobra varchar(5), m decimal(6,2));"
            "create table destino (N int, d date, t varchar(10), m decimal(6,2),"
            " nueva varchar(5) default 'x');"
            "insert into origen values (1, '2013-04-23', 'uno', 's', 1.5), (null, null, null, 's', null),"
            " (2, '2013-04-00', 'sin día', 's', 2);",
            kBase);
  ResultadoPtr o, d;
  QString to = "origen order by n desc", td = "destino where 1=0", c1, c2;
  AbreTabla(o, cnn, to, c1);
  AbreTabla(d, cnn, td, c2);
  for (; !o->FinDeDatos(); o->Siguiente()) PasaCampos(o, d, cnn, "destino");
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join("\n").toStdString();
  EXPECT_EQ(s.Consulta("select n, d, t, m, nueva from destino order by n", kBase),
            QStringList({"0\t0000-00-00\t\t0.00\tx", "1\t2013-04-23\tuno\t1.50\tx",
                         "2\t2013-04-00\tsin día\t2.00\tx"}));

  ResultadoPtr nulo;
  Guion().Responde(Boton::Aceptar, "Error al intentar pasar campos: 91, ");
  // A null source shows a box whose text starts with the error number and carries no icon.
  PasaCampos(nulo, d, cnn, "destino");
  EXPECT_EQ(Guion().Cajas().back().icono, Icono::Ninguno);
}

TEST_F(Rutinas, SiguienteFolioSaltaLosNumerosUsados) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("delete from sistema; delete from tickets;"
            "insert into sistema (Dato, Contenido) values ('Venta', '41'), ('Otro', '7');"
            "insert into tickets (Venta) values (42), (43), (45);", kBase);
  // The table name is lowered and the field name upper-cased, both in place. Starting after
  // counter 41, the numbers 42 and 43 are taken by tickets, so 44 is returned and stored; the next
  // call skips 45 and gives 46.
  QString tabla = "Tickets", campo = "venta";
  EXPECT_EQ(SiguienteFolio(cnn, "Venta", tabla, campo), 44);
  EXPECT_EQ(tabla, "tickets");
  EXPECT_EQ(campo, "VENTA");
  EXPECT_EQ(s.Consulta("select Dato, Contenido from sistema order by Dato", kBase),
            QStringList({"Otro\t7", "Venta\t44"}));
  EXPECT_EQ(SiguienteFolio(cnn, "Venta", tabla, campo), 46);

  // no counter row: from 1, and nothing is stored
  s.Ejecuta("insert into devolucionpdv (Devolucion) values (1)", kBase);
  tabla = "devolucionpdv";
  campo = "Devolucion";
  EXPECT_EQ(SiguienteFolio(cnn, "DevolucionPdV", tabla, campo), 2);
  EXPECT_EQ(s.Valor("select count(*) from sistema", kBase), "2");

  // a counter name with a quote is a value, not part of the statement
  EXPECT_EQ(SiguienteFolio(cnn, "x' or '1'='1", tabla, campo), 2);
  EXPECT_EQ(s.Consulta("select Contenido from sistema order by Dato", kBase),
            QStringList({"7", "46"}));
  EXPECT_TRUE(Guion().Cajas().empty());

  // The third statement fails as a lost connection, and SiguienteFolio lets the failure out as a
  // Falla.
  FallaProgramada::ProgramaConexionPerdida(3);
  EXPECT_THROW(SiguienteFolio(cnn, "Venta", tabla, campo), Falla);
}

// Column order does not matter (a and b match), but a length, a default or a missing column does
// (e, f, g). Table c lacks the key on t, so only its indexes differ; h creates its indexes in
// another order and still matches.
TEST_F(Rutinas, ComparaEstructuraEIndices) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta(
      "drop table if exists a, b, c, e, f, g, h;"
      "create table a (n int(11) not null default 0, t varchar(10) default '', d date,"
      " primary key (n), key t (t));"
      "create table b (t varchar(10) default '', d date, n int(11) not null default 0,"
      " key t (t), primary key (n));"                       // same, in another order
      "create table c (n int(11) not null default 0, t varchar(10) default '', d date,"
      " primary key (n));"                                  // the key column of t differs
      "create table e (n int(11) not null default 0, t varchar(12) default '', d date);"
      "create table f (n int(11) not null default 0, t varchar(10) default 'x', d date);"
      "create table g (n int(11) not null default 0, t varchar(10) default '');"
      "create table h (n int(11) not null default 0, t varchar(10) default '', d date,"
      " key t (t), primary key (n));",                      // indexes in another order
      kBase);
  struct Caso {
    const char *uno, *otro;
    bool columnas, indices;
  };
  const std::vector<Caso> casos = {
      {"a", "a", true, true},  {"a", "b", true, true},   {"a", "c", true, false},
      {"a", "e", false, false}, {"a", "f", false, false}, {"a", "g", false, false},
      {"a", "h", true, true},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ComparaEstructura(cnn, c.uno, c.otro), c.columnas) << c.uno << " " << c.otro;
    EXPECT_EQ(ComparaIndices(cnn, c.uno, c.otro), c.indices) << c.uno << " " << c.otro;
  }
  // The server lists indexes by kind, not by creation; the same indexes
  // listed in another row order compare different.
  s.Ejecuta("drop table if exists i1, i2;"
            "create table i1 (x int, y int, key kx (x), key ky (y));"
            "create table i2 (x int, y int, key ky (y), key kx (x));", kBase);
  EXPECT_TRUE(ComparaEstructura(cnn, "i1", "i2"));
  EXPECT_FALSE(ComparaIndices(cnn, "i1", "i2"));
  // A missing table throws instead of comparing as different.
  EXPECT_THROW(ComparaEstructura(cnn, "a", "nohay"), Falla);
  EXPECT_THROW(ComparaIndices(cnn, "nohay", "a"), Falla);
}

// Each XXX is replaced whatever its case. Matches are taken left to right without overlap, so
// "XXXX" becomes "aX", and replaced text is not searched again.
TEST(Reemplazo, CadaAparicionSinDistinguirMayusculas) {
  const std::vector<std::array<QString, 3>> casos = {
      {"La ruta indicada ('XXX') no existe", "/x", "La ruta indicada ('/x') no existe"},
      {" where Dato='xXx' or b=XXX", "V", " where Dato='V' or b=V"},
      {"sin marca", "V", "sin marca"},
      {"XXXX", "a", "aX"},
      {"XXX", "xxx", "xxx"},
  };
  for (const auto& c : casos) EXPECT_EQ(Reemplaza(c[0], c[1]), c[2]) << c[0].toStdString();
}

TEST_F(Rutinas, ReparaTablaSinIndiceYSigueLaConexion) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta("drop table if exists rota; create table rota (n int primary key, t varchar(9))"
            " engine=MyISAM; insert into rota values (1,'a'),(2,'b'); flush tables;", kBase);
  ASSERT_TRUE(QFile::remove(s.Datos() + kBase + "/rota.MYI"));
  // After the index file is removed, the repair reports OK, with status in the third column of its
  // last row; the same connection then counts and inserts, and the index file exists again.
  Reparacion r = ReparaTabla(cnn, kBase, "rota");
  EXPECT_TRUE(r.correcta) << r.mensaje.toStdString();
  ASSERT_FALSE(r.filas.empty());
  EXPECT_EQ(r.filas.back()[2], "status");
  EXPECT_EQ(r.mensaje, "OK");
  EXPECT_EQ(CuentaRegistros(cnn, "rota"), 2);
  ListaCampos campos{"n", "t"};
  ListaValores valores{"3", "c"};
  ResultadoPtr tipos = Tipos("rota");
  InsertaRegistro(cnn, tipos, "rota", campos, valores);
  EXPECT_EQ(CuentaRegistros(cnn, "rota"), 3);
  EXPECT_TRUE(QFile::exists(s.Datos() + kBase + "/rota.MYI"));

  // A missing table returns correcta false without showing a box.
  Reparacion falla = ReparaTabla(cnn, kBase, "nohay");
  EXPECT_FALSE(falla.correcta);
  // a hostile name is a name: one statement, refused by the server
  Reparacion hostil = ReparaTabla(cnn, kBase, "rota use_frm; drop table unico; --");
  EXPECT_FALSE(hostil.correcta);
  // Table unico still exists, so the text after the name never ran as a drop.
  EXPECT_EQ(Valor("show tables like 'unico'"), "unico");
  EXPECT_EQ(CuentaRegistros(cnn, "rota"), 3);
  EXPECT_TRUE(Guion().Cajas().empty());
}

}  // namespace

namespace {

// A password with a blank at either end cannot travel in the connection
// string (the driver trims it): the failure says why.
TEST(ConexionClave, ConEspacioEnUnExtremoSeExplica) {
  auto& s = ServidorPruebas::Uno();
  s.Ejecuta(QStringLiteral("drop user if exists 'blanco'@'%'; create user 'blanco'@'%' identified by ' clave ';"
                           "drop user if exists 'blanco'@'localhost'; create user 'blanco'@'localhost' identified by "
                           "' clave ';"));
  // The settings are refilled first and Reinicia clears earlier boxes and answers, since this test
  // has no fixture doing either.
  s.LlenaBases();
  Bases().cUsuario = QStringLiteral("blanco");
  Bases().cPassword = QStringLiteral(" clave ");
  Guion().Reinicia();
  Guion().Responde(Boton::Aceptar, QStringLiteral("empieza o termina con un espacio"));
  ConexionPtr c;
  QString base = QStringLiteral("mysql");
  ConectaBdD(c, Bases().Conexion(), base);
  // The connection must not open, and exactly one box explains the cause.
  EXPECT_FALSE(c && c->Abierta());
  EXPECT_EQ(Guion().Cajas().size(), 1u);
  // Settings and both users are restored at the end, so later tests do not connect as this user.
  s.LlenaBases();
  s.Ejecuta(QStringLiteral("drop user 'blanco'@'%'; drop user 'blanco'@'localhost';"));
}

}  // namespace
