// Faults after the extraction: a damaged table in the backup, the server out
// of reach when the verification starts, the server lost in the middle of a
// rebuild, of the replacement of the live company and of a merge of sales;
// and merges run twice. The live company must end unchanged, or replaced or
// merged correctly, and a failed run must say so.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "apoyo/Faltas.h"
#include "apoyo/InterfazGuion.h"
#include "lib/Biblioteca.h"
#include "lib/Costuras.h"

using namespace restaura;
using namespace restaura::pruebas;

namespace {

// The confirmation yes, every other question the answer that gives up.
Boton Rinde(const Caja& c) {
  if (c.titulo == QStringLiteral("Restaurar")) return Boton::Si;
  if (c.botones == Botones::AceptarCancelar) return Boton::Cancelar;
  if (c.botones == Botones::SiNo) return Boton::No;
  return Boton::Aceptar;
}

bool Contiene(const QStringList& textos, const QString& parte) {
  for (const QString& t : textos)
    if (t.contains(parte)) return true;
  return false;
}

class FaltaServidor : public EscenarioFalla {
 protected:
  void SetUp() override {
    EscenarioFalla::SetUp();
    if (HasFatalFailure()) return;
    CreaEmpresaConDatos(QStringLiteral("fzorigen"), 2);
    // Enough rows for a rebuild and a merge to take a while; values with
    // quotes, backslashes, accents and NULLs among them.
    srv.Ejecuta(QStringLiteral(
                    "INSERT INTO clientes (Cliente, Nombre, Direccion, Credito, Alta) SELECT CONCAT('M', seq), "
                    "CONCAT('Cliente ''', seq, '\\\\ Ñ'), IF(seq % 3 = 0, NULL, 'Av. Juárez'), seq / 7, "
                    "IF(seq % 5 = 0, NULL, '2012-01-01' + INTERVAL seq DAY) FROM seq_1_to_300;"
                    "INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Nombre, Total, Cliente) SELECT 1000 + seq, "
                    "'2013-04-20' - INTERVAL (seq % 9) DAY, '12:00:00', 'caja', IF(seq % 4 = 0, NULL, "
                    "CONCAT('Venta \"', seq, '\" O''Brien')), seq * 1.25, NULL FROM seq_1_to_150;"
                    "INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Producto, Descrip, Cantidad, Precio) "
                    "SELECT t.Venta, p.seq, t.Fecha, 'P2', IF(p.seq = 2, NULL, 'Línea \\\\ ''a'''), p.seq, 3.5 "
                    "FROM tickets t JOIN seq_1_to_2 p WHERE t.Venta > 1000;"
                    "INSERT INTO devolucionpdv (Devolucion, Fecha, Usuario, Total, Ticket) SELECT 100 + seq, "
                    "'2013-04-19', 'caja', seq, 1000 + seq FROM seq_1_to_40;"
                    "INSERT INTO devolucionpdvdet (Devolucion, Partida, Fecha, Producto, Descrip, Cantidad, Ticket, "
                    "PartidaTicket) SELECT Devolucion, 1, Fecha, 'P2', NULL, 1, Ticket, 1 FROM devolucionpdv "
                    "WHERE Devolucion > 100;"
                    "FLUSH TABLES;"),
                QStringLiteral("fzorigen"));
  }

  // The answers of the run: the confirmation yes, then `f`.
  void Responde(std::function<Boton(const Caja&)> f = Rinde) {
    Guion().Reinicia();
    Guion().RespondeCon([f](const Caja& c) { return c.titulo == QStringLiteral("Restaurar") ? Boton::Si : f(c); });
  }

  // Stops the server once `cuando` holds, on one of the program's yields.
  void DetieneCuando(std::function<bool()> cuando) {
    auto hecho = std::make_shared<bool>(false);
    Guion().AlProcesar([this, cuando, hecho] {
      if (*hecho || !vista || !cuando()) return;
      *hecho = true;
      srv.Detiene();
    });
  }

  void SegundaCorrida(Modo modo) {
    if (!srv.Responde()) srv.Arranca();
    Responde();
    const FinProceder fin = Engine(modo);
    CompruebaExito(fin == FinProceder::Completa ? 0 : 1, modo, Guion().Textos().join('\n'), true);
  }
};

// A data file of the backup that is garbage: whatever the repair makes of it,
// the live company is not replaced by it... unless the table comes out whole.
TEST_F(FaltaServidor, ArchivoDeDatosDanadoEnElRespaldo) {
  struct Caso {
    const char* caso;
    QString archivo;
    std::function<QByteArray(const QByteArray&)> dana;
    Modo modo = Modo::ExceptuandoVentas;
  };
  const Caso casos[] = {
      {"definicion-basura", QStringLiteral("clientes.frm"),
       [](const QByteArray& a) { return Patron(a.size(), 7); }},
      {"datos-cortados", QStringLiteral("clientes.MYD"), [](const QByteArray& a) { return a.left(a.size() / 2 + 3); }},
      {"datos-basura", QStringLiteral("clientes.MYD"), [](const QByteArray& a) { return Patron(a.size(), 9); }},
      // In the merge, a table of sales cut short must not merge half its sales.
      {"ventas-cortadas", QStringLiteral("ticketsdetalle.MYD"),
       [](const QByteArray& a) { return a.left(a.size() / 2 + 5); }, Modo::AcumuladaVentas},
  };
  for (const Caso& k : casos) {
    QDir(Respaldos()).removeRecursively();
    const QString ruta = DirDatos() + QStringLiteral("fzdanada/");
    // A folder of table files the server never opened (it would not drop
    // a table whose definition is garbage).
    QDir(ruta).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(ruta));
    for (const QString& n : QDir(DirDatos() + QStringLiteral("fzorigen")).entryList(QDir::Files))
      if (n != QStringLiteral("db.opt")) QFile::copy(DirDatos() + QStringLiteral("fzorigen/") + n, ruta + n);
    Graba(ruta + k.archivo, k.dana(Lee(ruta + k.archivo)));
    EmpacaBase(QStringLiteral("fzdanada"));
    QDir(ruta).removeRecursively();
    FotoAntes();
    Responde();
    const FinProceder fin = Engine(k.modo);
    const QStringList textos = Guion().Textos();
    EXPECT_EQ(fin, FinProceder::Incompleta) << k.caso << "\n" << textos.join('\n').toStdString();
    CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n'), QString::fromLatin1(k.caso));
  }
}

// The server cannot be reached when the verification begins. Without a
// terminal the retry question gets No: the program ends, saying so. On a
// terminal, with the server back, Yes goes on to a correct restore.
TEST_F(FaltaServidor, ServidorInalcanzableAlVerificar) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  srv.Detiene();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("¿Desea reintentar abrir la base de datos?"))) << Resumen(c.texto);
  srv.Arranca();
  CompruebaFalla(c.salida == 1, c.texto);

  FotoAntes();
  srv.Detiene();
  int preguntas = 0;
  const Corrida otra = ConsolaEnTerminal(ArgumentosRestaura(), [&](const QString& salida, bool&) -> QByteArray {
    const int vistas = static_cast<int>(salida.count(QStringLiteral("¿Desea reintentar abrir la base de datos?")));
    if (vistas <= preguntas) return {};
    preguntas = vistas;
    srv.Arranca();
    return "s\n";
  });
  EXPECT_GE(preguntas, 1) << Resumen(otra.texto);
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// The server stops while a table that differs from its reference is being
// rebuilt row by row.
TEST_F(FaltaServidor, ServidorDetenidoAMitadDeUnaReconstruccion) {
  srv.Ejecuta(QStringLiteral("ALTER TABLE clientes DROP COLUMN Correo; FLUSH TABLES;"), QStringLiteral("fzorigen"));
  EmpacaBase(QStringLiteral("fzorigen"));
  // What the rebuilt company must hold: the reference structure, the rows,
  // a NULL written as the empty value of its column (as a rebuild copies).
  CreaEmpresaConDatos(QStringLiteral("fzesperada"), 2);
  srv.Ejecuta(QStringLiteral("DELETE FROM clientes; INSERT INTO clientes (Cliente, Nombre, RFC, Direccion, Telefono, "
                             "Credito, Saldo, Alta) SELECT IFNULL(Cliente, ''), IFNULL(Nombre, ''), IFNULL(RFC, ''), "
                             "IFNULL(Direccion, ''), IFNULL(Telefono, ''), IFNULL(Credito, 0), IFNULL(Saldo, 0), "
                             "IFNULL(Alta, '0000-00-00') FROM fzorigen.clientes; FLUSH TABLES;"),
              QStringLiteral("fzesperada"));
  Sumas esperadas = sumasOrigen;
  esperadas[QStringLiteral("clientes")] = SumasDeBase(QStringLiteral("fzesperada"))[QStringLiteral("clientes")];
  srv.BorraBase(QStringLiteral("fzesperada"));
  FotoAntes();

  int filas = 0;
  Responde();
  const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
    DetieneCuando([&] {
      return vista->Texto(Control::Label7).contains(QStringLiteral("Estructura diferente")) && ++filas == 3;
    });
  });
  const QStringList textos = Guion().Textos();
  EXPECT_EQ(filas, 3) << "the rebuild was not reached: " << textos.join('\n').toStdString();
  EXPECT_EQ(fin, FinProceder::Incompleta) << textos.join('\n').toStdString();
  srv.Arranca();
  CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n'));

  sumasOrigen = esperadas;
  SegundaCorrida(Modo::ExceptuandoVentas);
}

// The server stops while the live company is being replaced: once its files
// are set aside, and once the restored files are in its place.
TEST_F(FaltaServidor, ServidorDetenidoAMitadDelReemplazo) {
  EmpacaBase(QStringLiteral("fzorigen"));
  struct Caso {
    const char* caso;
    std::function<bool()> cuando;
  };
  const QString apartado = DirDatos() + QStringLiteral("dsh") + Viva();
  const QString viva = DirDatos() + Viva();
  const QString temporal = DirDatos() + QStringLiteral("temporalita1");
  const Caso casos[] = {
      {"apartada", [&] { return QDir(apartado).entryList(QDir::Files).size() >= 5; }},
      // tickets is in place, ticketsdetalle not yet
      {"en-su-lugar", [&] { return QFile::exists(apartado + QStringLiteral("/.reemplazo-en-curso")) &&
                                   QFile::exists(viva + QStringLiteral("/tickets.frm")) &&
                                   !QFile::exists(temporal + QStringLiteral("/tickets.frm")) &&
                                   QFile::exists(temporal + QStringLiteral("/ticketsdetalle.frm")); }},
  };
  for (const Caso& k : casos) {
    QDir(apartado).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    FotoAntes();
    Responde();
    const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] { DetieneCuando(k.cuando); });
    const QStringList textos = Guion().Textos();
    const bool detenido = !srv.Responde();
    srv.Arranca();
    EXPECT_TRUE(detenido) << k.caso << ": the replacement was not reached";
    EXPECT_EQ(fin, FinProceder::Incompleta) << k.caso << "\n" << textos.join('\n').toStdString();
    // Without the server the look after writing cannot be made: the files
    // are moved back, and the live company must be whole as it was (or, had
    // the server stopped after the look, the restored company whole).
    bool bien = VivaIntacta();
    QString detalle;
    if (!bien) {
      const Sumas ahora = SumasDeBase(Viva());
      for (const auto& [t, s] : sumasOrigen) {
        const auto i = ahora.find(t);
        if (i == ahora.end() || i->second != (kTablasVentas.contains(t) ? ventasVivaAntes[t] : s))
          detalle += t + QLatin1Char(' ');
      }
      bien = detalle.isEmpty();
    }
    CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n') + QStringLiteral("\ntablas: ") + detalle,
                   QString::fromLatin1(k.caso), bien);
  }
  QDir(apartado).removeRecursively();
  CreaEmpresaConDatos(Viva(), 1);
  FotoAntes();
  SegundaCorrida(Modo::ExceptuandoVentas);
}

// The server stops in the middle of a merge of sales; after it is back, a
// new run over the same backup completes the merge without doubling a sale.
TEST_F(FaltaServidor, ServidorDetenidoAMitadDeUnaAcumulacion) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  int pasos = 0;
  Responde();
  const FinProceder fin = Engine(Modo::AcumuladaVentas, [&] {
    DetieneCuando([&] {
      // The merge runs once the last table has been verified; the server
      // goes once sale headers are in and before their lines are.
      if (!vista->Texto(Control::Label7).contains(QStringLiteral("'ticketsdetalle'"))) return false;
      if (vista->barra2.valores.empty() || vista->barra2.valores.back() != 100) return false;
      if (++pasos < 2) return false;
      return srv.Valor(QStringLiteral("SELECT COUNT(*) FROM tickets WHERE Venta2 <> 0"), Viva()).toInt() > 0;
    });
  });
  const QStringList textos = Guion().Textos();
  const bool detenido = !srv.Responde();
  srv.Arranca();
  EXPECT_TRUE(detenido) << "the merge was not reached";
  EXPECT_EQ(fin, FinProceder::Incompleta) << textos.join('\n').toStdString();
  const int lineas = srv.Valor(QStringLiteral("SELECT COUNT(*) FROM ticketsdetalle d JOIN tickets t ON t.Venta = d.Venta "
                                              "WHERE t.Venta2 <> 0"), Viva()).toInt();
  EXPECT_LT(lineas, 303) << "the server stopped after the merge";
  // The live company's own rows and tables must be as they were; sales
  // merged so far may stay (a new run completes them).
  QString detalle;
  VivaAcumulada(detalle);
  bool propias = true;
  for (const QString& l : detalle.split(QStringLiteral("; ")))
    if (l.contains(QStringLiteral("se perdió")) || l.contains(QStringLiteral(" cambió"))) propias = false;
  CompruebaFalla(fin == FinProceder::Incompleta || terminada, textos.join('\n') + detalle, {}, propias);

  SegundaCorrida(Modo::AcumuladaVentas);
}

// A merge run twice over the same backup adds its sales once.
TEST_F(FaltaServidor, AcumulacionDosVeces) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  Responde();
  FinProceder fin = Engine(Modo::AcumuladaVentas);
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::AcumuladaVentas, Guion().Textos().join('\n'), false);
  const QString folio = srv.Valor(QStringLiteral("SELECT Contenido FROM sistema WHERE Dato='Venta'"), Viva());
  Responde();
  fin = Engine(Modo::AcumuladaVentas);
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::AcumuladaVentas, Guion().Textos().join('\n'), true);
  EXPECT_EQ(srv.Valor(QStringLiteral("SELECT Contenido FROM sistema WHERE Dato='Venta'"), Viva()), folio)
      << "the second merge took new numbers";
}

}  // namespace

namespace {

// Values with quotes, backslashes, accents and NULLs, read back as they were
// written, after a replacement and after a merge.
TEST_F(FaltaServidor, ValoresConComillasDiagonalesAcentosYNulos) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  const QString consulta = QStringLiteral(
      "SELECT Nombre, RFC, Direccion, IFNULL(Telefono, 'NULO'), IFNULL(Alta, 'NULO') FROM clientes WHERE Cliente IN "
      "('C2-1', 'C2-2', 'M3', 'M5') ORDER BY Cliente");
  const QStringList esperadas = srv.Consulta(consulta, QStringLiteral("fzorigen"));
  ASSERT_EQ(esperadas.size(), 4);
  EXPECT_EQ(esperadas[0].section('\t', 0, 1), QStringLiteral("O'Hara \"el Ñandú\" 2\tRFC\\2"));
  Responde();
  ASSERT_EQ(Engine(Modo::ExceptuandoVentas), FinProceder::Completa) << Guion().Textos().join('\n').toStdString();
  EXPECT_EQ(srv.Consulta(consulta, Viva()), esperadas);
  CompruebaExito(0, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), false);

  // The merge: the backup's sale with quotes and NULLs under its new number.
  const QString ventas = QStringLiteral(
      "SELECT IFNULL(t.Nombre, 'NULO'), IFNULL(t.Cliente, 'NULO'), IFNULL(d.Descrip, 'NULO'), d.Partida FROM tickets t "
      "JOIN ticketsdetalle d ON d.Venta = t.Venta WHERE t.%1 IN (200, 201, 1001, 1004) ORDER BY t.%1, d.Partida");
  const QStringList enRespaldo = srv.Consulta(ventas.arg(QStringLiteral("Venta")), QStringLiteral("fzorigen"));
  ASSERT_EQ(enRespaldo.size(), 7);
  CreaEmpresaConDatos(Viva(), 1);
  Responde();
  ASSERT_EQ(Engine(Modo::AcumuladaVentas), FinProceder::Completa) << Guion().Textos().join('\n').toStdString();
  EXPECT_EQ(srv.Consulta(ventas.arg(QStringLiteral("Venta2")), Viva()), enRespaldo);
}

// The product's current company set to the general database (any case): an
// ordinary company's backup would replace the reference definitions every
// later run reads. Refused before anything is written.
class FaltaGeneral : public FaltaServidor {
 protected:
  FaltaGeneral() { viva_ = QStringLiteral("duruzerivorar"); }
  void PreparaViva() override {
    srv.BorraBase(viva_);
    srv.CargaGeneral();
  }
  void TearDown() override {
    FaltaServidor::TearDown();
    QDir(DirDatos() + QStringLiteral("dsh") + viva_).removeRecursively();
    srv.BorraBase(viva_);
    srv.CargaGeneral();
  }
};

TEST_F(FaltaGeneral, LaBaseGeneralNoSeReemplazaPorUnaEmpresa) {
  CreaEmpresaConDatos(QStringLiteral("fzgeneral"), 3);
  EmpacaBase(QStringLiteral("fzgeneral"));
  srv.BorraBase(QStringLiteral("fzgeneral"));
  for (const char* nombre : {"duruzerivorar", "DuruZerivorar"}) {
    EscribeEmpresaActual(QString::fromLatin1(nombre));
    FotoAntes();
    // The general database has no sales tables, which the harness's own
    // comparison expects: its tables are compared here.
    const Sumas general = SumasDeBase(viva_);
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(c.salida, 1) << nombre << "\n" << Resumen(c.texto);
    EXPECT_TRUE(c.texto.contains(QStringLiteral("es la base de datos general del producto"))) << Resumen(c.texto);
    EXPECT_FALSE(QDir(DirDatos() + QStringLiteral("temporalita1")).exists()) << nombre;
    EXPECT_FALSE(QDir(DirDatos() + QStringLiteral("dsh") + viva_).exists()) << nombre;
    CompruebaFalla(c.salida == 1, c.texto, QString::fromLatin1(nombre), SumasDeBase(viva_) == general);
  }
}

}  // namespace

namespace {

// The disk fills up (every write of the program fails from then on) while
// the live company is being set aside, or while the restored files are
// being put in its place: the replacement moves files and writes nothing,
// so it completes, and needs no room for an undo either. Full before the
// replacement could write the mark that says what it moves: nothing moves.
class FaltaDiscoLleno : public FaltaServidor {
 protected:
  QString Apartado() const { return DirDatos() + QStringLiteral("dsh") + Viva(); }
  QString CarpetaViva() const { return DirDatos() + Viva(); }
  QString Temporal() const { return DirDatos() + QStringLiteral("temporalita1"); }

  static void LlenaElDisco() {
    for (int n = 1; n <= 2000; ++n) Biblioteca::ProgramaFalla(Biblioteca::Operacion::Escribir, n, ENOSPC);
  }

  // `completa`: the run must still restore; otherwise it must fail, saying so.
  void LlenaElDiscoCuando(const std::function<bool()>& cuando, bool completa) {
    EmpacaBase(QStringLiteral("fzorigen"));
    FotoAntes();
    Responde();
    auto hecho = std::make_shared<bool>(false);
    const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
      Guion().AlProcesar([&, hecho] {
        if (*hecho || !cuando()) return;
        *hecho = true;
        LlenaElDisco();
      });
    });
    Biblioteca::QuitaFallas();
    const QStringList textos = Guion().Textos();
    EXPECT_TRUE(*hecho) << "the replacement was not reached";
    if (completa) {
      CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, textos.join('\n'), false);
    } else {
      EXPECT_EQ(fin, FinProceder::Incompleta) << textos.join('\n').toStdString();
      EXPECT_TRUE(Contiene(textos, QStringLiteral("Disco lleno"))) << textos.join('\n').toStdString();
      CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n'));
    }

    QDir(Apartado()).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    FotoAntes();
    SegundaCorrida(Modo::ExceptuandoVentas);
  }
};

TEST_F(FaltaDiscoLleno, AlApartarLaEmpresaViva) {
  LlenaElDiscoCuando([&] { return QDir(Apartado()).entryList(QDir::Files).size() >= 3; }, true);
}

TEST_F(FaltaDiscoLleno, AlPonerLaEmpresaRestauradaEnSuLugar) {
  LlenaElDiscoCuando(
      [&] {
        return QFile::exists(Apartado() + QStringLiteral("/.reemplazo-en-curso")) &&
               QFile::exists(CarpetaViva() + QStringLiteral("/tickets.frm")) &&
               !QFile::exists(Temporal() + QStringLiteral("/tickets.frm")) &&
               QFile::exists(Temporal() + QStringLiteral("/ticketsdetalle.frm"));
      },
      true);
}

TEST_F(FaltaDiscoLleno, AntesDeLaMarcaDelReemplazo) {
  // The last table verified: the replacement comes next.
  LlenaElDiscoCuando(
      [&] {
        return vista->Texto(Control::Label7).startsWith(QStringLiteral("Verificando tabla 'ticketsdetalle'")) &&
               !vista->barra2.valores.empty() && vista->barra2.valores.back() == 100;
      },
      false);
}

// The product names no current company, or one that is no plain database
// name: nothing may be set aside, dropped or written in its name.
TEST_F(FaltaServidor, EmpresaActualInservible) {
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const char* empresa : {"", "../fzfuera", "fz/otra", "."}) {
    QDir(DirDatos() + QStringLiteral("temporalita1")).removeRecursively();
    EscribeEmpresaActual(QString::fromLatin1(empresa));
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(c.salida, 1) << empresa << "\n" << Resumen(c.texto);
    EXPECT_FALSE(QDir(DirDatos() + QStringLiteral("dsh")).exists()) << empresa;
    CompruebaFalla(c.salida == 1, c.texto, QStringLiteral("empresa '%1'").arg(QString::fromLatin1(empresa)));
  }
}

// Values that read as SQL, in a table rebuilt through the program (a column
// whose type changed): they are data, written back as they were, and no
// statement of theirs runs.
TEST_F(FaltaServidor, ValoresQueParecenSQLEnUnaReconstruccion) {
  const QString hostiles[] = {QStringLiteral("x'); DROP TABLE productos; --"),
                              QStringLiteral("\\'; DROP DATABASE fzviva; -- "), QStringLiteral("a\\"),
                              QStringLiteral("comilla ' y \" y ` juntas")};
  QString sql = QStringLiteral("ALTER TABLE clientes MODIFY Nombre varchar(50) default '';");
  int i = 0;
  for (const QString& h : hostiles) {
    QString literal = h;
    literal.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("''"));
    sql += QStringLiteral("INSERT INTO clientes (Cliente, Nombre, RFC, Direccion, Telefono, Correo, Credito, Saldo, "
                          "Alta) VALUES ('H%1', '%2', 'r', 'd', 't', 'c', 1, 2, '2013-01-01');")
               .arg(++i)
               .arg(literal);
  }
  srv.Ejecuta(sql + QStringLiteral("FLUSH TABLES;"), QStringLiteral("fzorigen"));
  const QStringList nombres = srv.Consulta(QStringLiteral("SELECT Nombre FROM clientes WHERE Cliente LIKE 'H%' ORDER BY Cliente"),
                                           QStringLiteral("fzorigen"));
  ASSERT_EQ(nombres.size(), 4);
  EXPECT_EQ(nombres[0], hostiles[0]);
  EmpacaBase(QStringLiteral("fzorigen"));
  CreaEmpresaConDatos(QStringLiteral("fzesperada"), 2);
  srv.Ejecuta(QStringLiteral("DELETE FROM clientes; INSERT INTO clientes (Cliente, Nombre, RFC, Direccion, Telefono, Correo, "
                             "Credito, Saldo, Alta) SELECT IFNULL(Cliente, ''), IFNULL(Nombre, ''), IFNULL(RFC, ''), "
                             "IFNULL(Direccion, ''), IFNULL(Telefono, ''), IFNULL(Correo, ''), IFNULL(Credito, 0), "
                             "IFNULL(Saldo, 0), IFNULL(Alta, '0000-00-00') FROM fzorigen.clientes; FLUSH TABLES;"),
              QStringLiteral("fzesperada"));
  sumasOrigen[QStringLiteral("clientes")] = SumasDeBase(QStringLiteral("fzesperada"))[QStringLiteral("clientes")];
  srv.BorraBase(QStringLiteral("fzesperada"));
  FotoAntes();
  Responde();
  bool reconstruida = false;
  const FinProceder fin = Engine(Modo::ExceptuandoVentas, [&] {
    Guion().AlProcesar([&] {
      if (vista && vista->Texto(Control::Label7) == QStringLiteral("Verificando tabla 'clientes'. Estructura diferente"))
        reconstruida = true;
    });
  });
  EXPECT_TRUE(reconstruida);
  EXPECT_EQ(srv.Consulta(QStringLiteral("SELECT Nombre FROM clientes WHERE Cliente LIKE 'H%' ORDER BY Cliente"), Viva()),
            nombres);
  CompruebaExito(fin == FinProceder::Completa ? 0 : 1, Modo::ExceptuandoVentas, Guion().Textos().join('\n'), false);
}

// The program ends abruptly while the restored files are being put in place
// of the live company (dropped by then): the set-aside folder is the one
// whole copy of the former company, and a new run must restore correctly
// without overwriting that copy with the half-replaced folder.
class FaltaTerminado : public FaltaServidor {
 protected:
  QString CarpetaViva() const { return DirDatos() + Viva(); }
  // The former files against the set-aside folder (hidden files there are
  // the program's own notes, not the company's).
  QStringList CambiosDelApartado() const {
    return Diferencias(anteriores, ArchivosDeEmpresa(DirDatos() + QStringLiteral("dsh") + Viva()));
  }
  void TerminaAMitadDelReemplazo() {
    EmpacaBase(QStringLiteral("fzorigen"));
    FotoAntes();
    anteriores = ArchivosDeEmpresa(CarpetaViva());
    const QString temporal = DirDatos() + QStringLiteral("temporalita1");
    Responde();
    Engine(Modo::ExceptuandoVentas, [&] {
      Guion().AlProcesar([&] {
        // The restored tickets in place, ticketsdetalle not yet.
        if (QFile::exists(DirDatos() + QStringLiteral("dsh") + Viva() + QStringLiteral("/.reemplazo-en-curso")) &&
            QFile::exists(CarpetaViva() + QStringLiteral("/tickets.frm")) &&
            !QFile::exists(temporal + QStringLiteral("/tickets.frm")) &&
            QFile::exists(temporal + QStringLiteral("/ticketsdetalle.frm")))
          throw FinAplicacion(9);  // as if the machine had lost the program here
      });
    });
    EXPECT_TRUE(terminada);
    const QStringList apartado = CambiosDelApartado();
    EXPECT_TRUE(apartado.isEmpty()) << apartado.join(", ").toStdString();
    // A program that vanished reports nothing; the live company is half
    // replaced, which only the set-aside copy can undo.
    CompruebaFalla(true, Guion().Textos().join('\n'), {}, apartado.isEmpty());
  }
  Listado anteriores;
};

TEST_F(FaltaTerminado, AMitadDelReemplazo) { TerminaAMitadDelReemplazo(); }

TEST_F(FaltaTerminado, AMitadDelReemplazoYOtraCorrida) {
  TerminaAMitadDelReemplazo();
  SegundaCorrida(Modo::ExceptuandoVentas);
  const QStringList despues = CambiosDelApartado();
  EXPECT_TRUE(despues.isEmpty()) << despues.join(", ").toStdString();
}

// The program ends abruptly in the middle of a merge (sale headers written,
// their lines not): a new run over the same backup completes it, with no
// sale twice.
TEST_F(FaltaTerminado, AMitadDeUnaAcumulacionYOtraCorrida) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  int pasos = 0;
  Responde();
  Engine(Modo::AcumuladaVentas, [&] {
    Guion().AlProcesar([&] {
      if (!vista || !vista->Texto(Control::Label7).contains(QStringLiteral("'ticketsdetalle'"))) return;
      if (vista->barra2.valores.empty() || vista->barra2.valores.back() != 100 || ++pasos < 2) return;
      if (srv.Valor(QStringLiteral("SELECT COUNT(*) FROM tickets WHERE Venta2 <> 0"), Viva()).toInt() > 0)
        throw FinAplicacion(9);
    });
  });
  EXPECT_TRUE(terminada);
  QString detalle;
  VivaAcumulada(detalle);
  bool propias = true;
  for (const QString& l : detalle.split(QStringLiteral("; ")))
    if (l.contains(QStringLiteral("se perdió")) || l.contains(QStringLiteral(" cambió"))) propias = false;
  CompruebaFalla(true, detalle, {}, propias);

  SegundaCorrida(Modo::AcumuladaVentas);
}

// A backup of two companies whose second one cannot be read whole: the first
// replaces the live company, the second is reported as not restored, and the
// set-aside folder keeps the company as it was before the run.
TEST_F(FaltaServidor, DosEmpresasYLaSegundaFalla) {
  OpcionesRespaldo op;
  EmpacaBase(QStringLiteral("fzorigen"), op);
  const Sumas primera = sumasOrigen;
  CreaEmpresaConDatos(QStringLiteral("fzorigen2"), 3);
  op.sufijo = QStringLiteral("2");
  op.volumenes = {9000};
  const SetRespaldo segunda = EmpacaBase(QStringLiteral("fzorigen2"), op);
  ASSERT_GE(segunda.volumenes.size(), 2u);
  const QString volumen = Respaldos() + segunda.volumenes[1];
  const QByteArray contenido = Lee(volumen);
  QFile::remove(volumen);
  FotoAntes();
  const Listado anteriores = ArchivosDeEmpresa(DirDatos() + Viva());

  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QRegularExpression(QStringLiteral("E2\\.001 [^\\r\\n]*: no se restauró")))) << Resumen(c.texto);
  QString detalle;
  VivaReemplazada(primera, ventasVivaAntes, detalle);
  // The second company's extraction, given up, is left for a new run.
  detalle.remove(QStringLiteral("quedó temporalita2; "));
  const bool primeraEnSuLugar = detalle.isEmpty();
  EXPECT_TRUE(primeraEnSuLugar) << detalle.toStdString();
  const QStringList apartado = Diferencias(anteriores, ArchivosDeEmpresa(DirDatos() + QStringLiteral("dsh") + Viva()));
  EXPECT_TRUE(apartado.isEmpty()) << apartado.join(", ").toStdString();
  CompruebaFalla(c.salida == 1, c.texto, {}, primeraEnSuLugar && apartado.isEmpty());

  Graba(volumen, contenido);
  FotoAntes();
  const Corrida otra = Consola(ArgumentosRestaura());
  // Each company in turn replaces the current one: the second is what stays.
  CompruebaExito(otra.salida, Modo::ExceptuandoVentas, otra.texto, true);
}

// The same in the accumulating mode: the retry declined, nothing merged; a
// run once the server is back merges every sale once.
TEST_F(FaltaServidor, ServidorInalcanzableAlAcumular) {
  EmpacaBase(QStringLiteral("fzorigen"));
  FotoAntes();
  srv.Detiene();
  const Corrida c = Consola(ArgumentosRestaura(QStringLiteral("ventas")));
  srv.Arranca();
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  EXPECT_TRUE(c.texto.contains(QStringLiteral("¿Desea reintentar abrir la base de datos? No"))) << Resumen(c.texto);
  CompruebaFalla(c.salida == 1, c.texto);

  const Corrida otra = Consola(ArgumentosRestaura(QStringLiteral("ventas")));
  CompruebaExito(otra.salida, Modo::AcumuladaVentas, otra.texto, true);
}

// A backup that carries files of the verification's scratch table (the
// product's backup of a company caught in the middle of a verification):
// they must not stand for the scratch table, nor reach the live company.
TEST_F(FaltaServidor, RespaldoConLaTablaDeTrabajo) {
  std::vector<ArchivoRespaldo> archivos;
  for (ArchivoRespaldo& a : ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen"))) {
    if (a.nombre == QStringLiteral("db.opt")) continue;
    if (a.nombre.startsWith(QStringLiteral("productos.")))
      archivos.push_back({QStringLiteral("tablitatmp") + a.nombre.mid(9), a.datos});
    archivos.push_back(std::move(a));
  }
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  sumasOrigen = SumasDeBase(QStringLiteral("fzorigen"));
  set = EscribeRespaldo(Respaldos(), archivos);
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_TRUE(srv.Consulta(QStringLiteral("SHOW TABLES LIKE 'tablitatmp'"), Viva()).isEmpty());
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
}

// Tables an older server wrote (the server's own upgrade test data) that a
// repair from the definition alone gets wrong, packed with the company's
// tables.
class FaltaTablaVieja : public FaltaServidor {
 protected:
  // False (skipped) without the Debian package mariadb-test-data.
  bool EmpacaConTablaVieja(const QString& ruta) {
    const QString std = QStringLiteral("/usr/share/mysql/mysql-test/std_data/");
    if (!QFile::exists(std + ruta + QStringLiteral(".frm"))) return false;
    std::vector<ArchivoRespaldo> archivos;
    for (ArchivoRespaldo& a : ArchivosDeCarpeta(DirDatos() + QStringLiteral("fzorigen")))
      if (a.nombre != QStringLiteral("db.opt")) archivos.push_back(std::move(a));
    for (const char* ext : {".frm", ".MYD", ".MYI"})
      archivos.push_back({QFileInfo(ruta).fileName() + QLatin1String(ext), Lee(std + ruta + QLatin1String(ext))});
    srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
    sumasOrigen = SumasDeBase(QStringLiteral("fzorigen"));
    set = EscribeRespaldo(Respaldos(), archivos);
    return true;
  }
};

// A data file of two rows that "Repair table ... use_frm" makes one (its
// data file shrinks from 10 to 7 bytes): the plain repair keeps both and
// upgrades the table, and the company is restored with both rows.
TEST_F(FaltaTablaVieja, DosFilasQueUnaReparacionDesdeLaDefinicionHaceUna) {
  if (!EmpacaConTablaVieja(QStringLiteral("bug36055"))) GTEST_SKIP() << "falta el paquete mariadb-test-data";
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(srv.Consulta(QStringLiteral("SELECT * FROM bug36055 ORDER BY 1"), Viva()),
            QStringList({QStringLiteral("1"), QStringLiteral("2")}));
  const QString revision = srv.Consulta(QStringLiteral("CHECK TABLE bug36055"), Viva()).join('\n');
  EXPECT_TRUE(revision.endsWith(QStringLiteral("\tOK"))) << revision.toStdString();
  CompruebaExito(c.salida, Modo::ExceptuandoVentas, c.texto, false);
}

// Two values that today's unique index takes for one: the plain repair
// keeps one row, the repair from the definition keeps both and "Check
// table" then says "Corrupt". No repair gives the table whole, so the
// company is not restored, and the run names the table and the server's
// words.
TEST_F(FaltaTablaVieja, NingunaReparacionLaDejaEntera) {
  if (!EmpacaConTablaVieja(QStringLiteral("mysql_upgrade/mdev27653_100422_myisam_text")))
    GTEST_SKIP() << "falta el paquete mariadb-test-data";
  FotoAntes();
  const Corrida c = Consola(ArgumentosRestaura());
  EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
  for (const QString& parte : {QStringLiteral("'mdev27653_100422_myisam_text': la reparación deja 1 de sus 2 registros"),
                               QStringLiteral("Number of rows changed from 2 to 1"),
                               QStringLiteral("La empresa no se restauró; la base de datos actual no se modificó.")})
    EXPECT_TRUE(c.texto.contains(parte)) << parte.toStdString() << "\n" << Resumen(c.texto);
  CompruebaFalla(c.salida == 1, c.texto);
}

// What the server must be, told before anything is written: the program's
// user refused (a stock server lets root in only through its socket), with
// the keys that hold the user and password; a data directory setting that
// is not the server's (nothing may be written there either: not the lock
// file, not the temporary database).
TEST_F(FaltaServidor, AjustesDelServidorAntesDeEscribir) {
  EmpacaBase(QStringLiteral("fzorigen"));
  const QString otraCarpeta = Raiz() + QStringLiteral("/otros-datos/");
  ASSERT_TRUE(QDir().mkpath(otraCarpeta));
  struct Caso {
    const char* caso;
    QString archivo;
    QByteArray contenido;
    QStringList dice;
  };
  const Caso casos[] = {
      {"usuario-rechazado", Raiz() + QStringLiteral("/producto/Registro.ini"),
       QStringLiteral("[ODW]\r\nMySQLServer=127.0.0.1\r\nservidor=127.0.0.1\r\nMySQLPuerto=%1\r\n"
                      "MySQLUsuario=nadie\r\nMySQLPassword=x\r\n")
           .arg(srv.Puerto())
           .toUtf8(),
       {QStringLiteral("El servidor no acepta al usuario 'nadie' del programa"),
        QStringLiteral("las claves MySQLUsuario y MySQLPassword de la sección [ODW]")}},
      {"carpeta-de-datos-ajena", Programa() + QStringLiteral("Restaura.ini"),
       (QStringLiteral("[Configuración]\nURL de los datos del sistema=") + otraCarpeta +
        QStringLiteral("\nRuta de Ondaro Rededed=") + Raiz() + QStringLiteral("/producto/\n"))
           .toUtf8(),
       {QStringLiteral("no es la carpeta de datos del servidor, '") + DirDatos(),
        QStringLiteral("el programa escribiría archivos que el servidor no ve")}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.caso);
    const QByteArray original = Lee(k.archivo);
    Graba(k.archivo, k.contenido);
    FotoAntes();
    const Corrida c = Consola(ArgumentosRestaura());
    EXPECT_EQ(c.salida, 1) << Resumen(c.texto);
    for (const QString& parte : k.dice + QStringList{QStringLiteral("No se restauró nada.")})
      EXPECT_TRUE(c.texto.contains(parte)) << parte.toStdString() << "\n" << Resumen(c.texto);
    EXPECT_FALSE(c.texto.contains(QStringLiteral("Confirme"))) << Resumen(c.texto);
    EXPECT_FALSE(QDir(DirDatos() + QStringLiteral("temporalita1")).exists());
    EXPECT_TRUE(QDir(otraCarpeta).isEmpty()) << QDir(otraCarpeta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(", ").toStdString();
    CompruebaFalla(c.salida == 1, c.texto, QString::fromLatin1(k.caso));
    Graba(k.archivo, original);
  }
}

// Damaged counters of the live company: the merge still gives every sale a
// number of its own, or, when no number is left, says so and merges nothing
// wrong.
TEST_F(FaltaServidor, ContadoresDanadosAlAcumular) {
  struct Caso {
    const char* caso;
    QString sql;
    bool cabe;  // numbers are left for every sale of the backup
  };
  const Caso casos[] = {
      {"sin-contador", QStringLiteral("DELETE FROM sistema WHERE Dato IN ('Venta', 'DevolucionPdV')"), true},
      {"contador-no-numerico", QStringLiteral("UPDATE sistema SET Contenido = 'abc' WHERE Dato = 'Venta'"), true},
      {"contador-atrasado", QStringLiteral("UPDATE sistema SET Contenido = '5' WHERE Dato = 'Venta'"), true},
      {"sin-numeros-libres", QStringLiteral("UPDATE sistema SET Contenido = '2147483600' WHERE Dato = 'Venta'"), false},
  };
  EmpacaBase(QStringLiteral("fzorigen"));
  for (const Caso& k : casos) {
    QDir(DirDatos() + QStringLiteral("temporalita1")).removeRecursively();
    CreaEmpresaConDatos(Viva(), 1);
    srv.Ejecuta(k.sql + QStringLiteral("; FLUSH TABLES;"), Viva());
    FotoAntes();
    Responde();
    const FinProceder fin = Engine(Modo::AcumuladaVentas);
    const QStringList textos = Guion().Textos();
    if (k.cabe) {
      QString detalle;
      const bool bien = fin == FinProceder::Completa && VivaAcumulada(detalle);
      EXPECT_TRUE(bien) << k.caso << ": " << detalle.toStdString() << "\n" << textos.join('\n').toStdString();
      CompruebaFalla(true, textos.join('\n'), QString::fromLatin1(k.caso), bien);
    } else {
      // The live rows stay, no sale goes in twice, and the run says it failed.
      QString detalle;
      VivaAcumulada(detalle);
      bool sano = true;
      for (const QString& l : detalle.split(QStringLiteral("; ")))
        if (l.contains(QStringLiteral("se perdió")) || l.contains(QStringLiteral(" cambió"))) sano = false;
      const int repetidas = srv.Valor(QStringLiteral("SELECT COUNT(*) FROM (SELECT Venta2, Fecha FROM tickets WHERE "
                                                     "Venta2 <> 0 GROUP BY Venta2, Fecha HAVING COUNT(*) > 1) r"),
                                      Viva()).toInt();
      EXPECT_EQ(repetidas, 0) << k.caso;
      EXPECT_EQ(fin, FinProceder::Incompleta) << k.caso << "\n" << textos.join('\n').toStdString();
      CompruebaFalla(fin == FinProceder::Incompleta, textos.join('\n') + detalle, QString::fromLatin1(k.caso),
                     sano && repetidas == 0);
    }
  }
}

}  // namespace
