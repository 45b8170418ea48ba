// The connection, result set and field layer against the private server,
// through the real driver manager and driver.
#include <gtest/gtest.h>

#include <QFile>

#include "apoyo/ServidorPruebas.h"
#include "db/Odbc.h"
#include "lib/Costuras.h"
#include "lib/Regional.h"

using namespace restaura;
using restaura::pruebas::ServidorPruebas;

namespace {

// The suite setup creates the pruebaodbc base once: table tipos holds one column per type, a full
// first row and a second row with only i and a zero date, and table orden is inserted out of
// order. Each test opens its own connection, and TearDown clears any programmed failure so it
// cannot reach the next test.
class OdbcPrueba : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto& s = ServidorPruebas::Uno();
    s.CreaBase(QStringLiteral("pruebaodbc"));
    s.Ejecuta(QStringLiteral(
        "create table tipos (i int(11), u int(10) unsigned, s smallint(6), su smallint(5) unsigned,"
        " ti tinyint(4), v varchar(20), c char(3), d date, t time, dt datetime, de decimal(12,2),"
        " db double, f float, tx text, bi bigint(20), bl blob) default charset=latin1;"
        "insert into tipos values (1,2,3,4,5,'ñandú','ab','2013-03-05','10:11:12',"
        " '2013-03-05 01:02:03',12.5,1.25,2.5,'texto',7,'b');"
        "insert into tipos (i, d) values (2, '0000-00-00');"
        "create table orden (n int, nombre varchar(10));"
        "insert into orden values (3,'c'),(1,'a'),(2,'b');"),
        QStringLiteral("pruebaodbc"));
  }
  void SetUp() override {
    cnn = std::make_shared<Conexion>();
    cnn->Abre(ServidorPruebas::Uno().CadenaODBC(QStringLiteral("pruebaodbc")));
  }
  void TearDown() override { FallaProgramada::Quita(); }
  ConexionPtr cnn;
};

// Each column's Tipo code must equal the expected number; the unsigned int counts as numeric while
// the decimal does not.
TEST_F(OdbcPrueba, CodigosDeTipoPorColumna) {
  auto r = Resultado::Abre(cnn, QStringLiteral("select * from tipos order by i"));
  const std::vector<std::pair<const char*, int>> esperados = {
      {"i", 3},   {"u", 19},   {"s", 2},    {"su", 18},  {"ti", 16},  {"v", 200},
      {"c", 129}, {"d", 133},  {"t", 134},  {"dt", 135}, {"de", 131}, {"db", 5},
      {"f", 4},   {"tx", 201}, {"bi", 20},  {"bl", 205}};
  // The column count must equal the list length, so no column of the table goes unchecked.
  ASSERT_EQ(r->CuentaCampos(), static_cast<int>(esperados.size()));
  for (const auto& [nombre, tipo] : esperados) {
    EXPECT_EQ(r->CampoDe(QString::fromLatin1(nombre)).Tipo(), tipo) << nombre;
  }
  EXPECT_TRUE(EsTipoNumerico(r->CampoDe("u").Tipo()));
  EXPECT_FALSE(EsTipoNumerico(r->CampoDe("de").Tipo()));
}

TEST_F(OdbcPrueba, ValoresComoTexto) {
  auto r = Resultado::Abre(cnn, QStringLiteral("select * from tipos order by i"));
  ASSERT_FALSE(r->FinDeDatos());
  EXPECT_EQ(r->CampoDe("V").Valor(), QStringLiteral("ñandú"));  // name without regard to case
  // A date comes back formatted with the regional short pattern after PatronDeFechaLeida widens it
  // to a four-digit year.
  EXPECT_EQ(r->CampoDe("d").Valor(),
            Regional::FormateaFecha(QDate(2013, 3, 5),
                                    PatronDeFechaLeida(Regional::PatronFechaCorta())));
  EXPECT_EQ(r->CampoDe("t").Valor(), QStringLiteral("10:11:12"));
  EXPECT_EQ(r->CampoDe("dt").Valor(), QStringLiteral("2013-03-05 01:02:03"));
  // The decimal keeps its two places of scale, so the stored 12.5 reads as "12.50".
  EXPECT_EQ(r->CampoDe("de").Valor(), QStringLiteral("12.50"));
  EXPECT_EQ(r->CampoN(0).Nombre(), QStringLiteral("i"));
  r->Siguiente();
  // The zero date is not formatted; it reads back exactly as stored.
  EXPECT_EQ(r->CampoDe("d").Valor(), QStringLiteral("0000-00-00"));
  // Columns left out of the second insert are SQL NULL and read as a null QString, which is told
  // apart from an empty one.
  EXPECT_TRUE(r->CampoDe("v").Valor().isNull());
  EXPECT_TRUE(r->CampoDe("tx").EsNulo());
  EXPECT_FALSE(r->CampoDe("i").EsNulo());
  r->Siguiente();
  EXPECT_TRUE(r->FinDeDatos());
  // Once past the last row, reading a field throws FallaBD numbered SinRegistroActual instead of
  // returning a value.
  try {
    (void)r->CampoDe("i").Valor();
    FAIL() << "sin fila actual";
  } catch (const FallaBD& f) {
    EXPECT_EQ(f.Numero(), NumError::SinRegistroActual);
  }
}

// Patterns with a two-digit year widen to yyyy, for example "d/m/yy" to "d/m/yyyy"; four-digit
// patterns stay unchanged.
TEST(FechaLeida, SiempreConAnioDeCuatroCifras) {
  const std::vector<std::pair<QString, QString>> casos = {
      {"dd/mm/yyyy", "dd/mm/yyyy"}, {"d/m/yy", "d/m/yyyy"}, {"dd-mm-yy", "dd-mm-yyyy"},
      {"yyyy/mm/dd", "yyyy/mm/dd"}};
  for (const auto& [corto, leido] : casos) EXPECT_EQ(PatronDeFechaLeida(corto), leido);
}

// Each value goes through Literal into an insert and must read back unchanged, including a quote,
// a trailing backslash, an embedded NUL, 2001 characters and the empty string.
TEST_F(OdbcPrueba, LiteralesLleganTalCual) {
  cnn->Ejecuta(QStringLiteral("create table if not exists textos (k int, v text) default charset=latin1"));
  cnn->Ejecuta(QStringLiteral("delete from textos"));
  const QStringList valores = {QStringLiteral("O'Brien"), QStringLiteral("C:\\ruta\\"),
                               QStringLiteral("ñandú"), QStringLiteral("'); drop table orden; --"),
                               QStringLiteral("a\\'b\"c\\\\"), QString(2000, QLatin1Char('x')) + "é",
                               QStringLiteral("antes") + QChar(0) + QStringLiteral("') después"),
                               QStringLiteral("")};
  for (int k = 0; k < valores.size(); ++k)
    cnn->Ejecuta(QStringLiteral("insert into textos values (%1, %2)").arg(k).arg(cnn->Literal(valores[k])));
  // A null QString becomes SQL NULL: row 99 sorts last and reads back null, while the empty string
  // at index 7 reads back not null.
  cnn->Ejecuta(QStringLiteral("insert into textos values (99, %1)").arg(cnn->Literal(QString())));
  auto r = Resultado::Abre(cnn, QStringLiteral("select k, v from textos order by k"));
  for (int k = 0; k < valores.size(); ++k, r->Siguiente()) {
    ASSERT_FALSE(r->FinDeDatos());
    EXPECT_EQ(r->CampoDe("v").Valor(), valores[k]) << k;
    EXPECT_FALSE(r->CampoDe("v").Valor().isNull()) << k;
  }
  EXPECT_TRUE(r->CampoDe("v").Valor().isNull());
  // Orden still holds its three rows, so the text that closes a quote and adds a drop stayed
  // inside its literal.
  EXPECT_EQ(ServidorPruebas::Uno().Valor("select count(*) from orden", "pruebaodbc"), "3");

  // A server where the backslash is an ordinary character gets the same values.
  auto& s = ServidorPruebas::Uno();
  // The destructor resets the global sql_mode even when an ASSERT leaves the test early, so later
  // tests run with the usual mode.
  struct ModoOriginal {
    ~ModoOriginal() { ServidorPruebas::Uno().Ejecuta("SET GLOBAL sql_mode=''"); }
  } modo;
  s.Ejecuta("SET GLOBAL sql_mode='NO_BACKSLASH_ESCAPES'");
  // The connection is opened after the switch, and its literals must still read back the same
  // values.
  auto otra = std::make_shared<Conexion>();
  otra->Abre(s.CadenaODBC(QStringLiteral("pruebaodbc")));
  otra->Ejecuta(QStringLiteral("delete from textos"));
  for (int k = 0; k < valores.size(); ++k)
    otra->Ejecuta(QStringLiteral("insert into textos values (%1, %2)").arg(k).arg(otra->Literal(valores[k])));
  r = Resultado::Abre(otra, QStringLiteral("select v from textos order by k"));
  for (int k = 0; k < valores.size(); ++k, r->Siguiente()) EXPECT_EQ(r->CampoN(0).Valor(), valores[k]) << k;
}

// Rows come in the server's descending order. Primero followed by Siguiente stands on the second
// row; LeeFilas returns the rows from there to the end and leaves the result at its end, where a
// second call throws.
TEST_F(OdbcPrueba, RecorridoEnElOrdenDelServidor) {
  auto r = Resultado::Abre(cnn, QStringLiteral("select n, nombre from orden order by n desc"));
  // A result that has rows stands on its first row as soon as it is opened.
  EXPECT_TRUE(r->AntesDelPrincipio() == false);
  QStringList vistos;
  for (; !r->FinDeDatos(); r->Siguiente()) vistos << r->CampoN(1).Valor();
  EXPECT_EQ(vistos, QStringList({"c", "b", "a"}));
  r->Primero();
  r->Siguiente();
  auto filas = r->LeeFilas();
  ASSERT_EQ(filas.size(), 2u);
  EXPECT_EQ(filas[0][1], "b");
  EXPECT_EQ(filas[1][1], "a");
  EXPECT_TRUE(r->FinDeDatos());
  EXPECT_THROW(r->LeeFilas(), FallaBD);

  // An empty result is both at its end and before its first row, yet it still reports its two
  // columns.
  auto vacio = Resultado::Abre(cnn, QStringLiteral("select * from orden where n = -1"));
  EXPECT_TRUE(vacio->FinDeDatos());
  EXPECT_TRUE(vacio->AntesDelPrincipio());
  EXPECT_EQ(vacio->CuentaCampos(), 2);
}

TEST_F(OdbcPrueba, NumerosDeError) {
  // Returns the FallaBD number, or 0 when nothing was thrown, and requires every failure to carry
  // a description.
  auto numero = [](auto&& f) {
    try {
      f();
    } catch (const FallaBD& e) {
      EXPECT_FALSE(e.Descripcion().isEmpty());
      return e.Numero();
    }
    return 0;
  };
  EXPECT_EQ(numero([&] { Resultado::Abre(cnn, "select * from nohay"); }), NumError::SentenciaRechazada);
  EXPECT_EQ(numero([&] { cnn->Ejecuta("selec 1"); }), NumError::SentenciaRechazada);
  auto r = Resultado::Abre(cnn, "select * from orden");
  EXPECT_EQ(numero([&] { r->CampoDe("nohay"); }), NumError::CampoInexistente);
  // CampoN counts from zero; orden has two columns, so index 2 is out of range.
  EXPECT_EQ(numero([&] { r->CampoN(2); }), NumError::CampoInexistente);

  auto otra = std::make_shared<Conexion>();
  // A Conexion that was never opened reports ConexionCerrada both for a query and for Cierra.
  EXPECT_EQ(numero([&] { Resultado::Abre(otra, "select 1"); }), NumError::ConexionCerrada);
  EXPECT_EQ(numero([&] { otra->Cierra(); }), NumError::ConexionCerrada);
  cnn->Cierra();
  EXPECT_EQ(numero([&] { cnn->Ejecuta("select 1"); }), NumError::ConexionCerrada);
}

// Every string must fail to open: nothing listens on port 1, the database is unknown, or the
// password is wrong. Each failure has its own number, only the first is marked Inalcanzable, and
// the connection stays closed afterwards.
TEST_F(OdbcPrueba, FallasAlConectar) {
  const int puerto = ServidorPruebas::Uno().Puerto();
  struct Caso {
    QString cadena;
    int numero;
    bool inalcanzable;
  };
  const QString base = QStringLiteral("DRIVER={MySQL ODBC 3.51 Driver};SERVER=127.0.0.1;");
  const std::vector<Caso> casos = {
      {base + "PORT=1;DATABASE=mysql;UID=root;PWD=;", NumError::ServidorInalcanzable, true},
      {base + QStringLiteral("PORT=%1;DATABASE=nohay;UID=root;PWD=;").arg(puerto),
       NumError::SentenciaRechazada, false},
      {base + QStringLiteral("PORT=%1;DATABASE=mysql;UID=root;PWD=mala;").arg(puerto),
       NumError::AccesoDenegado, false},
  };
  for (const auto& c : casos) {
    auto x = std::make_shared<Conexion>();
    try {
      x->Abre(c.cadena);
      ADD_FAILURE() << c.cadena.toStdString();
    } catch (const FallaBD& f) {
      EXPECT_EQ(f.Numero(), c.numero) << c.cadena.toStdString() << " " << f.what();
      EXPECT_EQ(f.Inalcanzable(), c.inalcanzable) << c.cadena.toStdString();
    }
    EXPECT_FALSE(x->Abierta());
  }
}

TEST_F(OdbcPrueba, ReparacionSinIndiceYLaConexionSigue) {
  auto& s = ServidorPruebas::Uno();
  cnn->Ejecuta("drop table if exists rota");
  cnn->Ejecuta("create table rota (n int primary key, t varchar(10)) engine=MyISAM");
  cnn->Ejecuta("insert into rota values (1,'uno'),(2,'dos')");
  // Flush tables makes the server close the table's files, so the index file can be removed and
  // the table then needs a repair.
  cnn->Ejecuta("flush tables");
  ASSERT_TRUE(QFile::remove(s.Datos() + "pruebaodbc/rota.MYI"));
  // Repair with use_frm rebuilds the index and returns its report as rows; one of them must have
  // Msg_type status.
  auto r = cnn->Ejecuta("Repair table pruebaodbc.rota use_frm");
  ASSERT_TRUE(r);
  QStringList tipos;
  for (; !r->FinDeDatos(); r->Siguiente()) tipos << r->CampoDe("Msg_type").Valor();
  EXPECT_TRUE(tipos.contains("status")) << tipos.join(",").toStdString();
  // the same connection goes on working
  auto c = Resultado::Abre(cnn, "select count(*) from rota");
  EXPECT_EQ(c->CampoN(0).Valor(), "2");
  cnn->Ejecuta("insert into rota values (3,'tres')");
  EXPECT_EQ(Resultado::Abre(cnn, "select count(*) from rota")->CampoN(0).Valor(), "3");
  // a repair of a table that does not exist reports it in its rows
  r = cnn->Ejecuta("Repair table pruebaodbc.nohay use_frm");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->CampoDe("Msg_type").Valor(), "Error");
  EXPECT_EQ(Resultado::Abre(cnn, "select 7")->CampoN(0).Valor(), "7");
  // it runs where several statements are allowed: a second one is refused
  for (const char* hostil : {"Repair table rota use_frm; drop table orden",
                             "Repair table rota use_frm -- ; drop table orden",
                             "Repair table `a;b` use_frm; drop table orden"}) {
    // Each string adds a second statement after the repair, whether after a semicolon, after a
    // comment or after a quoted name, and each must throw.
    EXPECT_THROW(cnn->Ejecuta(QString::fromLatin1(hostil)), FallaBD) << hostil;
  }
  // A semicolon inside a backquoted name belongs to the name, so one repair with a trailing
  // semicolon still runs.
  EXPECT_NO_THROW(cnn->Ejecuta("Repair table `x;y` use_frm;"));
  // Orden keeps its three rows, so none of the added drops ran.
  EXPECT_EQ(ServidorPruebas::Uno().Valor("select count(*) from orden", "pruebaodbc"), "3");
}

// The server is stopped while a result is open. The next statement fails as ServidorInalcanzable
// with Inalcanzable set, and the server is started again before the checks, so a failed
// expectation does not leave it down.
TEST_F(OdbcPrueba, ServidorDetenidoEsConexionPerdidaSinCaerse) {
  auto& s = ServidorPruebas::Uno();
  auto r = Resultado::Abre(cnn, "select n from orden order by n");
  s.Detiene();
  bool perdida = false;
  try {
    cnn->Ejecuta("select 1");
  } catch (const FallaBD& f) {
    perdida = f.Inalcanzable() && f.Numero() == NumError::ServidorInalcanzable;
  }
  s.Arranca();
  EXPECT_TRUE(perdida);
  EXPECT_EQ(r->CampoN(0).Valor(), "1");  // rows already read stay readable
  auto nueva = std::make_shared<Conexion>();
  nueva->Abre(s.CadenaODBC("pruebaodbc"));
  EXPECT_EQ(Resultado::Abre(nueva, "select count(*) from orden")->CampoN(0).Valor(), "3");
}

TEST_F(OdbcPrueba, FallaProgramadaEnLaEnesimaSentencia) {
  // The second statement on the connection fails as a lost connection; the first and third run
  // normally.
  FallaProgramada::ProgramaConexionPerdida(2);
  EXPECT_NO_THROW(cnn->Ejecuta("select 1"));
  try {
    Resultado::Abre(cnn, "select 2");
    ADD_FAILURE() << "debió fallar";
  } catch (const FallaBD& f) {
    EXPECT_EQ(f.Numero(), NumError::ServidorInalcanzable);
    EXPECT_TRUE(f.Inalcanzable());
  }
  EXPECT_NO_THROW(cnn->Ejecuta("select 3"));  // only once

  // The next statement is refused before it reaches the server, so the insert never happens and
  // the count stays at 3.
  FallaProgramada::ProgramaRechazo(1);
  try {
    cnn->Ejecuta("insert into orden values (9,'z')");
    ADD_FAILURE() << "debió fallar";
  } catch (const FallaBD& f) {
    EXPECT_EQ(f.Numero(), NumError::SentenciaRechazada);
  }
  EXPECT_EQ(ServidorPruebas::Uno().Valor("select count(*) from orden", "pruebaodbc"), "3");
}

}  // namespace

// A result larger than a piece is held a piece at a time and read forward by
// the table's primary key; moving back reads it again from the first row.
class LecturaPorTrozos : public ::testing::Test {
 protected:
  static constexpr int kFilas = 4500;  // more than two pieces
  // Lineas comes from seq 0 to 4499 with v = 1000 - seq div 5 and p = seq mod 5, so v runs from
  // 1000 down to 101 with five rows each. For example, seq 2500 gives v 500, p 0, t l'2500 and the
  // date 2013-04-23, since 2500 mod 3 is 1. Porfecha holds 3000 consecutive days with n = seq.
  static void SetUpTestSuite() {
    auto& s = ServidorPruebas::Uno();
    s.CreaBase(QStringLiteral("pruebatrozos"));
    // Rows stored out of key order; a fecha key, and a table without one.
    s.Ejecuta(QStringLiteral(
        "create table lineas (v int, p int, f date, t varchar(20), primary key (v, p)) engine=myisam;"
        "insert into lineas select 1000 - (seq div 5), seq mod 5, '2013-04-22' + interval (seq mod 3) day,"
        " concat('l''', seq) from seq_0_to_4499;"
        "create table sinclave (n int, t varchar(20)) engine=myisam;"
        "insert into sinclave select seq, 'x' from seq_1_to_4500;"
        "create table porfecha (f date primary key, n int) engine=myisam;"
        "insert into porfecha select '2000-01-01' + interval seq day, seq from seq_0_to_2999;"),
        QStringLiteral("pruebatrozos"));
  }
  void SetUp() override {
    cnn = std::make_shared<Conexion>();
    cnn->Abre(ServidorPruebas::Uno().CadenaODBC(QStringLiteral("pruebatrozos")));
  }
  // Every row's (v, p) in the order read.
  static std::vector<std::pair<int, int>> Recorre(Resultado& r, std::int64_t* maxEnMemoria = nullptr) {
    std::vector<std::pair<int, int>> vistas;
    for (; !r.FinDeDatos(); r.Siguiente()) {
      vistas.emplace_back(r.CampoDe("v").Valor().toInt(), r.CampoDe("p").Valor().toInt());
      // Records the most rows the result ever held at once while it is walked.
      if (maxEnMemoria) *maxEnMemoria = std::max(*maxEnMemoria, r.FilasEnMemoria());
    }
    return vistas;
  }
  ConexionPtr cnn;
};

// For every query, the rows walked must equal the server's own count, come sorted by (v, p) with
// no repeats, and never exceed 2001 in memory at once; none of them is read whole.
TEST_F(LecturaPorTrozos, TodasLasFilasUnaVezEnElOrdenDeLaClaveConPocasEnMemoria) {
  // plain, with a condition, with the key's order asked for, with fields
  // that leave the key out
  const std::vector<std::pair<QString, int>> casos = {
      {"select * from lineas", kFilas},
      {"Select * from lineas where t like 'l''%' and p < 4", kFilas * 4 / 5},
      {"select * from lineas order by v", kFilas},
      {"select v, p from lineas order by `v`, p;", kFilas},
      {"select p, v from lineas where (v > 200 or p = 0)", 0}};
  for (const auto& [sql, esperadas] : casos) {
    auto r = Resultado::Abre(cnn, sql);
    std::int64_t enMemoria = 0;
    const std::int64_t total = r->Filas();  // counted by the server
    auto vistas = Recorre(*r, &enMemoria);
    if (esperadas > 0) {
      EXPECT_EQ(static_cast<int>(vistas.size()), esperadas) << sql.toStdString();
    }
    EXPECT_EQ(total, static_cast<std::int64_t>(vistas.size())) << sql.toStdString();
    EXPECT_TRUE(std::is_sorted(vistas.begin(), vistas.end())) << sql.toStdString();
    EXPECT_TRUE(std::adjacent_find(vistas.begin(), vistas.end()) == vistas.end()) << sql.toStdString();
    EXPECT_LE(enMemoria, 2001) << sql.toStdString();
    EXPECT_FALSE(r->Completo());
    // The condition p < 4 keeps 4 of every 5 rows, 3600 in all. The key columns fetched for the
    // pieces do not show, so select v, p and select p, v both report 2 fields.
    EXPECT_EQ(r->CuentaCampos(), sql.contains("*") ? 4 : 2);  // the key read for the pieces stays hidden
  }
}

TEST_F(LecturaPorTrozos, OtrasSentenciasEntreTrozosYValoresIntactos) {
  auto r = Resultado::Abre(cnn, "select * from lineas");
  int leidas = 0;
  for (; !r->FinDeDatos(); r->Siguiente(), ++leidas) {
    // Every 700 rows the same connection runs a count and an update, and the read by pieces must
    // carry on undisturbed.
    if (leidas % 700 == 0) {
      // the same connection stays usable while the result is being read
      EXPECT_EQ(cnn->Ejecuta("select count(*) from sinclave")->CampoN(0).Valor(), "4500");
      cnn->Ejecuta("update sinclave set t = 'y' where n = 1");
    }
    if (r->CampoDe("v").Valor() == "500" && r->CampoDe("p").Valor() == "0") {
      // Row (500, 0) comes from seq 2500, so its quoted text and its date one day after the base
      // date must arrive intact.
      EXPECT_EQ(r->CampoDe("t").Valor(), "l'2500");
      EXPECT_EQ(r->CampoDe("f").Valor(), Regional::FormateaFecha(QDate(2013, 4, 23),
                                                                   PatronDeFechaLeida(Regional::PatronFechaCorta())));
    }
  }
  EXPECT_EQ(leidas, kFilas);
  // a date key read by pieces: the key is asked for as the server wrote it
  auto f = Resultado::Abre(cnn, "select n from porfecha");
  int n = 0;
  // Since n equals the row number, any row lost or repeated where two pieces of the date key meet
  // fails at once.
  for (; !f->FinDeDatos(); f->Siguiente(), ++n) ASSERT_EQ(f->CampoN(0).Valor().toInt(), n);
  EXPECT_EQ(n, 3000);
}

TEST_F(LecturaPorTrozos, HaciaAtrasBuscaYCuentaCruzandoTrozos) {
  auto r = Resultado::Abre(cnn, "select * from lineas");
  EXPECT_EQ(r->CuentaRestantes(), kFilas);
  // The search ignores case, so "L'2500" finds l'2500. In key order, v 500 comes after (500 - 101)
  // * 5 = 1995 rows, so its position is 1995.
  ASSERT_TRUE(r->Busca("t", "L'2500"));
  EXPECT_EQ(r->CampoDe("v").Valor(), "500");
  EXPECT_EQ(r->Posicion(), 1995);
  // 600 steps lead to position 2595, inside the second piece.
  for (int i = 0; i < 600; ++i) r->Siguiente();  // into the second piece
  const std::int64_t aqui = r->Posicion();
  const QString v = r->CampoDe("v").Valor(), p = r->CampoDe("p").Valor();
  // CuentaRestantes counts from the current row, inclusive: at position 0 it gives 4500.
  EXPECT_EQ(r->CuentaRestantes(), kFilas - aqui);
  r->Siguiente();
  r->Anterior();
  EXPECT_EQ(r->CampoDe("v").Valor(), v);
  // Stepping back from 2595 to 1900 crosses the start of the piece, so the earlier rows have to be
  // read again from the first row.
  for (std::int64_t i = aqui; i > 1900; --i) r->Anterior();  // back over the start of the piece
  EXPECT_EQ(r->Posicion(), 1900);
  r->Primero();
  EXPECT_EQ(r->Posicion(), 0);
  // The first row in key order has the smallest v, which is 101.
  EXPECT_EQ(r->CampoDe("v").Valor(), "101");
  EXPECT_EQ(r->LeeFilas().size(), static_cast<size_t>(kFilas));
  EXPECT_TRUE(r->FinDeDatos());
  // Reconsulta runs the query again, so every row can be walked once more after LeeFilas reached
  // the end.
  r->Reconsulta();
  EXPECT_EQ(Recorre(*r).size(), static_cast<size_t>(kFilas));
}

// None of these can be walked by the primary key in the order asked for, so each result is read
// whole.
TEST_F(LecturaPorTrozos, EnteroCuandoLosTrozosNoDarianLoPedido) {
  // no primary key, another order, a limit, distinct, a join: read whole,
  // in the server's order
  for (const char* sql : {"select * from sinclave", "select * from lineas order by t",
                          "select * from lineas order by v desc", "select * from lineas limit 3000",
                          "select distinct v, p from lineas", "select * from lineas a join sinclave b on a.v = b.n"}) {
    auto r = Resultado::Abre(cnn, QString::fromLatin1(sql));
    EXPECT_TRUE(r->Completo()) << sql;
  }
  auto r = Resultado::Abre(cnn, "select v from lineas order by t");
  // Seq 0 gives v 1000.
  EXPECT_EQ(r->CampoN(0).Valor(), "1000");  // 'l''0' first
  // small results are read whole, as the server gives them
  auto pocas = Resultado::Abre(cnn, "select * from lineas where v = 999");
  EXPECT_TRUE(pocas->Completo());
  EXPECT_EQ(pocas->Filas(), 5);
}
