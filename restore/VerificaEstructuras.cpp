#include "restore/VerificaEstructuras.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "db/TempDeODBC.h"
#include "lib/Biblioteca.h"
#include "lib/Interfaz.h"
#include "lib/Plantilla.h"
#include "lib/libQTRM.h"
#include "db/EmpresaActual.h"
#include "lib/Nombres.h"
#include "restore/ReemplazaBase.h"
#include "restore/RequisitosServidor.h"
#include "sales/AcumulaVentas.h"
#include "lib/BasesDD.h"
#include "lib/Errores.h"

namespace restaura {

namespace {

const QString kTitulo = QStringLiteral("ERROR");
const QString kTemporal = QStringLiteral("tablitatmp");

void Error(const QString& texto) { UI().Mensaje(texto, kTitulo, Icono::Critico); }

// One name as an identifier (a dot stays part of the name).
QString Id(QString nombre) {
  nombre.replace(QLatin1String("`"), QLatin1String("``"));
  return QLatin1Char('`') + nombre + QLatin1Char('`');
}

// The server only keeps tables whose file names are the table names as they
// stand; any other file of the folder is not a table it could repair.
bool EsNombreDeTabla(const QString& nombre) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_$]{1,64}$"));
  return re.match(nombre).hasMatch();
}

void Suelta(ConexionPtr& cnn) {
  try {
    if (cnn && cnn->Abierta()) libQTRM().CierraBdD(cnn);
  } catch (const Falla&) {
  }
  cnn.reset();
}

void Dibuja(CuadroPorcentaje* barra, int porcentaje) {
  if (barra) libQTRM().BarraPorcentaje(*barra, porcentaje);
}

void InformaFallaCopia(const Falla& f, const QString& destino) {
  QString texto = TextoRegistroNoAgregado(f.Numero(), destino, f.Descripcion());
  if (f.Numero() != NumError::SentenciaRechazada) texto += QStringLiteral("\r") + f.Descripcion();
  Error(texto);
}

struct Comun {
  QString nombre;       // as the source names it
  bool admiteNulos = true;
  int indiceOrigen = 0;
  int tipoOrigen = 0;
  int tipoDestino = 0;
  bool mismoTipo = false;  // same column type on both sides, as the server describes them
};

// Type and null flag of each column, as "Describe" gives them.
std::map<QString, std::pair<QString, bool>> TiposDeColumnas(ConexionPtr& cnn, const QString& tabla) {
  std::map<QString, std::pair<QString, bool>> tipos;
  ResultadoPtr r = cnn->Ejecuta(QStringLiteral("Describe ") + Id(tabla));
  if (!r) return tipos;
  for (r->Primero(); !r->FinDeDatos(); r->Siguiente())
    tipos[r->CampoN(0).Valor().toLower()] = {r->CampoN(1).Valor().toLower(),
                                             r->CampoN(2).Valor().compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0};
  return tipos;
}

// The columns of `origen` that `destino` also has, in the source's order:
// the columns PasaCampos copies.
std::vector<Comun> ColumnasComunes(ConexionPtr& cnn, const QString& origen, const QString& destino) {
  ResultadoPtr o = cnn->Ejecuta(QStringLiteral("Select * from ") + Id(origen) + QStringLiteral(" limit 0"));
  ResultadoPtr d = cnn->Ejecuta(QStringLiteral("Select * from ") + Id(destino) + QStringLiteral(" limit 0"));
  const auto tiposO = TiposDeColumnas(cnn, origen);
  const auto tiposD = TiposDeColumnas(cnn, destino);
  std::vector<Comun> comunes;
  const auto& columnas = o->Columnas();
  for (int i = 0; i < static_cast<int>(columnas.size()); ++i) {
    const int j = d->IndiceDe(columnas[static_cast<size_t>(i)].nombre.toLower());
    if (j < 0) continue;
    Comun c;
    c.nombre = columnas[static_cast<size_t>(i)].nombre;
    c.indiceOrigen = i;
    c.tipoOrigen = columnas[static_cast<size_t>(i)].tipo;
    c.tipoDestino = d->Columnas()[static_cast<size_t>(j)].tipo;
    auto to = tiposO.find(c.nombre.toLower());
    auto td = tiposD.find(c.nombre.toLower());
    c.mismoTipo = to != tiposO.end() && td != tiposD.end() && to->second.first == td->second.first &&
                  c.tipoOrigen == c.tipoDestino;
    c.admiteNulos = to == tiposO.end() || to->second.second;
    comunes.push_back(c);
  }
  return comunes;
}

QString ListaColumnas(const std::vector<Comun>& comunes) {
  QStringList l;
  for (const Comun& c : comunes) l << Id(c.nombre);
  return l.join(QLatin1Char(','));
}

// What the row-by-row copy writes for a NULL: the empty value of the
// source column's type (NoNull), as a literal the server converts the
// same way.
QString ValorVacio(const Conexion& cnn, int tipoOrigen) {
  // Numbers, decimals and big integers: the empty text that NoNull gives a
  // decimal reaches its column as 0 too; a plain 0 spares the server a text
  // conversion of every value.
  if (EsTipoNumerico(tipoOrigen) || tipoOrigen == TipoCampo::Numeric || tipoOrigen == TipoCampo::BigInt ||
      tipoOrigen == TipoCampo::UnsignedBigInt || tipoOrigen == TipoCampo::UnsignedTinyInt)
    return QStringLiteral("0");
  QString v = tipoOrigen == TipoCampo::DBDate ? libQTRM().FechaSQL(libQTRM().FechaVacia()) : QString(QLatin1String(""));
  return cnn.Literal(v);
}

// The server copies the rows itself, in slices so that the bar advances. A
// table that is only read scans in the same order every time, so the slices
// neither overlap nor leave rows out.
std::int64_t CopiaEnServidor(ConexionPtr& cnn, const QString& origen, const QString& destino,
                             const std::vector<Comun>& comunes, CuadroPorcentaje* barra) {
  const std::int64_t total = CuentaRegistros(cnn, origen);
  QStringList valores;
  for (const Comun& c : comunes)
    valores << (c.admiteNulos ? QStringLiteral("coalesce(%1,%2)").arg(Id(c.nombre), ValorVacio(*cnn, c.tipoOrigen))
                              : Id(c.nombre));
  const QString sql = QStringLiteral("Insert into ") + Id(destino.toLower()) + QStringLiteral(" (") +
                      ListaColumnas(comunes) + QStringLiteral(") select ") + valores.join(QLatin1Char(',')) +
                      QStringLiteral(" from ") + Id(origen);
  const std::int64_t rebanada = std::max<std::int64_t>(10000, (total + 19) / 20);
  std::int64_t copiadas = 0;
  Dibuja(barra, 0);
  // Into an empty table one statement builds the plain indexes once at its
  // end; over several slices they are built once at the end too.
  const bool enRebanadas = total > rebanada;
  if (enRebanadas) cnn->Ejecuta(QStringLiteral("Alter table ") + Id(destino.toLower()) + QStringLiteral(" disable keys"));
  for (std::int64_t desde = 0; desde < total; desde += rebanada) {
    cnn->Ejecuta(sql + QStringLiteral(" limit %1 offset %2").arg(rebanada).arg(desde));
    copiadas += cnn->FilasAfectadas();
    Dibuja(barra, PorcentajeRedondeado(std::min(desde + rebanada, total), total));
  }
  if (enRebanadas) cnn->Ejecuta(QStringLiteral("Alter table ") + Id(destino.toLower()) + QStringLiteral(" enable keys"));
  Dibuja(barra, 100);
  return copiadas;
}

std::int64_t CopiaEnPrograma(ConexionPtr& cnn, const QString& origen, const QString& destino,
                             const std::vector<Comun>& comunes, CuadroPorcentaje* barra,
                             int filasPorSentencia) {
  const LibQTRM& L = libQTRM();
  ResultadoPtr filas = Resultado::Abre(cnn, QStringLiteral("Select * from ") + Id(origen));
  const std::int64_t total = filas->Filas();
  const QString cabecera = QStringLiteral("Insert into ") + Id(destino.toLower()) + QStringLiteral(" (") +
                           ListaColumnas(comunes) + QStringLiteral(") values ");
  if (filasPorSentencia < 1) filasPorSentencia = 1;
  QString sql;
  int enSentencia = 0;
  std::int64_t k = 0, copiadas = 0;
  int mostrado = -1;
  auto envia = [&] {
    if (enSentencia == 0) return;
    sql += QLatin1Char(';');
    cnn->Ejecuta(sql);
    copiadas += cnn->FilasAfectadas();
    sql.clear();
    enSentencia = 0;
  };
  Dibuja(barra, 0);
  for (filas->Primero(); !filas->FinDeDatos(); filas->Siguiente()) {
    ++k;
    sql += enSentencia == 0 ? cabecera + QLatin1Char('(') : QStringLiteral(",(");
    for (size_t i = 0; i < comunes.size(); ++i) {
      QString v = L.NoNull(filas->CampoN(comunes[i].indiceOrigen));
      if (i > 0) sql += QLatin1Char(',');
      sql += ValorSQL(*cnn, comunes[i].tipoDestino, v);
    }
    sql += QLatin1Char(')');
    if (++enSentencia >= filasPorSentencia) {
      envia();
      UI().ProcesaEventos();
    }
    const int p = PorcentajeRedondeado(k, total);
    if (p != mostrado) {
      mostrado = p;
      Dibuja(barra, p);
    }
  }
  envia();
  Dibuja(barra, 100);
  return copiadas;
}

std::int64_t Copia(ConexionPtr& cnn, const QString& origen, const QString& destino, CuadroPorcentaje* barra,
                   int filasPorSentencia, bool permiteServidor) {
  try {
    const std::vector<Comun> comunes = ColumnasComunes(cnn, origen, destino);
    bool enServidor = permiteServidor && !comunes.empty();
    for (const Comun& c : comunes) enServidor = enServidor && c.mismoTipo;
    if (enServidor) return CopiaEnServidor(cnn, origen, destino, comunes, barra);
    return CopiaEnPrograma(cnn, origen, destino, comunes, barra, filasPorSentencia);
  } catch (const Falla& f) {
    InformaFallaCopia(f, destino);
    return -1;
  }
}

// Reference rows of one table, as CreaTabla takes them.
bool LeeDefiniciones(ConexionPtr& general, const QString& tabla, Definiciones& defs) {
  ResultadoPtr r;
  // The name goes in as a literal: a quote in it cannot change the query.
  QString texto = QStringLiteral("estructuras where NombreTabla=") + general->Literal(tabla) +
                  QStringLiteral(" order by NombreTabla,Numero");
  QString campos;
  AbreTabla(r, general, texto, campos);
  if (!r || !r->Abierto()) return false;  // reported by AbreTabla
  const std::int32_t n = CuentaFilas(r);
  defs.assign(static_cast<size_t>(n) + 1, {});
  std::int32_t i = 0;
  for (; i < n && !r->FinDeDatos(); r->Siguiente()) {
    UI().ProcesaEventos();
    ++i;
    auto& fila = defs[static_cast<size_t>(i)];
    fila[1] = r->CampoDe(QStringLiteral("Campo")).Valor();
    if (!fila[1].toLower().contains(QLatin1String("key"))) {
      fila[2] = r->CampoDe(QStringLiteral("Tipo")).Valor();
      fila[3] = r->CampoDe(QStringLiteral("Defaulti")).Valor();
    }
  }
  libQTRM().CierraTabla(r);
  return true;
}

// Which of the two names "Show tables" lists (lower-cased, as the reference
// names are).
void BuscaTablas(ConexionPtr& cnn, const QString& tabla, bool& existe, bool& hayTemporal) {
  existe = hayTemporal = false;
  ResultadoPtr r = cnn->Ejecuta(QStringLiteral("Show tables"));
  if (!r) return;
  for (r->Primero(); !r->FinDeDatos(); r->Siguiente()) {
    const QString n = r->CampoN(0).Valor().toLower();
    if (n == tabla) existe = true;
    if (n == kTemporal) hayTemporal = true;
  }
  libQTRM().CierraTabla(r);
}

// Whether the server's words ask for the table to be upgraded first: files
// written by an older server ("Upgrade required. Please do REPAIR TABLE",
// "Table rebuild required. Please do ALTER TABLE ... FORCE"), which a repair
// from the definition alone cannot read ("Failed generating table from .frm
// file").
bool PideActualizar(const Reparacion& rep) {
  for (const auto& fila : rep.filas)
    for (const QString& v : fila)
      if (v.contains(QLatin1String("Upgrade required"), Qt::CaseInsensitive) ||
          v.contains(QLatin1String("rebuild required"), Qt::CaseInsensitive) ||
          v.contains(QLatin1String("Failed generating table from .frm"), Qt::CaseInsensitive))
        return true;
  return false;
}

// Every message of the server's rows that says something went wrong, or the
// last one.
QString PalabrasDelServidor(const Reparacion& rep) {
  QStringList malas;
  for (const auto& fila : rep.filas) {
    if (fila.size() < 4) continue;
    const QString& tipo = fila[2];
    if (tipo.compare(QLatin1String("status"), Qt::CaseInsensitive) == 0 &&
        fila[3].compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0)
      continue;
    if (!malas.contains(fila[3])) malas << fila[3];
  }
  return malas.isEmpty() ? rep.mensaje : malas.join(QStringLiteral(" / "));
}

// "Check table": OK, or the server's words.
Reparacion RevisaTabla(ConexionPtr& base, const QString& stBase, const QString& tabla) {
  Reparacion rep;
  ResultadoPtr r = base->Ejecuta(QStringLiteral("Check table ") + Id(stBase) + QLatin1Char('.') + Id(tabla));
  if (r) rep = LeeReparacion(*r);
  if (!rep.correcta) rep.mensaje = PalabrasDelServidor(rep);
  return rep;
}

// What the index file of a table says of its data file, read from the
// state at the head of the file (the layout MyISAM has always written: the
// record count at byte 28, the data file's length at byte 68, both 8 bytes,
// most significant first).
struct EstadoDelIndice {
  bool propio = false;        // its data file is the one it describes
  std::int64_t registros = -1;
};

EstadoDelIndice LeeIndice(const QString& carpeta, const QString& tabla) {
  EstadoDelIndice e;
  QFile indice(carpeta + tabla + QStringLiteral(".MYI"));
  const QFileInfo datos(carpeta + tabla + QStringLiteral(".MYD"));
  if (!datos.isFile() || !indice.open(QIODevice::ReadOnly)) return e;
  const QByteArray cabeza = indice.read(76);
  if (cabeza.size() < 76 || !cabeza.startsWith(QByteArray::fromHex("fefe0701"))) return e;
  auto entero = [&](int desde) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<std::uint8_t>(cabeza[desde + i]);
    return v;
  };
  const std::uint64_t registros = entero(28);
  const std::uint64_t largoDatos = entero(68);
  // The sales step brings the current data file without its index file: the
  // backup's index then describes another data file, and its count is not
  // this table's.
  e.propio = largoDatos == static_cast<std::uint64_t>(datos.size()) &&
             registros <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (e.propio) e.registros = static_cast<std::int64_t>(registros);
  return e;
}

// Repairs a table from its files without losing a row of it, upgrading a
// table written by an older server on the way. When the table's own index
// file is there, the plain repair comes first: it keeps that file, so it
// keeps every row the file counts and says when it finds fewer, and it
// upgrades older tables as the server asks. The repair from the definition
// ("use_frm") comes first only when there is no such index file (missing,
// damaged, or describing another data file, as after the sales step): it
// builds the index anew by reading the data file by the definition alone,
// and can drop rows of an older format without a word (a data file of two
// rows comes out with one). Either way the table must then hold at least
// the rows its index file counted and pass "Check table"; otherwise it
// fails with the server's words.
Reparacion ReparaSinPerder(ConexionPtr& base, const QString& stBase, const QString& carpeta,
                           const QString& tabla) {
  const QString nombre = Id(stBase) + QLatin1Char('.') + Id(tabla);
  QStringList dichas;  // what the server said of each try, for the message
  try {
    // The index file on the disk must say what the server knows of it.
    base->Ejecuta(QStringLiteral("Flush tables ") + nombre);
    const EstadoDelIndice indice = LeeIndice(carpeta, tabla);
    const std::int64_t antes = indice.registros;

    // After a repair the server took as good: every row there, and checked.
    auto confirma = [&](const Reparacion& hecha) {
      Reparacion rep = hecha;
      const std::int64_t despues = CuentaRegistros(base, tabla);
      if (antes >= 0 && despues < antes) {
        rep.correcta = false;
        rep.perdioFilas = true;
        rep.mensaje = Rellena(QStringLiteral("la reparación deja NNN de sus TTT registros"),
                              {{QStringLiteral("NNN"), QString::number(despues)},
                               {QStringLiteral("TTT"), QString::number(antes)}});
        return rep;
      }
      const Reparacion revision = RevisaTabla(base, stBase, tabla);
      if (!revision.correcta) {
        rep.correcta = false;
        rep.filas = revision.filas;
        rep.mensaje = QStringLiteral("después de repararla, Check table dice: ") + revision.mensaje;
      }
      return rep;
    };
    auto perdida = [&](const Reparacion& hecha) {
      Reparacion rep = hecha;
      rep.correcta = false;
      rep.mensaje = Rellena(QStringLiteral("la reparación deja NNN de sus TTT registros (SSS)"),
                            {{QStringLiteral("NNN"), QString::number(hecha.filasDespues)},
                             {QStringLiteral("TTT"), QString::number(std::max(antes, hecha.filasAntes))},
                             {QStringLiteral("SSS"), PalabrasDelServidor(hecha)}});
      return rep;
    };
    // One repair: its outcome when that ends the matter (done, or rows gone
    // that nothing can bring back: the data file was written without them).
    bool pideActualizar = false;
    auto intenta = [&](bool desdeDefinicion) -> std::optional<Reparacion> {
      const Reparacion hecha = ReparaTabla(base, stBase, tabla, desdeDefinicion);
      pideActualizar = pideActualizar || PideActualizar(hecha);
      if (hecha.perdioFilas) return perdida(hecha);
      if (!hecha.correcta) {
        dichas << PalabrasDelServidor(hecha);
        return std::nullopt;
      }
      Reparacion r = confirma(hecha);
      if (r.correcta || r.perdioFilas) return r;
      dichas << r.mensaje;
      return std::nullopt;
    };

    if (indice.propio) {
      if (auto r = intenta(false)) return *r;
      if (auto r = intenta(true)) return *r;
    } else {
      if (auto r = intenta(true)) return *r;
      if (pideActualizar)
        if (auto r = intenta(false)) return *r;
    }
    if (pideActualizar) {
      base->Ejecuta(QStringLiteral("Alter table ") + nombre + QStringLiteral(" force"));
      Reparacion hecha;
      hecha.correcta = true;
      const Reparacion r = confirma(hecha);
      if (r.correcta || r.perdioFilas) return r;
      dichas << r.mensaje;
    }
  } catch (const Falla& f) {
    dichas << f.Descripcion();
  }
  Reparacion fallida;
  dichas.removeDuplicates();
  dichas.removeAll(QString());
  fallida.mensaje = dichas.join(QStringLiteral(" / "));
  return fallida;
}

// Steps of one reference table. False after a failure that was reported.
bool VerificaTabla(VistaRestaura& vista, ConexionPtr& general, ConexionPtr& base, const QString& stBase,
                   const QString& tabla) {
  const LibQTRM& L = libQTRM();
  if (!EsNombreDeTabla(tabla)) {
    Error(QStringLiteral("La tabla 'XXX' de las estructuras de referencia no tiene un nombre válido; "
                         "la empresa no se restauró.")
              .replace(QStringLiteral("XXX"), NombreVisible(tabla)));
    return false;
  }
  Definiciones defs;
  if (!LeeDefiniciones(general, tabla, defs)) return false;

  base->Ejecuta(QStringLiteral("Drop table if exists ") + Id(kTemporal));
  L.CreaTabla(base, kTemporal, defs);
  vista.PonTexto(Control::Label7, Reemplaza(QStringLiteral("Verificando tabla 'XXX'"), tabla));

  bool existe = false, hayTemporal = false;
  BuscaTablas(base, tabla, existe, hayTemporal);
  if (!hayTemporal) return false;  // CreaTabla said why
  if (!existe) L.CreaTabla(base, tabla, defs);

  Dibuja(&vista.Barra(Control::Porcen2), 0);

  const Reparacion rep = ReparaSinPerder(base, stBase, vista.CarpetaTemporal(), tabla);
  if (!rep.correcta) {
    Error(QStringLiteral("No se pudo reparar la tabla 'XXX': ").replace(QStringLiteral("XXX"), tabla) +
          rep.mensaje + QStringLiteral("\rLa empresa no se restauró."));
    base->Ejecuta(QStringLiteral("Drop table if exists ") + Id(kTemporal));
    return false;
  }

  const bool columnas = ComparaEstructura(base, kTemporal, tabla);
  const bool indices = ComparaIndices(base, kTemporal, tabla);

  if (columnas && indices) {
    base->Ejecuta(QStringLiteral("Drop table ") + Id(kTemporal));
  } else {
    const std::int64_t total = CuentaRegistros(base, tabla);
    std::int64_t copiadas = 0;
    if (!columnas) {
      vista.PonTexto(Control::Label7, vista.Texto(Control::Label7) + QStringLiteral(". Estructura diferente"));
      copiadas = CopiaRegistros(base, tabla, kTemporal, &vista.Barra(Control::Porcen2));
    } else {
      vista.PonTexto(Control::Label7, vista.Texto(Control::Label7) + QStringLiteral(". Indices diferentes"));
      // Same columns, perhaps in another order: by name, never by position.
      try {
        const QString lista = ListaColumnas(ColumnasComunes(base, tabla, kTemporal));
        base->Ejecuta(QStringLiteral("Insert into ") + Id(kTemporal) + QStringLiteral(" (") + lista +
                      QStringLiteral(") select ") + lista + QStringLiteral(" from ") + Id(tabla));
        copiadas = base->FilasAfectadas();
      } catch (const Falla& f) {
        // e.g. a new unique index that the old rows do not satisfy
        InformaFallaCopia(f, kTemporal);
        copiadas = -1;
      }
    }
    const std::int64_t enTemporal = CuentaRegistros(base, kTemporal);
    if (copiadas < 0 || enTemporal != total) {
      // The old table stays as it was; without every row the company must
      // not be put in place.
      Error(Rellena(QStringLiteral("No se copiaron todos los registros de la tabla 'XXX' al cambiar su estructura "
                                   "(se copiaron NNN de TTT). La tabla se conserva como estaba y la empresa no se "
                                   "restauró."),
                    {{QStringLiteral("XXX"), tabla},
                     {QStringLiteral("NNN"), QString::number(std::max<std::int64_t>(enTemporal, 0))},
                     {QStringLiteral("TTT"), QString::number(total)}}));
      base->Ejecuta(QStringLiteral("Drop table if exists ") + Id(kTemporal));
      return false;
    }
    base->Ejecuta(QStringLiteral("Drop table ") + Id(tabla));
    base->Ejecuta(QStringLiteral("Alter table ") + Id(kTemporal) + QStringLiteral(" rename ") + Id(tabla));
  }
  Dibuja(&vista.Barra(Control::Porcen2), 100);
  return true;
}

// Repairs every table file of the folder; the names that could not be
// repaired.
QStringList ReparaCarpeta(ConexionPtr& base, const QString& stBase, const QString& carpeta) {
  QStringList fallidas;
  for (const QString& archivo : Biblioteca::Lista(carpeta + QStringLiteral("*.myd"), Biblioteca::Normal)) {
    UI().ProcesaEventos();
    const QString tabla = archivo.left(archivo.size() - 4);
    // A scratch table left by an interrupted run is dropped, not verified.
    if (tabla.compare(kTemporal, Qt::CaseInsensitive) == 0) continue;
    if (!EsNombreDeTabla(tabla)) {
      fallidas << QStringLiteral("'%1': no es el archivo de una tabla").arg(NombreVisible(archivo));
      continue;
    }
    const Reparacion rep = ReparaSinPerder(base, stBase, carpeta, tabla);
    if (!rep.correcta) fallidas << QStringLiteral("'%1': %2").arg(tabla, rep.mensaje);
  }
  return fallidas;
}

// Every table of the temporary database, as the server lists it, must be a
// MyISAM table whose three files are plain files of the temporary folder:
// the company is put in place by moving those files, and a table of another
// engine (InnoDB keeps its rows elsewhere) or with files elsewhere would be
// left behind or unusable there. One line for each table that is not.
QStringList TablasQueNoSePuedenMover(ConexionPtr& base, const QString& stBase, const QString& carpeta) {
  QStringList problemas;
  ResultadoPtr r = base->Ejecuta(
      QStringLiteral("Select TABLE_NAME, TABLE_TYPE, ENGINE, TABLE_COMMENT from information_schema.TABLES "
                     "where TABLE_SCHEMA = ") +
      base->Literal(stBase) + QStringLiteral(" order by TABLE_NAME"));
  if (!r) return problemas;
  for (r->Primero(); !r->FinDeDatos(); r->Siguiente()) {
    const QString tabla = r->CampoN(0).Valor();
    const QString tipo = r->CampoN(1).Valor();
    const QString motor = r->CampoN(2).Valor();
    const QString nombre = QLatin1Char('\'') + NombreVisible(tabla) + QStringLiteral("': ");
    if (tipo.compare(QLatin1String("BASE TABLE"), Qt::CaseInsensitive) != 0) {
      problemas << nombre + QStringLiteral("no es una tabla (") + tipo + QLatin1Char(')');
      continue;
    }
    if (motor.isNull()) {
      problemas << nombre + QStringLiteral("el servidor no la puede abrir (") + r->CampoN(3).Valor() +
                       QLatin1Char(')');
      continue;
    }
    if (motor.compare(QLatin1String("MyISAM"), Qt::CaseInsensitive) != 0) {
      problemas << nombre + QStringLiteral("es una tabla ") + motor + QStringLiteral(", no MyISAM");
      continue;
    }
    QStringList fuera;
    for (const char* extension : {".frm", ".MYD", ".MYI"}) {
      const QString archivo = tabla + QLatin1String(extension);
      const QFileInfo info(carpeta + archivo);
      if (!EsNombreDeTabla(tabla) || info.isSymLink() || !info.isFile()) fuera << NombreVisible(archivo);
    }
    if (!fuera.isEmpty())
      problemas << nombre + QStringLiteral("sus archivos no están en la carpeta de la base de datos temporal (") +
                       fuera.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  libQTRM().CierraTabla(r);
  return problemas;
}

}  // namespace

std::int64_t CopiaRegistros(ConexionPtr& cnn, const QString& origen, const QString& destino,
                            CuadroPorcentaje* barra, int filasPorSentencia) {
  return Copia(cnn, origen, destino, barra, filasPorSentencia, true);
}

std::int64_t CopiaRegistrosPorPrograma(ConexionPtr& cnn, const QString& origen, const QString& destino,
                                       CuadroPorcentaje* barra, int filasPorSentencia) {
  return Copia(cnn, origen, destino, barra, filasPorSentencia, false);
}

bool VerificaEstructuras(VistaRestaura& vista, QString& stBase, std::int16_t ordinal) {
  (void)ordinal;
  ConexionPtr general, base;
  // Connections are closed on every way out, a thrown error included.
  struct Cierre {
    ConexionPtr& a;
    ConexionPtr& b;
    ~Cierre() {
      Suelta(a);
      Suelta(b);
    }
  } cierre{base, general};

  QString nombreGeneral;
  ConectaBdD(general, Bases().Conexion(), nombreGeneral);
  if (!general || !general->Abierta()) return false;  // reported by ConectaBdD
  // A server that could not be reached when the restore began is looked at
  // now; one that was may have been restarted with other settings since.
  if (!ServidorListoParaRestaurar(vista.RutaDestino(),
                                  QStringLiteral("La empresa no se restauró; la base de datos actual no se modificó.")))
    return false;
  ConfirmaEmpresaActual(general);

  ResultadoPtr referencia;
  QString textoReferencia = QStringLiteral("estructuras where NombreTabla<>'zzz' order by NombreTabla,Numero");
  QString campos;
  AbreTabla(referencia, general, textoReferencia, campos);
  if (!referencia || !referencia->Abierto()) return false;  // reported by AbreTabla

  ConectaBdD(base, Bases().Conexion(), stBase);
  if (!base || !base->Abierta()) return false;
  // The temporary folder's files were just written behind the server's back:
  // what it may still hold of an earlier temporary database of that name
  // must not stand for them.
  base->Ejecuta(QStringLiteral("Flush tables"));

  const QStringList fallidas = ReparaCarpeta(base, stBase, vista.CarpetaTemporal());
  if (!fallidas.isEmpty()) {
    Error(QStringLiteral("No se pudieron reparar tablas de la base de datos 'XXX':\r")
              .replace(QStringLiteral("XXX"), stBase) +
          fallidas.join(QLatin1Char('\r')) +
          QStringLiteral("\rLa empresa no se restauró; la base de datos actual no se modificó."));
    return false;
  }
  // A scratch table an interrupted run left: dropped, and whatever files of
  // it the server did not know removed, so that it can be created afresh.
  base->Ejecuta(QStringLiteral("Drop table if exists ") + Id(kTemporal));
  for (const QString& archivo : Biblioteca::Lista(vista.CarpetaTemporal() + kTemporal + QStringLiteral(".*"),
                                                  Biblioteca::Normal))
    Biblioteca::Borra(vista.CarpetaTemporal() + archivo);

  QString actual;
  for (referencia->Primero(); !referencia->FinDeDatos(); referencia->Siguiente()) {
    UI().ProcesaEventos();
    const QString tabla = referencia->CampoDe(QStringLiteral("NombreTabla")).Valor().toLower();
    if (tabla == actual) continue;
    actual = tabla;
    if (!VerificaTabla(vista, general, base, stBase, tabla)) return false;
  }
  libQTRM().CierraTabla(referencia);
  const QStringList ajenas = TablasQueNoSePuedenMover(base, stBase, vista.CarpetaTemporal());
  if (!ajenas.isEmpty()) {
    Error(QStringLiteral("Hay tablas de la base de datos 'XXX' que no se pueden poner en lugar de las de la "
                         "empresa:\r")
              .replace(QStringLiteral("XXX"), stBase) +
          ajenas.join(QLatin1Char('\r')) +
          QStringLiteral("\rLa empresa no se restauró; la base de datos actual no se modificó."));
    return false;
  }
  libQTRM().CierraBdD(base);

  bool resultado = true;
  if (vista.ModoRestauracion() == Modo::ExceptuandoVentas) {
    resultado = ReemplazaBase(vista, general, EmpresaActual(), stBase);
  } else {
    resultado = AcumulaVentas(vista, stBase);
  }
  libQTRM().CierraBdD(general);
  return resultado;
}

Reparacion ReparaTablaSinPerder(ConexionPtr& base, const QString& stBase, const QString& carpeta,
                                 const QString& tabla) {
  return ReparaSinPerder(base, stBase, carpeta, tabla);
}

bool LeeDefinicionesDeReferencia(ConexionPtr& general, const QString& tabla, Definiciones& defs) {
  return LeeDefiniciones(general, tabla, defs);
}

}  // namespace restaura
