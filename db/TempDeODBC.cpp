/*
 * Builds the connection string and opens the database, then offers table-level SQL helpers:
 * reading a table through AbreTabla, counting rows, writing one row through InsertaRegistro,
 * drawing counter numbers, comparing two tables' columns and indexes, and running and reading a
 * table repair. Each value that InsertaRegistro writes goes through ValorSQL, which picks by
 * column type among NULL, a bare number, NOW(), a server-form date or a quoted literal, and
 * rewrites the caller's value to what it wrote. Depending on the routine, a failure is either
 * shown with UI().Mensaje and turned into an empty or false result, or passed to the caller as
 * Falla. No state is kept between calls.
 */
#include "db/TempDeODBC.h"

#include <functional>

#include <QRegularExpression>
#include <cmath>

#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "lib/Errores.h"

namespace restaura {

namespace {

// Window title of the message PasaCampos shows.
const QString kTitulo = QStringLiteral("Restaura");

// A value of a connection string, in braces when it holds what would end it.
QString ValorCadena(QString v) {
  // Matches a semicolon, a brace or an equals sign anywhere, or a blank at either end; e.g. "ab;c"
  // becomes "{ab;c}" and "x}y" becomes "{x}}y}", a closing brace being doubled inside the braces.
  static const QRegularExpression especial(QStringLiteral("[;{}=]|^\\s|\\s$"));
  if (!especial.match(v).hasMatch()) return v;
  return QLatin1Char('{') + v.replace(QLatin1String("}"), QLatin1String("}}")) + QLatin1Char('}');
}

bool EsNumeroLiteral(const QString& v) {
  // Accepts an optional sign, digits with an optional point or a leading point, and an optional
  // exponent, with blanks around: "12", "-3.5", ".5" and "1e3" pass, while "1,5", "0x10" and an
  // empty text do not.
  static const QRegularExpression re(
      QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
  return re.match(v).hasMatch();
}

const QRegularExpression& FechaServidor() {
  // A date part already in the server's form, four-digit year then month and day of one or two
  // digits; no time part is allowed.
  static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
  return re;
}

// A table's description rows ("Describe" or "Show index from").
std::vector<std::vector<QString>> Descripcion(ResultadoPtr& r) {
  // CuentaFilas also moves the set to its first row; an empty or failing set gives no rows.
  if (CuentaFilas(r) == 0) return {};
  Rst(r).Primero();
  return r->LeeFilas();
}

bool IgualesONulos(const QString& a, const QString& b) {
  // A null on either side counts as a match, so a column whose default is NULL in one table equals
  // any default in the other.
  return a.isNull() || b.isNull() || a == b;
}

}  // namespace

QString CadenaConexion(const DatosConexion& datos, const QString& stBase) {
  // The driver name is fixed; each value after it passes through ValorCadena, so a semicolon in a
  // password cannot end the value early.
  QString c = QStringLiteral("DRIVER={MySQL ODBC 3.51 Driver};");
  // Blanks around the host name would make it a name no server has.
  const QString servidor = libQTRM().AllTrim(datos.servidor);
  if (!servidor.isEmpty()) c += QStringLiteral("SERVER=") + ValorCadena(servidor) + QLatin1Char(';');
  // The port is left out when it is blank or when mvVal reads it as 0.
  if (!datos.puerto.trimmed().isEmpty() && libQTRM().mvVal(datos.puerto) != 0)
    c += QStringLiteral("PORT=") + ValorCadena(datos.puerto.trimmed()) + QLatin1Char(';');
  c += QStringLiteral("DATABASE=") + ValorCadena(stBase) + QLatin1Char(';');
  // Only a blank user falls back to root; a non-blank user is sent untrimmed, as the password is.
  QString usuario = datos.usuario.trimmed().isEmpty() ? QStringLiteral("root") : datos.usuario;
  c += QStringLiteral("UID=") + ValorCadena(usuario) + QLatin1Char(';');
  c += QStringLiteral("PWD=") + ValorCadena(datos.clave) + QLatin1Char(';');
  // Text travels as UTF-8; the server converts it to each column's set.
  c += QStringLiteral("CHARSET=utf8mb4;");
  return c;
}

void ConectaBdD(ConexionPtr& cnnBdD, const DatosConexion& datos, QString& stBase) {
  // An empty name takes the fixed default, and either one is lower-cased in the caller's variable.
  if (stBase.isEmpty()) stBase = QStringLiteral("duruzerivorar");
  stBase = stBase.toLower();
  // A fresh Conexion replaces the caller's pointer before the attempt, so after a failure cnnBdD
  // points to an unopened connection, not to an earlier one.
  cnnBdD = std::make_shared<Conexion>();
  const QString cadena = CadenaConexion(datos, stBase);
  // Tries again with the same string for as long as the server is unreachable and the user answers
  // Yes.
  for (;;) {
    try {
      cnnBdD->Abre(cadena);
      return;
    } catch (const FallaBD& f) {
      if (f.Inalcanzable()) {
        Boton b = UI().Mensaje(
            QStringLiteral("No hay conexión con el servidor. ¿Desea reintentar abrir la base de datos?"),
            QStringLiteral("ERROR"), Icono::Exclamacion, Botones::SiNo, Boton::Si);
        if (b == Boton::Si) continue;
        UI().TerminaAplicacion();
      }
      QString texto = QStringLiteral("Error al abrir la base de datos:") + NumeroConEspacio(f.Numero()) +
                      QStringLiteral(": ") + f.Descripcion();
      // The ODBC driver trims blanks around a value of the connection
      // string: such a password never reaches the server as it is.
      const QString& clave = datos.clave;
      // Only a denied login whose password has blanks at either end gets the extra hint; '\r'
      // starts a new line in the message.
      if (f.Numero() == NumError::AccesoDenegado && clave != clave.trimmed())
        texto += QStringLiteral("\rLa contraseña del servidor empieza o termina con un espacio, y el controlador "
                                "ODBC no puede enviarla así: cambie la contraseña del usuario en el servidor y en "
                                "la configuración del sistema.");
      UI().Mensaje(texto, QStringLiteral("Error"), Icono::Critico);
      return;
    }
  }
}

bool AbreTabla(ResultadoPtr& rstTabla, ConexionPtr& cnnBdD, QString& stTabla, QString& stCampos) {
  int blanco = stTabla.indexOf(QLatin1Char(' '));
  // Only the table name, up to the first blank, is lower-cased, so an alias or a where clause
  // keeps its case: "Clientes c where Id=1" becomes "clientes c where Id=1".
  stTabla = blanco >= 0 ? stTabla.left(blanco).toLower() + stTabla.mid(blanco) : stTabla.toLower();
  if (stCampos.isEmpty()) stCampos = QStringLiteral("*");
  // Reemplaza puts the field list in place of XXX, giving e.g. "Select * from clientes c where
  // Id=1".
  const QString sql = Reemplaza(QStringLiteral("Select XXX from "), stCampos) + stTabla;
  rstTabla = std::make_shared<Resultado>();
  // Shared by the open and the end-of-data test, either of which may fail: a closed connection
  // ends the program, and anything else is shown together with the statement.
  auto informa = [&](const Falla& f) {
    if (f.Numero() == NumError::ConexionCerrada) {
      UI().Mensaje(QStringLiteral("No se puede abrir la base de datos, porque no hay conexión con el servidor"),
                   QStringLiteral("ERROR"), Icono::Critico);
      UI().TerminaAplicacion();
    }
    UI().Mensaje(QStringLiteral("Error al intentar abrir la tabla:") + NumeroConEspacio(f.Numero()) +
                     QStringLiteral(": ") + f.Descripcion() + QLatin1Char('\r') + QLatin1Char('(') +
                     sql + QLatin1Char(')'),
                 QStringLiteral("Error"), Icono::Critico);
  };
  try {
    rstTabla->AbreEn(cnnBdD, sql);
  } catch (const Falla& f) {
    informa(f);
  }
  // The end test of a result set that did not open fails too, and says so.
  try {
    // True when the set is not at end of data, that is, when at least one row came back.
    return !rstTabla->FinDeDatos();
  } catch (const Falla& f) {
    informa(f);
    return false;
  }
}

std::int32_t CuentaFilas(ResultadoPtr& rstTabla) {
  try {
    // counted where they are kept, without copying them
    const std::int64_t n = Rst(rstTabla).CuentaRestantes();
    rstTabla->Primero();
    return static_cast<std::int32_t>(n);
  } catch (const Falla&) {
    // Any failure, including one while rewinding, reads as 0 rows.
    return 0;
  }
}

std::int32_t CuentaRegistros(ConexionPtr& cnnBdD, const QString& stTabla) {
  // The name goes through Identificador as given, without the lower-casing that AbreTabla does.
  ResultadoPtr r = Cnn(cnnBdD).Ejecuta(QStringLiteral("Select count(*) from ") + Identificador(stTabla));
  return Rst(r).CampoN(0).Valor().toInt();
}

QString ValorSQL(const Conexion& cnn, int tipo, QString& valor) {
  // A null value becomes the bare keyword NULL, never a quoted text.
  if (valor.isNull()) return QStringLiteral("NULL");
  if (EsTipoNumerico(tipo)) {
    // A text that is not a plain number is quoted: it reaches the column as
    // the server reads it and cannot change the statement.
    return EsNumeroLiteral(valor) ? valor : cnn.Literal(valor);
  }
  if (tipo == TipoCampo::DBDate) {
    // Any text starting with "now" in any case, such as "Now" or " NOW() ", becomes NOW(), and the
    // caller's value is set to that.
    if (libQTRM().AllTrim(valor).left(3).toUpper() == QLatin1String("NOW")) {
      valor = QStringLiteral("NOW()");
      return valor;
    }
    // FechaSQL gives the server's year-month-day form, or "0000-00-00" for text it cannot read,
    // and the caller's value becomes that form.
    valor = libQTRM().FechaSQL(valor);
    return cnn.Literal(valor);
  }
  if (tipo == TipoCampo::DBTimeStamp) {
    // The date part in the server's form; the time part as it stands.
    QString t = valor.trimmed();
    // Splits at the first blank: "d/m/y 10:15" gives the date "d/m/y" and the time "10:15".
    int b = t.indexOf(QLatin1Char(' '));
    QString dia = b >= 0 ? t.left(b) : t;
    QString hora = b >= 0 ? t.mid(b + 1).trimmed() : QString();
    if (!FechaServidor().match(dia).hasMatch()) {
      QString f = libQTRM().FechaSQL(dia);
      // A date part that FechaSQL cannot read leaves the value untouched for the server to judge;
      // a date part already in the server's form is not rewritten either.
      if (f != QLatin1String("0000-00-00")) valor = hora.isEmpty() ? f : f + QLatin1Char(' ') + hora;
    }
    return cnn.Literal(valor);
  }
  return cnn.Literal(valor);
}

QString InsertaRegistro(ConexionPtr& cnnBdD, ResultadoPtr& rstTipos, const QString& stTabla,
                        const ListaCampos& campos, ListaValores& valores) {
  // Mismatched lists are reported and give a null statement, and nothing is sent.
  if (campos.size() != valores.size()) {
    UI().Mensaje(QStringLiteral("La lista de campos y la lista de valores tienen diferentes elementos"),
                 QStringLiteral("ERROR"), Icono::Critico);
    return QString();
  }
  QString parteCampos = QStringLiteral("Insert into ") + Identificador(stTabla.toLower()) + QStringLiteral(" (");
  QString parteValores;
  // Declared outside the try so that the handler knows which column was being read when the
  // failure came.
  size_t i = 0;
  try {
    Conexion& cnn = Cnn(cnnBdD);
    for (i = 0; i < campos.size(); ++i) {
      UI().ProcesaEventos();
      parteCampos += Identificador(campos[i]);
      // The column's type is looked up in rstTipos by name; a name it lacks fails here, with i
      // still on that column.
      int tipo = Rst(rstTipos).CampoDe(campos[i]).Tipo();
      // ValorSQL may rewrite valores[i], e.g. "now" to NOW(), and the caller then sees the new
      // value.
      parteValores += ValorSQL(cnn, tipo, valores[i]);
      if (i + 1 < campos.size()) {
        parteCampos += QLatin1Char(',');
        parteValores += QLatin1Char(',');
      }
    }
    parteCampos += QStringLiteral(") values (");
    parteValores += QStringLiteral(");");
    cnn.Ejecuta(parteCampos + parteValores);
  } catch (const Falla& f) {
    QString texto;
    // A missing column is named only while i is inside the list; after the loop i equals the list
    // size, so a server error with the same number falls to the general text.
    if (f.Numero() == NumError::CampoInexistente && i < campos.size()) {
      texto = QStringLiteral("No existe el campo '") + campos[i] + QStringLiteral("' en la tabla '") +
              stTabla + QLatin1Char('\'');
    } else {
      texto = TextoRegistroNoAgregado(f.Numero(), stTabla, parteCampos + parteValores);
    }
    UI().Mensaje(texto, QStringLiteral("ERROR"), Icono::Critico);
  }
  // The statement is returned even after a failure, as far as it was built.
  return parteCampos + parteValores;
}

void PasaCampos(ResultadoPtr& rstOrigen, ResultadoPtr& rstDestino, ConexionPtr& cnnBdD,
                const QString& stTabla) {
  try {
    ListaCampos campos;
    ListaValores valores;
    Resultado& origen = Rst(rstOrigen);
    Resultado& destino = Rst(rstDestino);
    // Walks the source's columns in order; a column is taken only when the target has it under its
    // lower-cased name, and it is then sent under the source's spelling.
    for (int c = 0; c < origen.CuentaCampos(); ++c) {
      Campo campo = origen.CampoN(c);
      if (destino.IndiceDe(campo.Nombre().toLower()) < 0) continue;
      campos.push_back(campo.Nombre());
      // NoNull turns a null into "0", an empty date or empty text, so no NULL reaches the insert
      // from here.
      valores.push_back(libQTRM().NoNull(campo));
    }
    InsertaRegistro(cnnBdD, rstDestino, stTabla, campos, valores);
  } catch (const Falla& f) {
    UI().Mensaje(QStringLiteral("Error al intentar pasar campos: ") + QString::number(f.Numero()) +
                     QStringLiteral(", ") + f.Descripcion(),
                 kTitulo, Icono::Ninguno);
  }
}

std::int32_t SiguienteFolio(ConexionPtr& cnnBdD, const QString& stContador, QString& stTabla,
                            QString& stCampo) {
  stCampo = stCampo.toUpper();
  stTabla = stTabla.toLower();
  Conexion& cnn = Cnn(cnnBdD);
  ResultadoPtr r;
  QString campos;
  std::int64_t n = 0;
  QString sistema = QStringLiteral("sistema where Dato=") + cnn.Literal(stContador);
  // The empty field list becomes "*"; without a counter row the count starts from 0.
  if (AbreTabla(r, cnnBdD, sistema, campos)) {
    double v = std::nearbyint(libQTRM().mvVal(r->CampoDe(QStringLiteral("Contenido")).Valor()));
    // The stored value is capped at 2147483646 so that adding 1 below still fits a 32-bit integer.
    if (v > 2147483646.0 || v < -2147483648.0) throw FallaDesbordamiento();
    n = static_cast<std::int64_t>(v);
  }
  n = n + 1;
  // Probes upward until no row holds the number: counter 41, with rows numbered 42 and 43, gives
  // 44.
  for (;;) {
    QString tabla = Identificador(stTabla) + QStringLiteral(" where ") + Identificador(stCampo) +
                    QLatin1Char('=') + QString::number(n);
    campos.clear();
    // AbreTabla returns false when no row came back, and also after reporting a failure; either
    // one ends the probing.
    if (!AbreTabla(r, cnnBdD, tabla, campos)) break;
    // Stops before a number past the 32-bit range would be tried.
    if (n >= 2147483647) throw FallaDesbordamiento();
    ++n;
  }
  // The counter keeps the number just handed out, so the next call starts one above it.
  cnn.Ejecuta(QStringLiteral("Update sistema set Contenido=") + QString::number(n) +
              QStringLiteral(" where Dato=") + cnn.Literal(stContador));
  // Closes the last probe's result set; each earlier one was replaced by the next AbreTabla call.
  libQTRM().CierraTabla(r);
  return static_cast<std::int32_t>(n);
}

namespace {

using Descripciones = std::vector<std::vector<QString>>;

// Runs `sentencia` on both tables and compares what the server describes of
// them with `iguales`, once both have the same number of rows. Both result
// sets are closed before it returns.
bool ComparaDescripciones(ConexionPtr& cnnBdD, const QString& sentencia, const QString& stTabla1,
                          const QString& stTabla2,
                          const std::function<bool(const Descripciones&, const Descripciones&)>& iguales) {
  ResultadoPtr r1 = Cnn(cnnBdD).Ejecuta(sentencia + Identificador(stTabla1));
  ResultadoPtr r2 = cnnBdD->Ejecuta(sentencia + Identificador(stTabla2));
  Rst(r1);
  Rst(r2);
  // Short-circuits: the rows are read and compared only when both sets count the same number of
  // rows, and CuentaFilas rewinds both sets first.
  const bool resultado = CuentaFilas(r1) == CuentaFilas(r2) && iguales(Descripcion(r1), Descripcion(r2));
  libQTRM().CierraTabla(r1);
  libQTRM().CierraTabla(r2);
  return resultado;
}

}  // namespace

bool ComparaEstructura(ConexionPtr& cnnBdD, const QString& stTabla1, const QString& stTabla2) {
  return ComparaDescripciones(cnnBdD, QStringLiteral("Describe "), stTabla1, stTabla2,
                              [](const Descripciones& d1, const Descripciones& d2) {
                                for (const auto& f1 : d1) {
                                  const std::vector<QString>* par = nullptr;
                                  for (const auto& f2 : d2) {
                                    // Describe rows are Field, Type, Null, Key, Default and Extra;
                                    // a row with fewer than six entries never finds its pair,
                                    // which fails the comparison.
                                    if (f2.size() > 5 && f1.size() > 5 && f2[0] == f1[0]) {
                                      par = &f2;
                                      break;
                                    }
                                  }
                                  // the key column (3) is not compared
                                  if (!par || !IgualesONulos(f1[1], (*par)[1]) || !IgualesONulos(f1[2], (*par)[2]) ||
                                      !IgualesONulos(f1[4], (*par)[4]) || !IgualesONulos(f1[5], (*par)[5]))
                                    return false;
                                }
                                // With equal row counts, finding each column of the first table in
                                // the second means both tables have the same column names.
                                return true;
                              });
}

bool ComparaIndices(ConexionPtr& cnnBdD, const QString& stTabla1, const QString& stTabla2) {
  return ComparaDescripciones(cnnBdD, QStringLiteral("Show index from "), stTabla1, stTabla2,
                              [](const Descripciones& d1, const Descripciones& d2) {
                                // Show index rows begin with Table, Non_unique, Key_name,
                                // Seq_in_index, Column_name and Collation; entry 0, the table
                                // name, differs by nature and is skipped, and entries 1 to 5 must
                                // match row for row.
                                for (size_t i = 0; i < d1.size() && i < d2.size(); ++i)
                                  for (size_t c = 1; c <= 5; ++c)
                                    if (c >= d1[i].size() || c >= d2[i].size() || !IgualesONulos(d1[i][c], d2[i][c]))
                                      return false;
                                return true;
                              });
}

QString Reemplaza(const QString& stPlantilla, const QString& stValor) {
  QString r = stPlantilla;
  // e.g. ("Select XXX from ", "a,b") gives "Select a,b from "; "xxx" in lower case is replaced
  // too.
  return r.replace(QStringLiteral("XXX"), stValor, Qt::CaseInsensitive);
}

Reparacion LeeReparacion(Resultado& rst) {
  Reparacion rep;
  // IndiceDe gives a negative index for a missing column; the result is then never correct, and
  // the loop below stops at once.
  const int tipo = rst.IndiceDe(QStringLiteral("Msg_type"));
  const int texto = rst.IndiceDe(QStringLiteral("Msg_text"));
  rst.Primero();
  // Reads all rows from the first and rewinds, leaving the set on its first row for the caller.
  if (!rst.FinDeDatos()) rep.filas = rst.LeeFilas();
  rst.Primero();
  rep.correcta = !rep.filas.empty() && tipo >= 0 && texto >= 0;
  QString primera;  // the first message that says the table did not come back whole
  for (const auto& f : rep.filas) {
    if (tipo < 0 || texto < 0) break;
    const QString& t = f[static_cast<size_t>(tipo)];
    const QString& m = f[static_cast<size_t>(texto)];
    // Each row overwrites mensaje, so when no row is bad the last message stands.
    rep.mensaje = m;
    bool mala = t.compare(QLatin1String("error"), Qt::CaseInsensitive) == 0 ||
                m.compare(QLatin1String("Operation failed"), Qt::CaseInsensitive) == 0;
    // A damaged data file is "repaired" by skipping what cannot be read
    // ("Found block that points outside data file", "Wrong bytesec ...;
    // Skipped", "Found wrong record"), and the status still says OK: the
    // table is then short of its rows. Rebuilding the index of a sound file
    // only says how many rows it found.
    if (t.compare(QLatin1String("info"), Qt::CaseInsensitive) == 0) mala = true;
    // e.g. "Number of rows changed from 120 to 118" stores 120 and 118 and marks lost rows; "from
    // 0 to 120", a warning that matches, is no loss and is not bad by itself.
    static const QRegularExpression cambio(QStringLiteral("^Number of rows changed from (\\d+) to (\\d+)"));
    const auto c = cambio.match(m);
    if (c.hasMatch()) {
      rep.filasAntes = c.captured(1).toLongLong();
      rep.filasDespues = c.captured(2).toLongLong();
      if (rep.filasDespues < rep.filasAntes) rep.perdioFilas = mala = true;
    } else if (t.compare(QLatin1String("warning"), Qt::CaseInsensitive) == 0) {
      mala = true;
    }
    if (mala) {
      rep.correcta = false;
      if (primera.isEmpty()) primera = m;
    }
  }
  // The first bad message takes the place of the last one.
  if (!primera.isEmpty()) rep.mensaje = primera;
  return rep;
}

Reparacion ReparaTabla(ConexionPtr& cnnBdD, const QString& stBase, const QString& stTabla,
                       bool desdeDefinicion) {
  // The name is qualified with its database, e.g. Repair table base.tabla use_frm when rebuilding
  // from the definition.
  ResultadoPtr r = Cnn(cnnBdD).Ejecuta(QStringLiteral("Repair table ") + Identificador(stBase) +
                                       QLatin1Char('.') + Identificador(stTabla) +
                                       (desdeDefinicion ? QStringLiteral(" use_frm") : QString()));
  return LeeReparacion(Rst(r));
}

}  // namespace restaura
