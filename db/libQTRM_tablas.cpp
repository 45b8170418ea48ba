// The table and record members of the utility class, and NoNull.
#include <QDate>
#include <QRegularExpression>
#include <cmath>

#include "db/Odbc.h"
#include "db/TempDeODBC.h"
#include "lib/Interfaz.h"
#include "lib/Regional.h"
#include "lib/libQTRM.h"
#include "lib/Errores.h"

namespace restaura {

namespace {

// A date written in any form the program reads: the server's (yyyy-m-d,
// optionally with a time) or day/month/year.
std::optional<QDate> LeeCualquierFecha(const QString& texto) {
  // Accepts the server's form with an optional h:m or h:m:s time and blanks around it; the time is
  // only skipped, never read.
  static const QRegularExpression iso(
      QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(\\s+\\d{1,2}:\\d{1,2}(:\\d{1,2})?)?\\s*$"));
  auto m = iso.match(texto);
  if (m.hasMatch()) {
    QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // A server-form text that is no real date, such as one with a zero month, gives no date and is
    // not tried as day/month/year.
    if (d.isValid()) return d;
    return std::nullopt;
  }
  // Any other text is read by the regional rules after trimming.
  return Regional::LeeFecha(texto.trimmed());
}

// Shows the wait pointer for its lifetime, so the pointer comes back even when a failure leaves
// GrabaMemo early.
struct PunteroEspera {
  PunteroEspera() { UI().Puntero(true); }
  ~PunteroEspera() { UI().Puntero(false); }
};

// Stands on the setting's row (name upper-cased in the caller's variable).
bool BuscaDato(QString& sDato, Resultado& tabla, bool soloConFilas) {
  sDato = sDato.toUpper();
  // With soloConFilas, an empty table answers false before any positioning.
  if (soloConFilas && tabla.Filas() == 0) return false;
  tabla.Primero();
  // True only when Busca found the row and the cursor stands on it.
  return tabla.Busca(QStringLiteral("Dato"), sDato) && !tabla.AntesDelPrincipio() && !tabla.FinDeDatos();
}

bool EsVerdadero(const QString& v) {
  // The words true, verdadero, sí, si and yes count as true in any case and with blanks around;
  // any other text is true when mvVal reads it as non-zero.
  const QString t = v.trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("verdadero") || t == QLatin1String("sí") ||
      t == QLatin1String("si") || t == QLatin1String("yes"))
    return true;
  return libQTRM().mvVal(v) != 0;
}

}  // namespace

QString LibQTRM::NoNull(const Campo& campo) const {
  QString v = campo.Valor();
  if (!v.isNull()) return v;
  const int tipo = campo.Tipo();
  // A null number reads as "0" and a null date as FechaVacia(); a null of any other type reads as
  // empty text.
  if (EsTipoNumerico(tipo)) return QStringLiteral("0");
  if (tipo == TipoCampo::DBDate) return FechaVacia();
  return QLatin1String("");
}

void LibQTRM::CierraTabla(ResultadoPtr& rstTabla) const {
  try {
    // Failures while closing are dropped and the pointer is reset anyway, so a null or already
    // closed set may be passed.
    if (rstTabla) rstTabla->Cierra();
  } catch (const Falla&) {
  }
  rstTabla.reset();
}

void LibQTRM::CierraBdD(ConexionPtr& cnnBdD) const {
  Cnn(cnnBdD).Cierra();
  cnnBdD.reset();
}

QString LibQTRM::CreaTabla(ConexionPtr& cnnBdD, const QString& tabla, const Definiciones& defs) const {
  QString sql = QStringLiteral("Create table ") + Identificador(tabla.toLower()) + QStringLiteral(" (");
  // Row 0 of defs is never read; each later row gives the name in entry 1, the type in entry 2 and
  // the default in entry 3.
  for (size_t i = 1; i < defs.size(); ++i) {
    UI().ProcesaEventos();
    const QString nombre = AllTrim(defs[i][1]);
    const QString tipo = AllTrim(defs[i][2]).toUpper();
    const QString omision = AllTrim(defs[i][3]).toUpper();
    // A name containing KEY in any case, such as "PRIMARY KEY (Id)", is taken as a whole clause
    // and written as it stands.
    if (!nombre.toUpper().contains(QLatin1String("KEY"))) {
      sql += Identificador(nombre) + QLatin1Char(' ') + tipo;
      // The default is upper-cased and written unquoted, so it must already read as SQL: "0" gives
      // default 0.
      if (!omision.isEmpty()) sql += QStringLiteral(" default ") + omision;
    } else {
      sql += nombre;
    }
    if (i + 1 < defs.size()) sql += QLatin1Char(',');
  }
  // MyISAM, the product's engine, whatever the server's default: a table of
  // another engine (InnoDB on a stock server) cannot be moved between
  // databases as files, and the restored company is put in place that way.
  sql += QStringLiteral(") engine=MyISAM;");
  try {
    Cnn(cnnBdD).Ejecuta(sql);
  } catch (const Falla& f) {
    UI().Mensaje(QStringLiteral("Error ") + QString::number(f.Numero()) + QStringLiteral(": ") +
                     f.Descripcion(),
                 QStringLiteral("Error al crear la tabla"), Icono::Critico);
  }
  // The statement is returned even when the server rejected it, after the message.
  return sql;
}

QString LibQTRM::FechaSQL(const QString& stFecha) const {
  // The server keeps dates with a zero month or day ("2013-00-00"); such a
  // value read from it goes back as it came.
  static const QRegularExpression ceros(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
  auto m = ceros.match(stFecha);
  // Only a positive year with a zero month or day, month at most 12 and day at most 31, takes this
  // path; month and day are written unpadded, so "2013-00-05" gives "2013-0-5".
  if (m.hasMatch() && m.captured(1).toInt() > 0 &&
      (m.captured(2).toInt() == 0 || m.captured(3).toInt() == 0) && m.captured(2).toInt() <= 12 &&
      m.captured(3).toInt() <= 31)
    return QStringLiteral("%1-%2-%3").arg(m.captured(1).toInt(), 4, 10, QLatin1Char('0')).arg(m.captured(2).toInt()).arg(
        m.captured(3).toInt());
  auto d = LeeCualquierFecha(stFecha);
  // Unreadable text, or a year below 1, gives the zero date.
  if (!d || d->year() < 1) return QStringLiteral("0000-00-00");
  // Four digits always: the server reads "99-1-1" as 1999.
  return QStringLiteral("%1-%2-%3").arg(d->year(), 4, 10, QLatin1Char('0')).arg(d->month()).arg(d->day());
}

QString LibQTRM::AgregaRegistro(ConexionPtr& cnnBdD, ResultadoPtr& tipos, const QString& tabla,
                                const ListaCampos& campos, ListaValores& valores) const {
  return InsertaRegistro(cnnBdD, tipos, tabla, campos, valores);
}

QString LibQTRM::ActualizaRegistro(ConexionPtr& cnnBdD, ResultadoPtr& tipos, const QString& tabla,
                                   const ListaCampos& campos, ListaValores& valores,
                                   const QString& condicion) const {
  if (campos.size() != valores.size()) {
    UI().Mensaje(QStringLiteral("La lista de campos y la lista de valores tienen diferentes elementos"),
                 QStringLiteral("ERROR"), Icono::Critico);
    return QString();
  }
  // The table name is lower-cased, and each value goes through ValorSQL, which may rewrite
  // valores[i].
  QString sql = QStringLiteral("Update ") + Identificador(tabla.toLower()) + QStringLiteral(" set ");
  size_t i = 0;
  try {
    Conexion& cnn = Cnn(cnnBdD);
    for (i = 0; i < campos.size(); ++i) {
      UI().ProcesaEventos();
      int tipo = Rst(tipos).CampoDe(campos[i]).Tipo();
      sql += Identificador(campos[i]) + QLatin1Char('=') + ValorSQL(cnn, tipo, valores[i]);
      if (i + 1 < campos.size()) sql += QLatin1Char(',');
    }
    // The condition is appended as written; an empty one updates every row.
    if (!condicion.isEmpty()) sql += QStringLiteral(" where ") + condicion;
    sql += QLatin1Char(';');
    cnn.Ejecuta(sql);
    tipos->Reconsulta();
  } catch (const Falla& f) {
    QString texto;
    if (f.Numero() == NumError::CampoInexistente && i < campos.size()) {
      texto = QStringLiteral("No existe el campo '") + campos[i] + QStringLiteral("' en la tabla '") +
              tabla + QLatin1Char('\'');
    } else if (f.Numero() == NumError::SentenciaRechazada) {
      texto = TextoValorIncorrecto(tabla, sql);
    } else {
      texto = QStringLiteral("Sucedió un error al tratar de actualizar registros en la tabla '") + tabla +
              QStringLiteral("'. Favor de revisar los valores enviados");
    }
    UI().Mensaje(texto, QStringLiteral("ERROR"), Icono::Critico);
  }
  return sql;
}

void LibQTRM::GrabaMemo(const QString& stLlave, const QString& stContenido, ConexionPtr& cnnBdD,
                        const QString& stTabla, ResultadoPtr& rstTabla) const {
  PunteroEspera puntero;
  Conexion& cnn = Cnn(cnnBdD);
  // Removes every piece of the key first, so a shorter text leaves no old pieces behind.
  cnn.Ejecuta(QStringLiteral("Delete from ") + Identificador(stTabla) + QStringLiteral(" where Llave = ") +
              cnn.Literal(stLlave));
  const ListaCampos campos{QStringLiteral("Llave"), QStringLiteral("Registro"), QStringLiteral("Contenido")};
  qsizetype posicion = 0;
  qsizetype resto = stContenido.size();
  int pieza = 1;
  // Cuts the text into pieces of at most 250 characters, numbered from 1: 600 characters give
  // pieces 1 and 2 of 250 each and piece 3 of 100; an empty text only deletes.
  while (resto >= 1) {
    UI().ProcesaEventos();
    const qsizetype n = std::min<qsizetype>(resto, 250);
    ListaValores valores{stLlave, QString::number(pieza), stContenido.mid(posicion, n)};
    // rstTabla supplies the column types for each insert.
    AgregaRegistro(cnnBdD, rstTabla, stTabla, campos, valores);
    resto -= n;
    ++pieza;
    posicion += n;
  }
}

QString LibQTRM::LeerMemo(const QString& stLlave, ConexionPtr& cnnBdD, const QString& stTabla,
                          ResultadoPtr& rstTabla) const {
  // Reads on the result set's own connection when it has one, taken before CierraTabla drops the
  // set.
  ConexionPtr cnn = rstTabla && rstTabla->Conexion_() ? rstTabla->Conexion_() : cnnBdD;
  CierraTabla(rstTabla);
  // Pieces in the order of their numbers: "10" comes after "9", not after "1".
  QString sql = QStringLiteral("Select * from ") + Identificador(stTabla.toLower()) +
                QStringLiteral(" where Llave = ") + Cnn(cnn).Literal(stLlave) +
                QStringLiteral(" order by Llave, Registro + 0, Registro");
  rstTabla = Resultado::Abre(cnn, sql);
  QString texto;
  // Joins the Contenido of every piece in order; no rows give empty text.
  for (; !rstTabla->FinDeDatos(); rstTabla->Siguiente()) {
    UI().ProcesaEventos();
    texto += rstTabla->CampoDe(QStringLiteral("Contenido")).Valor();
  }
  return texto;
}

std::int32_t LibQTRM::LastId(ConexionPtr& Bd, const QString& stTabla, const QString& stCampo) const {
  // last_insert_id() belongs to the session, so Bd must be the connection that made the insert; no
  // matching row gives 0.
  ResultadoPtr r = Resultado::Abre(Bd, QStringLiteral("Select ") + Identificador(stCampo) +
                                           QStringLiteral(" from ") + Identificador(stTabla) +
                                           QStringLiteral(" where ") + Identificador(stCampo) +
                                           QStringLiteral("=last_insert_id()"));
  std::int32_t n = 0;
  if (!r->FinDeDatos()) n = r->CampoN(0).Valor().toInt();
  CierraTabla(r);
  return n;
}

QString LibQTRM::LeeDato(QString& sDato, ResultadoPtr& Tabla) const {
  try {
    Resultado& t = Rst(Tabla);
    // A setting that is not found gives empty text; BuscaDato also upper-cases the caller's name.
    if (!BuscaDato(sDato, t, false)) return QString(QLatin1String(""));
    const QString tipo = t.CampoDe(QStringLiteral("Tipo")).Valor();
    const Campo contenido = t.CampoDe(QStringLiteral("Contenido"));
    const QString valor = contenido.Valor();
    if (tipo == QLatin1String("C") || tipo == QLatin1String("S") || tipo == QLatin1String("T"))
      return valor.isNull() ? QString(QLatin1String("")) : valor;
    // Numbers keep up to 15 significant digits, e.g. "12.50" gives "12.5".
    if (tipo == QLatin1String("N")) return QString::number(mvVal(valor), 'g', 15);
    if (tipo == QLatin1String("F") || tipo == QLatin1String("D")) {
      if (AllTrim(NoNull(contenido)).isEmpty()) return QString(QLatin1String(""));
      auto d = LeeCualquierFecha(valor);
      if (!d) return QString(QLatin1String(""));
      // F and D values come out in the short date pattern; blank or unreadable ones give empty
      // text.
      return Regional::FormateaFecha(*d, PatronDeFechaLeida(Regional::PatronFechaCorta()));
    }
    // B and L give "1" or "0"; any other type gives empty text.
    if (tipo == QLatin1String("B") || tipo == QLatin1String("L"))
      return mvVal(valor) != 0 ? QStringLiteral("1") : QStringLiteral("0");
    return QString(QLatin1String(""));
  } catch (const Falla&) {
    return QString(QLatin1String(""));
  }
}

QString LibQTRM::GrabaDato(QString& sDato, const QString& vValor, ResultadoPtr& Tabla) const {
  Resultado& t = Rst(Tabla);
  // Nothing is written for a setting that is not found.
  if (!BuscaDato(sDato, t, false)) return QString(QLatin1String(""));
  const QString tipo = t.CampoDe(QStringLiteral("Tipo")).Valor();
  QString texto = QLatin1String("");
  if (tipo == QLatin1String("C") || tipo == QLatin1String("S") || tipo == QLatin1String("T")) {
    texto = vValor.isNull() ? QString(QLatin1String("")) : vValor;
  } else if (tipo == QLatin1String("N")) {
    const double v = mvVal(vValor);
    // A number not below zero gets a leading blank: 5 is stored as " 5", and -5 as "-5".
    texto = (v < 0 ? QString() : QStringLiteral(" ")) + QString::number(v, 'g', 15);
  } else if (tipo == QLatin1String("B") || tipo == QLatin1String("L")) {
    texto = EsVerdadero(vValor) ? QStringLiteral("1") : QStringLiteral("0");
  } else if (tipo == QLatin1String("F") || tipo == QLatin1String("D")) {
    if (!vValor.isNull()) {
      auto d = LeeCualquierFecha(vValor);
      // A readable date is stored as dd/mmm/yyyy, an unreadable one as given, and a null one as
      // empty text.
      texto = d ? Regional::FormateaFecha(*d, QStringLiteral("dd/mmm/yyyy")) : vValor;
    }
  }
  // A setting of any other type is stored as empty text.
  t.ActualizaCampo(QStringLiteral("Contenido"), texto);
  t.Reconsulta();
  return texto;
}

std::int32_t LibQTRM::ObtenFolio(QString& sDato, ResultadoPtr& Tabla) const {
  // e.g. " 41" gives 42, which is stored back; an empty or non-numeric setting throws a type
  // error.
  const QString actual = LeeDato(sDato, Tabla).trimmed();
  bool ok = false;
  const double v = actual.toDouble(&ok);
  // adding 1 to an empty or non-numeric text is a type error
  if (!ok) throw Falla(NumError::TiposNoCoinciden, QStringLiteral("No coinciden los tipos"));
  const double n = std::nearbyint(v + 1);
  // The folio must fit a 32-bit integer.
  if (n > 2147483647.0 || n < -2147483648.0) throw FallaDesbordamiento();
  const auto folio = static_cast<std::int32_t>(n);
  GrabaDato(sDato, QString::number(folio), Tabla);
  return folio;
}

QString LibQTRM::IniciaDato(QString& sDato, const QString& sValorDefault, QString& sTipo,
                            const QString& sComentario, ResultadoPtr& Tabla, ConexionPtr& BDD,
                            QString stTabla) const {
  // The table defaults to configuracion and is lower-cased; the type is upper-cased in the
  // caller's variable.
  if (stTabla.isEmpty()) stTabla = QStringLiteral("configuracion");
  stTabla = stTabla.toLower();
  sTipo = sTipo.toUpper();
  // An existing setting is left as it is and gives an empty result; otherwise BuscaDato has
  // already upper-cased the name that gets inserted.
  if (BuscaDato(sDato, Rst(Tabla), true)) return QString(QLatin1String(""));
  Conexion& cnn = Cnn(BDD);
  // A null default is stored as empty text, and the comment is cut to 100 characters.
  const QString sql = QStringLiteral("Insert into ") + Identificador(stTabla) +
                      QStringLiteral(" (Dato, Contenido, Tipo, Comentario) values (") +
                      cnn.Literal(sDato) + QStringLiteral(", ") + cnn.Literal(sValorDefault.isNull() ? QString(QLatin1String("")) : sValorDefault) +
                      QStringLiteral(", ") + cnn.Literal(sTipo) + QStringLiteral(", ") +
                      cnn.Literal(sComentario.left(100)) + QStringLiteral(");");
  cnn.Ejecuta(sql);
  return sql;
}

}  // namespace restaura
