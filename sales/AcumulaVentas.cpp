#include "sales/AcumulaVentas.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "db/TempDeODBC.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "lib/VistaRestaura.h"
#include "lib/BasesDD.h"
#include "lib/EmpresaActual.h"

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
const QString kTablaHalladas = QStringLiteral("ventashalladas");
const QString kTablaBloque = QStringLiteral("bloquefolios");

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
void InformaRechazo(int numero, const QString& tabla, const QString& sql) {
  UI().Mensaje(TextoRegistroNoAgregado(numero, tabla, sql), QStringLiteral("ERROR"), Icono::Critico);
}

// Whether the live header `v` is the backup header `t` brought in by an
// earlier merge: its mark (the backup's number and the date) and the columns
// that never change once a sale is taken (hour, user, total). A mark alone
// is not enough: two tills number their sales from 1, and on one day their
// sales share marks. Dates compare as dates, whatever the columns' types.
QString MismaFecha(const QString& v, const QString& t) {
  return QStringLiteral("cast(%1.`Fecha` as date) <=> cast(%2.`Fecha` as date)").arg(v, t);
}

QString MismaVenta(const Pasada& p, const QString& v, const QString& t) {
  QString r = v + QLatin1Char('.') + Id(p.numero2) + QLatin1Char('=') + t + QLatin1Char('.') + Id(p.numero) +
              QStringLiteral(" and ") + MismaFecha(v, t);
  for (const char* c : {"Hora", "Usuario", "Total"})
    r += QStringLiteral(" and %1.`%3` <=> %2.`%3`").arg(v, t, QLatin1String(c));
  return r;
}

// Whether the live header `v` is the backup header `t` itself: same number,
// same own mark, every copied column the same. Such a backup is one of the
// live company (the wrong set was picked): its sales are already here.
QString MismoEncabezado(const Pasada& p, const QString& v, const QString& t) {
  QString r = v + QLatin1Char('.') + Id(p.numero) + QLatin1Char('=') + t + QLatin1Char('.') + Id(p.numero) +
              QStringLiteral(" and ") + v + QLatin1Char('.') + Id(p.numero2) + QStringLiteral(" <=> ") + t +
              QLatin1Char('.') + Id(p.numero2);
  for (const QString& c : p.columnas) {
    if (c == QLatin1String("Fecha")) r += QStringLiteral(" and ") + MismaFecha(v, t);
    else r += QStringLiteral(" and ") + v + QLatin1Char('.') + Id(c) + QStringLiteral(" <=> ") + t + QLatin1Char('.') + Id(c);
  }
  return r;
}

// A date of the backup, read in the program's pattern, as the server writes
// it ("2013-05-02"): the form a text column gets on the fast way too.
QString FechaISO(const QString& valor) {
  if (valor.isNull()) return valor;
  const QStringList partes = libQTRM().FechaSQL(valor).split(QLatin1Char('-'));
  if (partes.size() != 3) return valor;
  return QStringLiteral("%1-%2-%3")
      .arg(partes[0].toInt(), 4, 10, QLatin1Char('0'))
      .arg(partes[1].toInt(), 2, 10, QLatin1Char('0'))
      .arg(partes[2].toInt(), 2, 10, QLatin1Char('0'));
}

// The numbers a counter of `sistema` gives, one after another, exactly as
// repeated calls of SiguienteFolio would give them while each number taken
// is used: the counter's value plus one, skipping numbers the column holds.
// The column's numbers are read ahead in small pieces, as they are needed.
class Folios {
 public:
  Folios(ConexionPtr& cnn, const Pasada& p) : cnn_(cnn), p_(p) {
    ResultadoPtr r = cnn->Ejecuta(QStringLiteral("Select `Contenido` from `sistema` where `Dato`=") +
                                  cnn->Literal(p.contador));
    if (r && r->Filas() > 0) {
      r->Primero();
      const double v = std::nearbyint(libQTRM().mvVal(r->CampoN(0).Valor()));
      if (v > 2147483646.0 || v < -2147483648.0) throw FallaDesbordamiento();
      ultimo_ = static_cast<std::int64_t>(v);
    }
  }

  std::int64_t Siguiente() {
    std::int64_t n = ultimo_ + 1;
    while (Usado(n)) {
      if (n >= kFolioMaximo) throw FallaDesbordamiento();
      ++n;
    }
    if (n > kFolioMaximo) throw FallaDesbordamiento();
    ultimo_ = n;
    return n;
  }

 private:
  static constexpr int kPieza = 1000;

  bool Usado(std::int64_t n) {
    if (n > leidoHasta_) {
      usados_.clear();
      i_ = 0;
      ResultadoPtr r = cnn_->Ejecuta(QStringLiteral("Select distinct ") + Id(p_.numero) + QStringLiteral(" from ") +
                                     Id(p_.cabecera) + QStringLiteral(" where ") + Id(p_.numero) + QStringLiteral(" >= ") +
                                     QString::number(n) + QStringLiteral(" order by ") + Id(p_.numero) +
                                     QStringLiteral(" limit ") + QString::number(kPieza));
      std::int64_t filas = 0;
      for (; r && !r->FinDeDatos(); r->Siguiente(), ++filas)
        if (auto u = Entero(r->CampoN(0).Valor())) usados_.push_back(*u);
      leidoHasta_ = filas < kPieza || usados_.empty() ? std::numeric_limits<std::int64_t>::max() : usados_.back();
    }
    while (i_ < usados_.size() && usados_[i_] < n) ++i_;
    return i_ < usados_.size() && usados_[i_] == n;
  }

  ConexionPtr& cnn_;
  const Pasada& p_;
  std::int64_t ultimo_ = 0;
  std::int64_t leidoHasta_ = std::numeric_limits<std::int64_t>::min();
  std::vector<std::int64_t> usados_;
  size_t i_ = 0;
};

// The live sales tables locked for writing while numbers are chosen and the
// headers written under them: a till that sells meanwhile waits, and no
// number chosen can be taken before it is used. Nothing may yield to the
// window system while the lock is held (a yield could wait on these tables).
class Bloqueo {
 public:
  Bloqueo(ConexionPtr& cnn, const Pasada& p, const QString& respaldo) : cnn_(cnn) {
    QString sql = QStringLiteral("Lock tables ") + Id(p.cabecera) + QStringLiteral(" write,") + Id(p.detalle) +
                  QStringLiteral(" write,`sistema` write");
    if (!respaldo.isEmpty())
      sql += QLatin1Char(',') + Id(respaldo) + QLatin1Char('.') + Id(p.cabecera) + QStringLiteral(" as t read,") +
             Id(respaldo) + QLatin1Char('.') + Id(p.detalle) + QStringLiteral(" as d read");
    cnn_->Ejecuta(sql);
  }
  ~Bloqueo() { Suelta(); }
  void Suelta() {
    if (!activo_) return;
    activo_ = false;
    try {
      if (cnn_ && cnn_->Abierta()) cnn_->Ejecuta(QStringLiteral("Unlock tables"));
    } catch (const Falla&) {
    }
  }

 private:
  ConexionPtr& cnn_;
  bool activo_ = true;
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
    b_->Ejecuta(QStringLiteral("Select ") + cab + Id(p.numero2) + QStringLiteral(" from ") + Id(p.cabecera) +
                QStringLiteral(" limit 0"));
    b_->Ejecuta(QStringLiteral("Select ") + det + QStringLiteral(" from ") + Id(p.detalle) +
                QStringLiteral(" limit 0"));
    a_->Ejecuta(QStringLiteral("Select ") + cab + Id(p.numero2) + QStringLiteral(" from ") + Id(p.cabecera) +
                QStringLiteral(" limit 0"));
    a_->Ejecuta(QStringLiteral("Select ") + det + QStringLiteral(" from ") + Id(p.detalle) +
                QStringLiteral(" limit 0"));
  }

  std::int64_t Numero(const QString& sql) {
    ResultadoPtr rs = a_->Ejecuta(sql);
    return rs && !rs->FinDeDatos() ? EnteroDe(rs->CampoN(0).Valor()) : 0;
  }

  // Always "if exists": besides a table an earlier pass may have left,
  // another server started with the same temporary folder deletes the files
  // of this session's temporary tables; they stay usable through their open
  // files, but a plain drop then fails.
  void QuitaTemporal(const QString& tabla) {
    a_->Ejecuta(QStringLiteral("Drop temporary table if exists ") + Id(tabla));
  }

  // ---- the fast way: a few statements per group of headers ----
  //
  // What the merge must remember of each backup header (its number, the new
  // one, the live header it already is) stays in the server, in a temporary
  // table of this connection: the program's memory does not grow with the
  // backup.

  // False (nothing written) when the backup's numbers are not unique whole
  // numbers: only the row-by-row way can follow such a table.
  bool PasaRapido(const Pasada& p, ResumenPasada& r) {
    {
      ResultadoPtr rs = a_->Ejecuta(QStringLiteral("Select count(*), count(distinct ") + Id(p.numero) +
                                    QStringLiteral("), count(") + Id(p.numero) + QStringLiteral("), sum(") +
                                    Id(p.numero) + QStringLiteral(" <> round(") + Id(p.numero) +
                                    QStringLiteral(")) from ") + Respaldo(p.cabecera));
      const std::int64_t todas = EnteroDe(rs->CampoN(0).Valor());
      if (todas == 0) return true;
      if (EnteroDe(rs->CampoN(1).Valor()) != todas || EnteroDe(rs->CampoN(2).Valor()) != todas ||
          EnteroDe(rs->CampoN(3).Valor()) != 0)
        return false;
    }
    UI().ProcesaEventos();
    // Sales of an earlier merge: the first (lowest) live header that is the
    // same sale. (Found by a join: a subquery per backup sale makes the
    // server read the live table once per sale.)
    QuitaTemporal(kTablaHalladas);
    a_->Ejecuta(QStringLiteral("Create temporary table ") + Id(kTablaHalladas) +
                QStringLiteral(" (Vieja bigint not null, Viva bigint not null, primary key (Vieja)) engine=MyISAM"));
    a_->Ejecuta(QStringLiteral("Insert into ") + Id(kTablaHalladas) + QStringLiteral(" (Vieja, Viva) Select t.") +
                Id(p.numero) + QStringLiteral(", min(v.") + Id(p.numero) + QStringLiteral(") from ") +
                Respaldo(p.cabecera) + QStringLiteral(" t join ") + Id(p.cabecera) + QStringLiteral(" v on ") +
                MismaVenta(p, QStringLiteral("v"), QStringLiteral("t")) + QStringLiteral(" group by t.") + Id(p.numero));
    UI().ProcesaEventos();
    // The map, written in one pass over the backup: each sale with the live
    // one it already is (Propia: the backup's own sale, same number and
    // data) or the one an earlier merge made of it (Viva). Updating the map
    // afterwards costs the server a lookup and a rewrite per sale.
    QuitaTemporal(kTablaMapa);
    a_->Ejecuta(QStringLiteral("Create temporary table ") + Id(kTablaMapa) +
                QStringLiteral(" (Vieja bigint not null, Viva bigint null, Propia tinyint not null default 0,"
                               " primary key (Vieja)) engine=MyISAM"));
    // A live table without its key could hold the number twice: the map
    // keeps one row per backup sale, own when any of them is.
    a_->Ejecuta(QStringLiteral("Insert into ") + Id(kTablaMapa) + QStringLiteral(" (Vieja, Propia, Viva) Select t.") +
                Id(p.numero) + QStringLiteral(", v.") + Id(p.numero) + QStringLiteral(" is not null, if(v.") +
                Id(p.numero) + QStringLiteral(" is null, h.Viva, null) from ") + Respaldo(p.cabecera) +
                QStringLiteral(" t left join ") + Id(p.cabecera) + QStringLiteral(" v on ") +
                MismoEncabezado(p, QStringLiteral("v"), QStringLiteral("t")) + QStringLiteral(" left join ") +
                Id(kTablaHalladas) + QStringLiteral(" h on h.Vieja=t.") + Id(p.numero) +
                QStringLiteral(" on duplicate key update %1.Propia=greatest(%1.Propia, values(Propia)),"
                               " %1.Viva=if(%1.Propia, null, %1.Viva)").arg(Id(kTablaMapa)));
    QuitaTemporal(kTablaHalladas);
    UI().ProcesaEventos();
    r.propias += Numero(QStringLiteral("Select count(*) from ") + Id(kTablaMapa) + QStringLiteral(" where Propia=1"));
    const std::int64_t halladas =
        Numero(QStringLiteral("Select count(*) from ") + Id(kTablaMapa) + QStringLiteral(" where Viva is not null"));

    // Already merged: complete only those that lack lines.
    const QString faltantes =
        QStringLiteral("Select m.Vieja, m.Viva from ") + Id(kTablaMapa) + QStringLiteral(" m where m.Viva is not null"
        " and m.Vieja > %1 and (Select count(*) from ") + Respaldo(p.detalle) + QStringLiteral(" d where d.") +
        Id(p.numero) + QStringLiteral("=m.Vieja) > (Select count(*) from ") + Id(p.detalle) + QStringLiteral(" l where l.") +
        Id(p.numero) + QStringLiteral("=m.Viva) order by m.Vieja limit 1000");
    std::int64_t desde = std::numeric_limits<std::int64_t>::min();
    for (;;) {
      std::vector<std::pair<std::int64_t, std::int64_t>> pares;
      {
        ResultadoPtr rs = a_->Ejecuta(faltantes.arg(desde));
        for (; !rs->FinDeDatos(); rs->Siguiente())
          pares.emplace_back(EnteroDe(rs->CampoN(0).Valor()), EnteroDe(rs->CampoN(1).Valor()));
      }
      if (pares.empty()) break;
      for (const auto& [viejo, vivo] : pares) {
        UI().ProcesaEventos();
        ++r.completados;
        r.lineasCompletadas += CompletaLineas(p, viejo, QString::number(vivo), r, false);
      }
      desde = pares.back().first;
    }
    r.omitidos += halladas - r.completados;

    // The group being written: its backup numbers and their new ones, in a
    // table of its own, emptied per group, so that the joins read only the
    // group's rows (see DelGrupo).
    QuitaTemporal(kTablaBloque);
    a_->Ejecuta(QStringLiteral("Create temporary table ") + Id(kTablaBloque) +
                QStringLiteral(" (Vieja bigint not null, Nueva bigint not null, primary key (Vieja), unique key (Nueva))"
                               " engine=MyISAM"));
    // New numbers rise with the backup's, so the backup's order is the new
    // one, and the server reads the lines in the order of their key instead
    // of sorting them.
    const QString cabeceras = QStringLiteral("Insert into ") + Id(p.cabecera) + QStringLiteral(" (") + Id(p.numero) +
                              QLatin1Char(',') + Lista(p.columnas) + QLatin1Char(',') + Id(p.numero2) +
                              QStringLiteral(") Select ");
    const QString deCabeceras = QLatin1Char(',') + Lista(p.columnas, QStringLiteral("t.")) + QStringLiteral(",t.") + Id(p.numero);
    const QString lineas = QStringLiteral("Insert into ") + Id(p.detalle) + QStringLiteral(" (") + Id(p.numero) +
                           QLatin1Char(',') + Lista(p.columnasDetalle) + QStringLiteral(") Select ");
    const QString deLineas = QLatin1Char(',') + Lista(p.columnasDetalle, QStringLiteral("d."));
    const QString siguientes = QStringLiteral("Select Vieja from ") + Id(kTablaMapa) +
                               QStringLiteral(" where Viva is null and Propia=0 and Vieja > %1 order by Vieja limit %2");

    const int bloque = std::max(1, opciones_.ventasPorBloque);
    std::vector<Rechazo> rechazos;
    desde = std::numeric_limits<std::int64_t>::min();
    for (;;) {
      std::vector<std::pair<std::int64_t, std::int64_t>> pares;  // backup number, new number
      std::optional<Falla> desborde;
      bool entero = false;
      std::vector<bool> escrita;  // per pair: its header is in
      bool seguidos = false;      // both numberings without a gap
      {
        Bloqueo bloqueo(a_, p, base_);
        std::vector<std::int64_t> viejas;
        {
          ResultadoPtr rs = a_->Ejecuta(siguientes.arg(desde).arg(bloque));
          for (; !rs->FinDeDatos(); rs->Siguiente()) viejas.push_back(EnteroDe(rs->CampoN(0).Valor()));
        }
        if (viejas.empty()) break;
        // Numbers are chosen with the tables locked, from what is there now.
        Folios folios(a_, p);
        for (std::int64_t v : viejas) {
          try {
            pares.emplace_back(v, folios.Siguiente());
          } catch (const Falla& f) {
            desborde = f;  // the numbers up to here are used, as SiguienteFolio's would be
            break;
          }
        }
        if (pares.empty()) throw *desborde;
        seguidos = true;
        for (size_t k = 1; k < pares.size() && seguidos; ++k)
          seguidos = pares[k].first == pares[k - 1].first + 1 && pares[k].second == pares[k - 1].second + 1;
        if (!seguidos) {
          QStringList valores;
          for (const auto& [viejo, nuevo] : pares) valores << QStringLiteral("(%1,%2)").arg(viejo).arg(nuevo);
          a_->Ejecuta(QStringLiteral("Delete from ") + Id(kTablaBloque));
          a_->Ejecuta(QStringLiteral("Insert into ") + Id(kTablaBloque) + QStringLiteral(" (Vieja,Nueva) values ") +
                      valores.join(QLatin1Char(',')));
        }
        // The numbers are taken before they are used, as SiguienteFolio takes them.
        a_->Ejecuta(QStringLiteral("Update sistema set Contenido=") + QString::number(pares.back().second) +
                    QStringLiteral(" where Dato=") + a_->Literal(p.contador));
        // The group's backup numbers are a range: the server reads only
        // that range of the backup's table.
        entero = EjecutaBloque(cabeceras + NuevoNumero(p, QStringLiteral("t"), pares, seguidos) + deCabeceras +
                                   DelGrupo(p, p.cabecera, QStringLiteral("t"), pares, seguidos) +
                                   QStringLiteral(" order by t.") + Id(p.numero),
                               static_cast<std::int64_t>(pares.size()));
        escrita.assign(pares.size(), entero);
        if (!entero) {
          // Each header on its own; the ones the group wrote are there (no
          // one else can have written under these numbers).
          for (size_t k = 0; k < pares.size(); ++k)
            escrita[k] = AgregaCabecera(p, pares[k].first, pares[k].second, rechazos);
        }
      }
      // Told once the tills may sell again.
      for (const Rechazo& x : rechazos) InformaRechazo(x.numero, p.cabecera, x.sql);
      r.fallidos += static_cast<std::int64_t>(rechazos.size());
      rechazos.clear();
      UI().ProcesaEventos();
      desde = pares.back().first;
      const QString nDesde = QString::number(pares.front().second), nHasta = QString::number(pares.back().second);
      for (bool e : escrita) r.agregados += e ? 1 : 0;
      // Lines left under these numbers without their header (by anything
      // but this merge) would pass for lines already written: each line
      // then goes on its own, and the ones they block are reported.
      const bool previas = Numero(QStringLiteral("Select count(*) from ") + Id(p.detalle) + QStringLiteral(" where ") +
                                  Id(p.numero) + QStringLiteral(" between ") + nDesde + QStringLiteral(" and ") +
                                  nHasta) > 0;
      if (entero && !previas) {
        const QString delGrupo = DelGrupo(p, p.detalle, QStringLiteral("d"), pares, seguidos);
        const std::int64_t esperadas = Numero(QStringLiteral("Select count(*)") + delGrupo);
        const bool escritas =
            EjecutaBloque(lineas + NuevoNumero(p, QStringLiteral("d"), pares, seguidos) + deLineas + delGrupo +
                              QStringLiteral(" order by d.") + Id(p.numero) + QStringLiteral(",d.`Partida`"),
                          esperadas);
        UI().ProcesaEventos();
        if (escritas) {
          r.lineas += esperadas;
        } else {
          // Some lines are missing: each sale of the group gets the ones it lacks.
          r.lineas += Numero(QStringLiteral("Select count(*) from ") + Id(p.detalle) + QStringLiteral(" where ") +
                             Id(p.numero) + QStringLiteral(" between ") + nDesde + QStringLiteral(" and ") + nHasta);
          for (const auto& [viejo, nuevo] : pares)
            r.lineas += CompletaLineas(p, viejo, QString::number(nuevo), r, false);
        }
      } else {
        for (size_t k = 0; k < pares.size(); ++k)
          if (escrita[k]) r.lineas += CompletaLineas(p, pares[k].first, QString::number(pares[k].second), r, true);
      }
      if (desborde) throw *desborde;
    }
    QuitaTemporal(kTablaMapa);
    QuitaTemporal(kTablaBloque);
    return true;
  }

  // The rows of a group in the backup's table `tabla` (named `alias`): " from
  // ... where" its range of backup numbers. When both numberings of the
  // group run without a gap (the usual case) every backup number of the
  // range is in the group and no join is needed; a line numbered between two
  // sales (a number column that holds fractions) is then left out, as the
  // join leaves it out.
  QString DelGrupo(const Pasada& p, const QString& tabla, const QString& alias,
                   const std::vector<std::pair<std::int64_t, std::int64_t>>& pares, bool seguidos) const {
    const QString num = alias + QLatin1Char('.') + Id(p.numero);
    QString r = QStringLiteral(" from ") + Respaldo(tabla) + QLatin1Char(' ') + alias;
    if (!seguidos) r += QStringLiteral(" join ") + Id(kTablaBloque) + QStringLiteral(" b on b.Vieja=") + num;
    r += QStringLiteral(" where ") + num + QStringLiteral(" between ") + QString::number(pares.front().first) +
         QStringLiteral(" and ") + QString::number(pares.back().first);
    if (seguidos) r += QStringLiteral(" and ") + num + QStringLiteral("=floor(") + num + QLatin1Char(')');
    return r;
  }

  // A row's new number in a group: the backup's plus a constant when both
  // numberings run without a gap, otherwise the group's table's.
  QString NuevoNumero(const Pasada& p, const QString& alias,
                      const std::vector<std::pair<std::int64_t, std::int64_t>>& pares, bool seguidos) const {
    if (!seguidos) return QStringLiteral("b.Nueva");
    return alias + QLatin1Char('.') + Id(p.numero) + QStringLiteral("+(") +
           QString::number(pares.front().second - pares.front().first) + QLatin1Char(')');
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
      InformaRechazo(f.Numero(), tabla, sql);
      ++r.fallidos;
      return 0;
    }
  }

  // The header of a new sale whose group could not be written at once, on
  // its own, when it is not there yet (the tables are locked: a header under
  // this number is the one the group wrote). True when it is there.
  struct Rechazo {
    int numero;
    QString sql;
  };

  bool AgregaCabecera(const Pasada& p, std::int64_t viejo, std::int64_t nuevo, std::vector<Rechazo>& rechazos) {
    const QString n = QString::number(nuevo);
    if (Numero(QStringLiteral("Select count(*) from ") + Id(p.cabecera) + QStringLiteral(" where ") + Id(p.numero) +
               QLatin1Char('=') + n) > 0)
      return true;
    const QString sql = QStringLiteral("Insert into ") + Id(p.cabecera) + QStringLiteral(" (") + Id(p.numero) +
                        QLatin1Char(',') + Lista(p.columnas) + QLatin1Char(',') + Id(p.numero2) +
                        QStringLiteral(") Select ") + n + QLatin1Char(',') + Lista(p.columnas, QStringLiteral("t.")) +
                        QStringLiteral(",t.") + Id(p.numero) + QStringLiteral(" from ") + Respaldo(p.cabecera) +
                        QStringLiteral(" t where t.") + Id(p.numero) + QLatin1Char('=') + QString::number(viejo) +
                        QStringLiteral(" limit 1");
    try {
      a_->Ejecuta(sql);
      return a_->FilasAfectadas() > 0;
    } catch (const Falla& f) {
      if (EsFatal(f)) throw;
      rechazos.push_back({f.Numero(), sql});
      return false;
    }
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
    const QString vivaEs = Id(p.cabecera);
    for (; !cabeceras->FinDeDatos(); cabeceras->Siguiente()) {
      UI().ProcesaEventos();
      const QString viejo = cabeceras->CampoDe(p.numero).Valor();
      // The backup's header itself, compared by the server with the live
      // ones: dates as dates, whatever the columns' types.
      const QString esta = QStringLiteral(" exists (Select 1 from ") + Respaldo(p.cabecera) + QStringLiteral(" t where t.") +
                           Id(p.numero) + Igual(viejo) + QStringLiteral(" and %1)");

      ResultadoPtr propia;
      tabla = p.cabecera + QStringLiteral(" where ") +
              esta.arg(MismoEncabezado(p, vivaEs, QStringLiteral("t"))) + QStringLiteral(" limit 1");
      campos.clear();
      const bool esPropia = AbreTabla(propia, a_, tabla, campos);
      Abierto(propia);
      if (esPropia) {
        ++r.propias;
        continue;
      }

      ResultadoPtr duplicado;
      tabla = p.cabecera + QStringLiteral(" where ") + p.numero2 + Igual(viejo) + QStringLiteral(" and ") +
              esta.arg(MismaVenta(p, vivaEs, QStringLiteral("t"))) + QStringLiteral(" order by ") + p.numero;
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

      ListaCampos lista{p.numero};
      ListaValores valores{QString()};
      for (const QString& c : p.columnas) {
        lista.push_back(c);
        valores.push_back(Copia(*cabeceras, c));
      }
      lista.push_back(p.numero2);
      valores.push_back(viejo);
      QString nuevo;
      bool escrita;
      {
        // The number is taken and used with the live tables locked: a till
        // selling meanwhile waits, and cannot take it first.
        Bloqueo bloqueo(a_, p, {});
        QString tablaFolio = p.cabecera, campoFolio = p.numero;
        nuevo = QString::number(SiguienteFolio(a_, p.contador, tablaFolio, campoFolio));
        valores[0] = nuevo;
        InsertaRegistro(a_, duplicado, p.cabecera, lista, valores);
        escrita = Cuenta(a_, p.cabecera, p.numero, nuevo) > 0;
      }
      if (!escrita) {
        ++r.fallidos;  // reported by InsertaRegistro; its lines are not written
        continue;
      }
      ++r.agregados;
      r.lineas += LineasPorRegistro(p, viejo, nuevo, r, false);
    }
  }

  // A value of the backup as InsertaRegistro gets it: dates in the server's
  // form, so that a text column gets the same text as on the fast way and a
  // date keeps its century whatever the short date pattern.
  static QString Copia(const Resultado& rs, const QString& columna) {
    const Campo c = rs.CampoDe(columna);
    return c.Tipo() == TipoCampo::DBDate ? FechaISO(c.Valor()) : c.Valor();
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
        valores.push_back(Copia(*lineas, c));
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
  const QString actual = EmpresaActual();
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
  QString actual = EmpresaActual();
  VerificaTemporal(temporal.toLower());
  if (actual.isEmpty())
    throw Falla(NumError::NombreIncorrecto, QStringLiteral("No se sabe cuál es la empresa actual"));

  ConexionPtr a, b;
  ConectaBdD(a, Bases().Conexion(), actual);
  ConectaBdD(b, Bases().Conexion(), temporal);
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
    UI().Mensaje(TextoError(f), QStringLiteral("ERROR"),
                 Icono::Critico);
    return false;
  }
  vista.InformaAcumulacion(resumen);
  if (resumen.ventas.propias + resumen.devoluciones.propias > 0)
    UI().Mensaje(TextoPropias(resumen), QStringLiteral("Atención"), Icono::Informacion);
  return ok;
}

QString TextoPropias(const ResumenAcumulacion& resumen) {
  return QStringLiteral("  %1 ventas y %2 devoluciones del respaldo son las mismas de la empresa actual (mismo número "
                        "y mismos datos): no se agregaron. ¿Se eligió un respaldo de esta misma empresa?")
      .arg(resumen.ventas.propias)
      .arg(resumen.devoluciones.propias);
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
    if (p.propias > 0) t += QStringLiteral("; ya eran de esta empresa: %1").arg(p.propias);
    if (p.fallidos > 0) t += QStringLiteral("; no se pudieron grabar: %1").arg(p.fallidos);
    return t;
  };
  QStringList r;
  r << QStringLiteral("Acumulación de ventas de '%1' en '%2':").arg(resumen.base, EmpresaActual());
  r << pasada(QStringLiteral("Tickets"), resumen.ventas, false);
  r << pasada(QStringLiteral("Devoluciones"), resumen.devoluciones, true);
  if (resumen.ventas.propias + resumen.devoluciones.propias > 0) r << TextoPropias(resumen);
  if (!resumen.completa)
    r << QStringLiteral("  La acumulación no terminó; la base de datos temporal se conserva.");
  else if (resumen.temporalBorrada)
    r << QStringLiteral("  La base de datos temporal se borró.");
  else
    r << QStringLiteral("  La base de datos temporal se conserva: vuelva a restaurar este respaldo para completar.");
  return r;
}

}  // namespace restaura
