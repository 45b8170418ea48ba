#include "sales/AcumulaVentas.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "db/TempDeODBC.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "lib/VistaRestaura.h"
#include "startup/BasesDD.h"

namespace restaura {

namespace {

// One of the two passes: a header table numbered by a counter and its lines.
struct Pasada {
  QString cabecera;        // "tickets"
  QString detalle;         // "ticketsdetalle"
  QString numero;          // the number column of both tables
  QString numero2;         // the header column that keeps the backup's number
  QString contador;        // the counter of `sistema`
  QStringList columnas;    // header columns copied as they stand
  QStringList columnasDetalle;  // line columns copied as they stand (after the number)
};

const Pasada& PasadaVentas() {
  static const Pasada p{
      QStringLiteral("tickets"), QStringLiteral("ticketsdetalle"), QStringLiteral("Venta"),
      QStringLiteral("Venta2"), QStringLiteral("Venta"),
      QStringList{"Fecha", "Hora", "Usuario", "Facturada", "Descuento", "Autorizo", "Efectivo", "TC",
                  "Tarjeta", "Banco", "Nombre", "Vendedor", "Total", "IVA", "Adicional", "Cliente"},
      QStringList{"Partida", "Fecha", "Hora", "Producto", "Descrip", "Cantidad", "Precio", "Usuario",
                  "Descuento", "CostoProm", "Precio1", "IVA", "Adicional", "ImpI", "ImpA", "Estatus",
                  "Suprimida", "Devueltos", "ClaveAlterna"}};
  return p;
}

const Pasada& PasadaDevoluciones() {
  static const Pasada p{
      QStringLiteral("devolucionpdv"), QStringLiteral("devolucionpdvdet"), QStringLiteral("Devolucion"),
      QStringLiteral("Devolucion2"), QStringLiteral("DevolucionPdV"),
      QStringList{"Fecha", "Hora", "Usuario", "Descuento", "Autorizo", "Vendedor", "Total", "IVA",
                  "Adicional", "Ticket"},
      QStringList{"Partida", "Fecha", "Hora", "Producto", "Descrip", "Cantidad", "Precio", "Usuario",
                  "Descuento", "CostoProm", "Precio1", "IVA", "Adicional", "ImpI", "ImpA", "Ticket",
                  "PartidaTicket"}};
  return p;
}

constexpr std::int64_t kFolioMaximo = 2147483647;
const QString kTablaMapa = QStringLiteral("mapafolios");

QString Id(const QString& n) { return Identificador(n); }

QString Lista(const QStringList& columnas, const QString& prefijo = {}) {
  QStringList r;
  for (const QString& c : columnas) r << prefijo + Id(c);
  return r.join(QLatin1Char(','));
}

std::optional<std::int64_t> Entero(const QString& v) {
  if (v.isNull()) return std::nullopt;
  bool ok = false;
  const qlonglong n = v.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

std::int64_t EnteroDe(const QString& v) { return Entero(v).value_or(0); }

// A failure after which no further statement can work: the server is gone
// or the connection closed. Anything else refuses one row only.
bool EsFatal(const Falla& f) {
  const auto* bd = dynamic_cast<const FallaBD*>(&f);
  if (!bd) return true;
  return bd->Inalcanzable() || f.Numero() == NumError::ConexionCerrada ||
         f.Numero() == NumError::ObjetoCerrado;
}

// A refused row, in the words InsertaRegistro uses.
void InformaRechazo(const Falla& f, const QString& tabla, const QString& sql) {
  QString texto;
  if (f.Numero() == NumError::SentenciaRechazada) {
    texto = QStringLiteral("Uno de los valores enviados para grabarse en la tabla '") + tabla +
            QStringLiteral("' es incorrecto: ") + sql;
  } else {
    texto = QStringLiteral("Sucedió un error al tratar de agregar el registro en '") + tabla +
            QStringLiteral("'. Favor de revisar los valores enviados");
  }
  UI().Mensaje(texto, QStringLiteral("ERROR"), Icono::Critico);
}

// A date as the duplicate test compares it: the server's own text, NULL apart.
QString ClaveFecha(const QString& fecha) {
  return fecha.isNull() ? QStringLiteral("\x01") : fecha;
}

using Marcas = QHash<QPair<qint64, QString>, qint64>;

// The numbers a counter of `sistema` gives, one after another, exactly as
// repeated calls of SiguienteFolio would give them while each number taken
// is used: the counter's value plus one, skipping numbers the column holds.
// The column's numbers above the counter are read once.
class Folios {
 public:
  Folios(ConexionPtr& cnn, const Pasada& p) {
    ResultadoPtr r = cnn->Ejecuta(QStringLiteral("Select `Contenido` from `sistema` where `Dato`=") +
                                  cnn->Literal(p.contador));
    if (r && r->Filas() > 0) {
      r->Primero();
      const double v = std::nearbyint(libQTRM().mvVal(r->CampoN(0).Valor()));
      if (v > 2147483646.0 || v < -2147483648.0) throw Falla(6, QStringLiteral("Desbordamiento"));
      ultimo_ = static_cast<std::int64_t>(v);
    }
    r = cnn->Ejecuta(QStringLiteral("Select distinct ") + Id(p.numero) + QStringLiteral(" from ") +
                     Id(p.cabecera) + QStringLiteral(" where ") + Id(p.numero) + QStringLiteral(" > ") +
                     QString::number(ultimo_) + QStringLiteral(" order by ") + Id(p.numero));
    if (r) {
      for (const auto& f : r->Filas() > 0 ? r->LeeFilas() : std::vector<std::vector<QString>>{})
        if (auto n = Entero(f[0])) usados_.push_back(*n);
    }
    std::sort(usados_.begin(), usados_.end());
  }

  std::int64_t Siguiente() {
    std::int64_t n = ultimo_ + 1;
    for (;;) {
      while (i_ < usados_.size() && usados_[i_] < n) ++i_;
      if (i_ < usados_.size() && usados_[i_] == n) {
        if (n >= kFolioMaximo) throw Falla(6, QStringLiteral("Desbordamiento"));
        ++n;
        continue;
      }
      break;
    }
    if (n > kFolioMaximo) throw Falla(6, QStringLiteral("Desbordamiento"));
    ultimo_ = n;
    return n;
  }

 private:
  std::int64_t ultimo_ = 0;
  std::vector<std::int64_t> usados_;
  size_t i_ = 0;
};

class Acumulacion {
 public:
  Acumulacion(ConexionPtr& a, ConexionPtr& b, const QString& base, const OpcionesAcumulacion& opciones)
      : a_(a), b_(b), base_(base), opciones_(opciones) {}

  void Pasa(const Pasada& p, ResumenPasada& r) {
    VerificaColumnas(p);
    if (opciones_.porRegistro || !PasaRapido(p, r)) PasaPorRegistro(p, r);
  }

 private:
  QString Respaldo(const QString& tabla) const { return Id(base_) + QLatin1Char('.') + Id(tabla); }

  // Every column the merge reads must be in the backup's tables, and every
  // column it writes in the current ones; otherwise nothing is written.
  void VerificaColumnas(const Pasada& p) {
    const QString cab = Id(p.numero) + QLatin1Char(',') + Lista(p.columnas) + QLatin1Char(',');
    const QString det = Id(p.numero) + QLatin1Char(',') + Lista(p.columnasDetalle);
    b_->Ejecuta(QStringLiteral("Select ") + cab + Id(p.numero) + QStringLiteral(" from ") + Id(p.cabecera) +
                QStringLiteral(" limit 0"));
    b_->Ejecuta(QStringLiteral("Select ") + det + QStringLiteral(" from ") + Id(p.detalle) +
                QStringLiteral(" limit 0"));
    a_->Ejecuta(QStringLiteral("Select ") + cab + Id(p.numero2) + QStringLiteral(" from ") + Id(p.cabecera) +
                QStringLiteral(" limit 0"));
    a_->Ejecuta(QStringLiteral("Select ") + det + QStringLiteral(" from ") + Id(p.detalle) +
                QStringLiteral(" limit 0"));
  }

  // ---- the fast way: a few statements per group of headers ----

  struct Cabecera {
    std::int64_t numero;
    QString fecha;
  };

  // False (nothing written) when the backup's numbers are not unique whole
  // numbers: only the row-by-row way can follow such a table.
  bool PasaRapido(const Pasada& p, ResumenPasada& r) {
    std::vector<Cabecera> cabeceras;
    {
      ResultadoPtr rs = b_->Ejecuta(QStringLiteral("Select ") + Id(p.numero) +
                                    QStringLiteral(", cast(`Fecha` as char) from ") + Id(p.cabecera) +
                                    QStringLiteral(" order by ") + Id(p.numero));
      auto filas = rs->Filas() > 0 ? rs->LeeFilas() : std::vector<std::vector<QString>>{};
      cabeceras.reserve(filas.size());
      for (auto& f : filas) {
        UI().ProcesaEventos();
        auto n = Entero(f[0]);
        if (!n || (!cabeceras.empty() && cabeceras.back().numero == *n)) return false;
        cabeceras.push_back({*n, std::move(f[1])});
      }
    }
    if (cabeceras.empty()) return true;

    std::map<std::int64_t, std::int64_t> lineasRespaldo;
    {
      ResultadoPtr rs = b_->Ejecuta(QStringLiteral("Select ") + Id(p.numero) + QStringLiteral(", count(*) from ") +
                                    Id(p.detalle) + QStringLiteral(" group by ") + Id(p.numero));
      for (const auto& f : rs->Filas() > 0 ? rs->LeeFilas() : std::vector<std::vector<QString>>{}) {
        UI().ProcesaEventos();
        if (auto n = Entero(f[0])) lineasRespaldo[*n] = EnteroDe(f[1]);
      }
    }
    auto LineasDe = [&](std::int64_t n) {
      auto i = lineasRespaldo.find(n);
      return i == lineasRespaldo.end() ? std::int64_t{0} : i->second;
    };

    // The marks of earlier merges: backup number and date of every current
    // header whose kept number falls among the backup's numbers; the first
    // (lowest) current header of each mark is the one compared.
    Marcas marcas;
    {
      ResultadoPtr rs = a_->Ejecuta(
          QStringLiteral("Select ") + Id(p.numero2) + QStringLiteral(", cast(`Fecha` as char), ") + Id(p.numero) +
          QStringLiteral(" from ") + Id(p.cabecera) + QStringLiteral(" where ") + Id(p.numero2) +
          QStringLiteral(" between ") + QString::number(cabeceras.front().numero) + QStringLiteral(" and ") +
          QString::number(cabeceras.back().numero) + QStringLiteral(" order by ") + Id(p.numero));
      for (const auto& f : rs->Filas() > 0 ? rs->LeeFilas() : std::vector<std::vector<QString>>{}) {
        auto n2 = Entero(f[0]);
        auto n = Entero(f[2]);
        if (!n2 || !n) continue;
        const auto clave = qMakePair(qint64(*n2), ClaveFecha(f[1]));
        if (!marcas.contains(clave)) marcas.insert(clave, *n);
      }
    }

    std::vector<const Cabecera*> nuevas;
    std::vector<std::pair<std::int64_t, std::int64_t>> halladas;  // backup number, current number
    for (const Cabecera& c : cabeceras) {
      auto i = marcas.constFind(qMakePair(qint64(c.numero), ClaveFecha(c.fecha)));
      if (i == marcas.constEnd()) nuevas.push_back(&c);
      else halladas.emplace_back(c.numero, i.value());
    }

    // Already merged: complete only when lines are missing. Their current
    // lines are counted by ranges of their current numbers (a long "in"
    // list makes the server read the whole table).
    std::map<std::int64_t, std::int64_t> vivas;
    {
      std::vector<std::int64_t> numeros;
      for (const auto& h : halladas) numeros.push_back(h.second);
      std::sort(numeros.begin(), numeros.end());
      numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
      for (size_t i = 0; i < numeros.size(); i += 1000) {
        const size_t fin = std::min(numeros.size(), i + 1000);
        for (const auto& [n, k] : LineasPorNumero(p, numeros[i], numeros[fin - 1])) vivas[n] = k;
      }
    }
    for (const auto& [viejo, vivo] : halladas) {
      UI().ProcesaEventos();
      auto v = vivas.find(vivo);
      const std::int64_t tiene = v == vivas.end() ? 0 : v->second;
      if (tiene < LineasDe(viejo)) {
        ++r.completados;
        r.lineasCompletadas += CompletaLineas(p, viejo, QString::number(vivo), r, false);
      } else {
        ++r.omitidos;
      }
    }
    if (nuevas.empty()) return true;

    Folios folios(a_, p);
    a_->Ejecuta(QStringLiteral("Drop temporary table if exists ") + Id(kTablaMapa));
    a_->Ejecuta(QStringLiteral("Create temporary table ") + Id(kTablaMapa) +
                QStringLiteral(" (Vieja bigint not null, Nueva bigint not null, primary key (Vieja),"
                               " key (Nueva)) engine=MyISAM"));

    const QString insertaCabeceras =
        QStringLiteral("Insert into ") + Id(p.cabecera) + QStringLiteral(" (") + Id(p.numero) + QLatin1Char(',') +
        Lista(p.columnas) + QLatin1Char(',') + Id(p.numero2) + QStringLiteral(") Select m.Nueva,") +
        Lista(p.columnas, QStringLiteral("t.")) + QStringLiteral(",t.") + Id(p.numero) + QStringLiteral(" from ") +
        Respaldo(p.cabecera) + QStringLiteral(" t join ") + Id(kTablaMapa) + QStringLiteral(" m on m.Vieja=t.") +
        Id(p.numero) + QStringLiteral(" where m.Nueva between %1 and %2 and t.") + Id(p.numero) +
        QStringLiteral(" between %3 and %4 order by m.Nueva");
    const QString insertaLineas =
        QStringLiteral("Insert into ") + Id(p.detalle) + QStringLiteral(" (") + Id(p.numero) + QLatin1Char(',') +
        Lista(p.columnasDetalle) + QStringLiteral(") Select m.Nueva,") + Lista(p.columnasDetalle, QStringLiteral("d.")) +
        QStringLiteral(" from ") + Respaldo(p.detalle) + QStringLiteral(" d join ") + Id(kTablaMapa) +
        QStringLiteral(" m on m.Vieja=d.") + Id(p.numero) + QStringLiteral(" where m.Nueva between %1 and %2 and d.") +
        Id(p.numero) + QStringLiteral(" between %3 and %4 order by m.Nueva,d.`Partida`");

    const size_t bloque = static_cast<size_t>(std::max(1, opciones_.ventasPorBloque));
    for (size_t i = 0; i < nuevas.size(); i += bloque) {
      const size_t fin = std::min(nuevas.size(), i + bloque);
      std::vector<std::pair<std::int64_t, std::int64_t>> pares;  // backup number, new number
      QStringList valores;
      std::int64_t lineasEsperadas = 0;
      for (size_t k = i; k < fin; ++k) {
        const std::int64_t n = folios.Siguiente();
        pares.emplace_back(nuevas[k]->numero, n);
        valores << QStringLiteral("(%1,%2)").arg(nuevas[k]->numero).arg(n);
        lineasEsperadas += LineasDe(nuevas[k]->numero);
      }
      a_->Ejecuta(QStringLiteral("Insert into ") + Id(kTablaMapa) + QStringLiteral(" (Vieja,Nueva) values ") +
                  valores.join(QLatin1Char(',')));
      // The numbers are taken before they are used, as SiguienteFolio takes them.
      a_->Ejecuta(QStringLiteral("Update sistema set Contenido=") + QString::number(pares.back().second) +
                  QStringLiteral(" where Dato=") + a_->Literal(p.contador));
      UI().ProcesaEventos();

      // Both numberings rise together: the group is a range of each, which
      // keeps the server from reading the backup's whole table per group.
      const QString desde = QString::number(pares.front().second);
      const QString hasta = QString::number(pares.back().second);
      const QString viejoDesde = QString::number(pares.front().first);
      const QString viejoHasta = QString::number(pares.back().first);
      bool entero = EjecutaBloque(insertaCabeceras.arg(desde, hasta, viejoDesde, viejoHasta),
                                  static_cast<std::int64_t>(pares.size()));
      UI().ProcesaEventos();
      if (entero) {
        r.agregados += static_cast<std::int64_t>(pares.size());
        // Lines left under these numbers without their header (by anything
        // but this merge) would pass for lines already written: each line
        // then goes on its own, and the ones they block are reported.
        bool previas = false;
        for (const auto& [n, k] : LineasPorNumero(p, pares.front().second, pares.back().second)) {
          (void)k;
          if (std::binary_search(pares.begin(), pares.end(), std::make_pair(std::int64_t{0}, n),
                                 [](const auto& x, const auto& y) { return x.second < y.second; }))
            previas = true;
        }
        if (previas) {
          for (const auto& [viejo, nuevo] : pares)
            r.lineas += CompletaLineas(p, viejo, QString::number(nuevo), r, true);
          continue;
        }
        entero = EjecutaBloque(insertaLineas.arg(desde, hasta, viejoDesde, viejoHasta), lineasEsperadas);
        if (entero) r.lineas += lineasEsperadas;
        UI().ProcesaEventos();
        if (!entero) {
          // Some lines are missing: each sale of the group gets the ones it lacks.
          for (const auto& [viejo, nuevo] : pares)
            r.lineas += CompletaLineas(p, viejo, QString::number(nuevo), r, false);
        }
      } else {
        for (const auto& [viejo, nuevo] : pares) AgregaUna(p, viejo, nuevo, r);
      }
    }
    a_->Ejecuta(QStringLiteral("Drop temporary table if exists ") + Id(kTablaMapa));
    return true;
  }

  // The current lines of each number from `desde` to `hasta` that has any.
  std::map<std::int64_t, std::int64_t> LineasPorNumero(const Pasada& p, std::int64_t desde, std::int64_t hasta) {
    std::map<std::int64_t, std::int64_t> r;
    ResultadoPtr rs = a_->Ejecuta(QStringLiteral("Select ") + Id(p.numero) + QStringLiteral(", count(*) from ") +
                                  Id(p.detalle) + QStringLiteral(" where ") + Id(p.numero) + QStringLiteral(" between ") +
                                  QString::number(desde) + QStringLiteral(" and ") + QString::number(hasta) +
                                  QStringLiteral(" group by ") + Id(p.numero));
    for (const auto& f : rs->Filas() > 0 ? rs->LeeFilas() : std::vector<std::vector<QString>>{})
      if (auto n = Entero(f[0])) r[*n] = EnteroDe(f[1]);
    return r;
  }

  // True when the statement wrote the rows expected. A refusal of the server
  // gives false (the caller then goes row by row); a lost server ends the merge.
  bool EjecutaBloque(const QString& sql, std::int64_t esperadas) {
    try {
      a_->Ejecuta(sql);
      return a_->FilasAfectadas() == esperadas;
    } catch (const Falla& f) {
      if (EsFatal(f)) throw;
      return false;
    }
  }

  // One statement that writes one row (or none); a refusal is reported and
  // counted. Returns the rows written.
  std::int64_t EjecutaFila(const QString& sql, const QString& tabla, ResumenPasada& r) {
    try {
      a_->Ejecuta(sql);
      return a_->FilasAfectadas();
    } catch (const Falla& f) {
      if (EsFatal(f)) throw;
      InformaRechazo(f, tabla, sql);
      ++r.fallidos;
      return 0;
    }
  }

  // A new header whose group could not be written at once, on its own: the
  // header when it is not there yet, then the lines it lacks.
  void AgregaUna(const Pasada& p, std::int64_t viejo, std::int64_t nuevo, ResumenPasada& r) {
    UI().ProcesaEventos();
    const QString n = QString::number(nuevo);
    ResultadoPtr rs = a_->Ejecuta(QStringLiteral("Select count(*) from ") + Id(p.cabecera) + QStringLiteral(" where ") +
                                  Id(p.numero) + QLatin1Char('=') + n);
    if (EnteroDe(rs->CampoN(0).Valor()) == 0) {
      const QString sql = QStringLiteral("Insert into ") + Id(p.cabecera) + QStringLiteral(" (") + Id(p.numero) +
                          QLatin1Char(',') + Lista(p.columnas) + QLatin1Char(',') + Id(p.numero2) +
                          QStringLiteral(") Select ") + n + QLatin1Char(',') + Lista(p.columnas, QStringLiteral("t.")) +
                          QStringLiteral(",t.") + Id(p.numero) + QStringLiteral(" from ") + Respaldo(p.cabecera) +
                          QStringLiteral(" t where t.") + Id(p.numero) + QLatin1Char('=') + QString::number(viejo) +
                          QStringLiteral(" limit 1");
      // Lines are never written under a header that is not there.
      if (EjecutaFila(sql, p.cabecera, r) == 0) return;
    }
    ++r.agregados;
    r.lineas += CompletaLineas(p, viejo, n, r, true);
  }

  // Adds under the current header `vivo` the backup lines of `viejo`, one
  // statement each: all of them (`todas`), or those whose Partida it lacks.
  // Returns the lines written.
  std::int64_t CompletaLineas(const Pasada& p, std::int64_t viejo, const QString& vivo, ResumenPasada& r,
                              bool todas) {
    QSet<QString> tiene;
    ResultadoPtr rs;
    if (!todas) {
      rs = a_->Ejecuta(QStringLiteral("Select cast(`Partida` as char) from ") + Id(p.detalle) +
                       QStringLiteral(" where ") + Id(p.numero) + QLatin1Char('=') + vivo);
      for (const auto& f : rs->Filas() > 0 ? rs->LeeFilas() : std::vector<std::vector<QString>>{})
        tiene.insert(f[0].isNull() ? QStringLiteral("\x01") : f[0]);
    }
    rs = b_->Ejecuta(QStringLiteral("Select cast(`Partida` as char) from ") + Id(p.detalle) + QStringLiteral(" where ") +
                     Id(p.numero) + QLatin1Char('=') + QString::number(viejo) + QStringLiteral(" order by `Partida`"));
    std::int64_t escritas = 0;
    for (const auto& f : rs->Filas() > 0 ? rs->LeeFilas() : std::vector<std::vector<QString>>{}) {
      UI().ProcesaEventos();
      const QString clave = f[0].isNull() ? QStringLiteral("\x01") : f[0];
      if (tiene.contains(clave)) continue;
      tiene.insert(clave);
      const QString sql = QStringLiteral("Insert into ") + Id(p.detalle) + QStringLiteral(" (") + Id(p.numero) +
                          QLatin1Char(',') + Lista(p.columnasDetalle) + QStringLiteral(") Select ") + vivo +
                          QLatin1Char(',') + Lista(p.columnasDetalle, QStringLiteral("d.")) + QStringLiteral(" from ") +
                          Respaldo(p.detalle) + QStringLiteral(" d where d.") + Id(p.numero) + QLatin1Char('=') +
                          QString::number(viejo) + QStringLiteral(" and d.`Partida` <=> ") + a_->Literal(f[0]) +
                          QStringLiteral(" order by d.`Partida`");
      escritas += EjecutaFila(sql, p.detalle, r);
    }
    return escritas;
  }

  // ---- row by row ----

  // A number or NULL for a condition: "=n", or " is null".
  static QString Igual(const QString& valor) {
    return valor.isNull() ? QStringLiteral(" is null") : QStringLiteral("=") + valor;
  }

  // The rows of a result set that AbreTabla could not open cannot be read:
  // the merge ends there (a duplicate test that failed must not add the
  // sale a second time).
  static void Abierto(const ResultadoPtr& r) {
    if (!r || !r->Abierto())
      throw FallaBD(NumError::ObjetoCerrado,
                    QStringLiteral("No se permite realizar la operación si el objeto está cerrado."));
  }

  std::int64_t Cuenta(ConexionPtr& cnn, const QString& tabla, const QString& campo, const QString& valor) {
    ResultadoPtr rs = cnn->Ejecuta(QStringLiteral("Select count(*) from ") + Id(tabla) + QStringLiteral(" where ") +
                                   Id(campo) + Igual(valor));
    return EnteroDe(rs->CampoN(0).Valor());
  }

  void PasaPorRegistro(const Pasada& p, ResumenPasada& r) {
    ResultadoPtr cabeceras;
    QString tabla = p.cabecera + QStringLiteral(" order by ") + p.numero;
    QString campos;
    AbreTabla(cabeceras, b_, tabla, campos);
    Abierto(cabeceras);
    for (; !cabeceras->FinDeDatos(); cabeceras->Siguiente()) {
      UI().ProcesaEventos();
      const QString viejo = cabeceras->CampoDe(p.numero).Valor();
      const QString fecha = cabeceras->CampoDe(QStringLiteral("Fecha")).Valor();
      const QString condicionFecha =
          fecha.isNull() ? QStringLiteral(" and Fecha is null")
                         : Reemplaza(QStringLiteral(" and Fecha='XXX'"), libQTRM().FechaSQL(fecha));

      ResultadoPtr duplicado;
      tabla = p.cabecera + QStringLiteral(" where ") + p.numero2 + Igual(viejo) + condicionFecha +
              QStringLiteral(" order by ") + p.numero;
      campos.clear();
      const bool hallado = AbreTabla(duplicado, a_, tabla, campos);
      Abierto(duplicado);
      if (hallado) {
        const QString vivo = duplicado->CampoDe(p.numero).Valor();
        if (Cuenta(a_, p.detalle, p.numero, vivo) < Cuenta(b_, p.detalle, p.numero, viejo)) {
          ++r.completados;
          r.lineasCompletadas += LineasPorRegistro(p, viejo, vivo, r, true);
        } else {
          ++r.omitidos;
        }
        continue;
      }

      QString tablaFolio = p.cabecera, campoFolio = p.numero;
      const QString nuevo = QString::number(SiguienteFolio(a_, p.contador, tablaFolio, campoFolio));
      ListaCampos lista{p.numero};
      ListaValores valores{nuevo};
      for (const QString& c : p.columnas) {
        lista.push_back(c);
        valores.push_back(cabeceras->CampoDe(c).Valor());
      }
      lista.push_back(p.numero2);
      valores.push_back(viejo);
      InsertaRegistro(a_, duplicado, p.cabecera, lista, valores);
      if (Cuenta(a_, p.cabecera, p.numero, nuevo) == 0) {
        ++r.fallidos;  // reported by InsertaRegistro; its lines are not written
        continue;
      }
      ++r.agregados;
      r.lineas += LineasPorRegistro(p, viejo, nuevo, r, false);
    }
  }

  // The backup lines of `viejo` under the current header `vivo`; when
  // `faltantes`, only those whose Partida it lacks.
  std::int64_t LineasPorRegistro(const Pasada& p, const QString& viejo, const QString& vivo, ResumenPasada& r,
                                 bool faltantes) {
    QSet<QString> tiene;
    if (faltantes) {
      ResultadoPtr rs = a_->Ejecuta(QStringLiteral("Select `Partida` from ") + Id(p.detalle) +
                                    QStringLiteral(" where ") + Id(p.numero) + Igual(vivo));
      for (const auto& f : rs->Filas() > 0 ? rs->LeeFilas() : std::vector<std::vector<QString>>{})
        tiene.insert(f[0].isNull() ? QStringLiteral("\x01") : f[0]);
    }
    ResultadoPtr tipos, lineas;
    QString tabla = p.detalle + QStringLiteral(" where ") + p.numero + QStringLiteral("=-9");
    QString campos;
    AbreTabla(tipos, a_, tabla, campos);
    tabla = p.detalle + QStringLiteral(" where ") + p.numero + Igual(viejo) + QStringLiteral(" order by Partida");
    campos.clear();
    AbreTabla(lineas, b_, tabla, campos);
    Abierto(lineas);
    const std::int64_t antes = Cuenta(a_, p.detalle, p.numero, vivo);
    std::int64_t intentadas = 0;
    for (; !lineas->FinDeDatos(); lineas->Siguiente()) {
      UI().ProcesaEventos();
      const QString partida = lineas->CampoDe(QStringLiteral("Partida")).Valor();
      const QString clave = partida.isNull() ? QStringLiteral("\x01") : partida;
      if (faltantes && tiene.contains(clave)) continue;
      tiene.insert(clave);
      ListaCampos lista{p.numero};
      ListaValores valores{vivo};
      for (const QString& c : p.columnasDetalle) {
        lista.push_back(c);
        valores.push_back(lineas->CampoDe(c).Valor());
      }
      InsertaRegistro(a_, tipos, p.detalle, lista, valores);
      ++intentadas;
    }
    const std::int64_t escritas = Cuenta(a_, p.detalle, p.numero, vivo) - antes;
    r.fallidos += intentadas - escritas;
    return escritas;
  }

  ConexionPtr& a_;
  ConexionPtr& b_;
  QString base_;
  const OpcionesAcumulacion& opciones_;
};

// The temporary database must be one the restore made, never the current
// company or a database of the server itself: it is dropped at the end.
void VerificaTemporal(const QString& base) {
  static const QRegularExpression nombre(QStringLiteral("^[a-z0-9_]+$"));
  const QString actual = Bases().cMiBase.trimmed().toLower();
  static const QStringList propias{"duruzerivorar", "mysql", "information_schema", "performance_schema", "sys"};
  if (!nombre.match(base).hasMatch() || base == actual || propias.contains(base))
    throw Falla(NumError::NombreIncorrecto,
                QStringLiteral("'%1' no es una base de datos temporal de la restauración").arg(base));
}

// The "reportes" subfolder (any case) of the temporary database's folder: the
// server drops only folders that hold nothing but table files. A link is
// removed, never followed.
void BorraReportes(const QString& carpeta) {
  if (carpeta.isEmpty()) return;
  QDir dir(carpeta);
  if (!dir.exists()) return;
  const QFileInfoList entradas =
      dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& e : entradas) {
    if (e.fileName().compare(QLatin1String("reportes"), Qt::CaseInsensitive) != 0) continue;
    bool ok;
    if (e.isSymLink() || !e.isDir()) ok = QFile::remove(e.absoluteFilePath());
    else ok = QDir(e.absoluteFilePath()).removeRecursively();
    if (!ok)
      throw Falla(NumError::PermisoDenegado,
                  QStringLiteral("No se pudo borrar la carpeta '%1'").arg(e.absoluteFilePath()));
  }
}

}  // namespace

bool AcumulaVentas(const QString& sTemporal, const QString& carpetaTemporal, ResumenAcumulacion& resumen,
                   const OpcionesAcumulacion& opciones) {
  resumen = ResumenAcumulacion{};
  QString temporal = sTemporal;
  resumen.base = temporal.toLower();
  QString actual = Bases().cMiBase;
  VerificaTemporal(temporal.toLower());
  if (actual.trimmed().isEmpty())
    throw Falla(NumError::NombreIncorrecto, QStringLiteral("No se sabe cuál es la empresa actual"));

  ConexionPtr a, b;
  ConectaBdD(a, Bases().cRuta, actual);
  ConectaBdD(b, Bases().cRuta, temporal);
  resumen.base = temporal;
  if (!a || !a->Abierta() || !b || !b->Abierta())
    throw FallaBD(NumError::ConexionCerrada,
                  QStringLiteral("No se puede usar la conexión para realizar esta operación. Está cerrada o no "
                                 "es válida en este contexto."));

  // A temporary database that stays is restored again by the next run,
  // which writes new files into its folder: the server must not keep the
  // present ones open.
  auto SueltaTablas = [&] {
    try {
      if (a && a->Abierta()) a->Ejecuta(QStringLiteral("Flush tables"));
    } catch (const Falla&) {
    }
  };
  try {
    Acumulacion acumulacion(a, b, temporal, opciones);
    acumulacion.Pasa(PasadaVentas(), resumen.ventas);
    acumulacion.Pasa(PasadaDevoluciones(), resumen.devoluciones);
  } catch (const Falla&) {
    SueltaTablas();
    throw;
  }
  resumen.completa = true;

  libQTRM().CierraBdD(b);
  if (resumen.ventas.fallidos > 0 || resumen.devoluciones.fallidos > 0) {
    // The rows that could not be written are still in the temporary database;
    // merging it again brings them.
    SueltaTablas();
    libQTRM().CierraBdD(a);
    return false;
  }
  QString carpeta = carpetaTemporal;
  if (carpeta.isEmpty()) {
    ResultadoPtr r = a->Ejecuta(QStringLiteral("Select @@datadir"));
    QString datos = r->CampoN(0).Valor();
    if (!datos.endsWith(QLatin1Char('/'))) datos += QLatin1Char('/');
    carpeta = datos + temporal + QLatin1Char('/');
  }
  BorraReportes(carpeta);
  a->Ejecuta(QStringLiteral("Drop database ") + Identificador(temporal));
  resumen.temporalBorrada = true;
  libQTRM().CierraBdD(a);
  return true;
}

bool AcumulaVentas(VistaRestaura& vista, const QString& sTemporal) {
  ResumenAcumulacion resumen;
  bool ok = false;
  try {
    ok = AcumulaVentas(sTemporal, vista.CarpetaTemporal(), resumen);
  } catch (const Falla& f) {
    vista.InformaAcumulacion(resumen);
    UI().Mensaje(QStringLiteral("Error No. %1: %2").arg(f.Numero()).arg(f.Descripcion()), QStringLiteral("ERROR"),
                 Icono::Critico);
    return false;
  }
  vista.InformaAcumulacion(resumen);
  return ok;
}

QStringList TextoAcumulacion(const ResumenAcumulacion& resumen) {
  auto pasada = [](const QString& nombre, const ResumenPasada& p, bool femenino) {
    const QString o = femenino ? QStringLiteral("a") : QStringLiteral("o");
    QString t = QStringLiteral("  %1 agregad%5s: %2 (%3 partidas); ya acumulad%5s: %4")
                    .arg(nombre)
                    .arg(p.agregados)
                    .arg(p.lineas)
                    .arg(p.omitidos)
                    .arg(o);
    if (p.completados > 0)
      t += QStringLiteral("; completad%3s: %1 (%2 partidas)").arg(p.completados).arg(p.lineasCompletadas).arg(o);
    if (p.fallidos > 0) t += QStringLiteral("; no se pudieron grabar: %1").arg(p.fallidos);
    return t;
  };
  QStringList r;
  r << QStringLiteral("Acumulación de ventas de '%1' en '%2':").arg(resumen.base, Bases().cMiBase.toLower());
  r << pasada(QStringLiteral("Tickets"), resumen.ventas, false);
  r << pasada(QStringLiteral("Devoluciones"), resumen.devoluciones, true);
  if (!resumen.completa)
    r << QStringLiteral("  La acumulación no terminó; la base de datos temporal se conserva.");
  else if (resumen.temporalBorrada)
    r << QStringLiteral("  La base de datos temporal se borró.");
  else
    r << QStringLiteral("  La base de datos temporal se conserva: vuelva a restaurar este respaldo para completar.");
  return r;
}

}  // namespace restaura
