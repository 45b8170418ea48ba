// Sales merge benchmark: AcumulaVentas of one temporary database into one
// company, against the server copying the same rows into an identical
// company with "Insert into ... select". Both pairs of databases are
// prepared by bench/acumulacion.sh on its private server.
//
//   bench-acumulacion PUERTO VIVA1 TEMPORAL1 VIVA2 TEMPORAL2 [POR_REGISTRO]
//
// POR_REGISTRO (optional, a number of tickets): with SOLO_POR_REGISTRO set in
// the environment, times instead only the row-by-row way over that many
// tickets of TEMPORAL2 merged into a copy of VIVA2's first 100,000 (both
// copies made here), in a process of its own so that the peak resident
// memory printed is that way's alone. COPIA_SEGUNDOS (the copy's time of the
// first run) then scales its time to the whole backup.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "db/Odbc.h"
#include "db/TempDeODBC.h"
#include "lib/Interfaz.h"
#include "consola/VistaConsola.h"
#include "sales/AcumulaVentas.h"
#include "lib/BasesDD.h"

using namespace restaura;

namespace {

double Segundos(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

void Ejecuta(ConexionPtr& c, const QString& sql) { c->Ejecuta(sql); }

// Each timed part starts with nothing left to write back to the disk: it
// does not pay for what was written before it.
void Asienta() { ::sync(); }

double MemoriaMaxima() {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);  // ru_maxrss in KiB on Linux
  return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

// The row-by-row way alone, over the first `porRegistro` tickets (and a
// tenth as many returns) of `t2`, merged into a copy of `viva2`'s first
// 100,000 tickets.
int PorRegistro(BasesDD& b, const QString& viva2, const QString& t2, long porRegistro) {
  QString base = viva2;
  ConexionPtr c;
  ConectaBdD(c, b.Conexion(), base);
  const QString n = QString::number(porRegistro);
  Ejecuta(c, "drop database if exists bench_fila_t");
  Ejecuta(c, "drop database if exists bench_fila_v");
  Ejecuta(c, "create database bench_fila_t");
  Ejecuta(c, "create database bench_fila_v");
  for (const char* tabla : {"tickets", "ticketsdetalle", "devolucionpdv", "devolucionpdvdet", "sistema"}) {
    Ejecuta(c, QStringLiteral("create table bench_fila_v.%1 like %2.%1").arg(tabla, viva2));
    if (QString(tabla) != "sistema")
      Ejecuta(c, QStringLiteral("create table bench_fila_t.%1 like %2.%1").arg(tabla, viva2));
  }
  Ejecuta(c, "insert into bench_fila_v.sistema select * from " + viva2 + ".sistema");
  Ejecuta(c, "insert into bench_fila_v.tickets select * from " + viva2 + ".tickets where Venta <= 100000");
  Ejecuta(c, "insert into bench_fila_t.tickets select * from " + t2 + ".tickets where Venta <= " + n);
  Ejecuta(c, "insert into bench_fila_t.ticketsdetalle select * from " + t2 + ".ticketsdetalle where Venta <= " + n);
  Ejecuta(c, "insert into bench_fila_t.devolucionpdv select * from " + t2 + ".devolucionpdv where Devolucion <= " +
                 QString::number(porRegistro / 10));
  Ejecuta(c, "insert into bench_fila_t.devolucionpdvdet select * from " + t2 +
                 ".devolucionpdvdet where Devolucion <= " + QString::number(porRegistro / 10));
  ResultadoPtr r = c->Ejecuta("select count(*) from " + t2 + ".tickets");
  const double total = r->CampoN(0).Valor().toDouble();
  b.cMiBase = "bench_fila_v";
  OpcionesAcumulacion op;
  op.porRegistro = true;
  ResumenAcumulacion resumen;
  QElapsedTimer t;
  Asienta();
  t.start();
  const bool ok = AcumulaVentas("bench_fila_t", QString(), resumen, op);
  const double fila = Segundos(t);
  Ejecuta(c, "drop database if exists bench_fila_v");
  libQTRM().CierraBdD(c);
  if (!ok || resumen.ventas.agregados != porRegistro) {
    std::fprintf(stderr, "la acumulación registro por registro no terminó bien\n");
    return 1;
  }
  std::printf("registro por registro, %ld tickets: %.2f s (%.2f ms por ticket)\n", porRegistro, fila,
              1000.0 * fila / static_cast<double>(porRegistro));
  // Per ticket (with its lines and its share of the returns), extrapolated.
  const double copia = qEnvironmentVariable("COPIA_SEGUNDOS").toDouble();
  if (copia > 0)
    std::printf("registro por registro a escala (%.0f tickets): %.1f veces la copia\n", total,
                fila * (total / static_cast<double>(porRegistro)) / copia);
  std::printf("memoria residente máxima (registro por registro): %.1f MB\n", MemoriaMaxima());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 6) {
    std::fprintf(stderr, "uso: %s PUERTO VIVA1 TEMPORAL1 VIVA2 TEMPORAL2 [POR_REGISTRO]\n", argv[0]);
    return 2;
  }
  Terminal terminal(stderr);
  InterfazConsola interfaz(terminal, true, false);
  PonInterfaz(&interfaz);
  BasesDD& b = Bases();
  b.cRuta = QStringLiteral("127.0.0.1");
  b.cPuerto = QString::fromLocal8Bit(argv[1]);
  b.cUsuario = QStringLiteral("root");
  const QString viva1 = argv[2], temporal1 = argv[3], viva2 = argv[4], temporal2 = argv[5];
  const long porRegistro = argc > 6 ? std::atol(argv[6]) : 0;

  try {
    if (qEnvironmentVariableIsSet("SOLO_POR_REGISTRO")) return PorRegistro(b, viva2, temporal2, porRegistro);
    // The merge.
    b.cMiBase = viva1;
    ResumenAcumulacion resumen;
    QElapsedTimer t;
    Asienta();
    t.start();
    OpcionesAcumulacion opciones;
    if (qEnvironmentVariableIsSet("VENTAS_POR_BLOQUE"))
      opciones.ventasPorBloque = qEnvironmentVariableIntValue("VENTAS_POR_BLOQUE");
    const bool ok = AcumulaVentas(temporal1, QString(), resumen, opciones);
    const double acumula = Segundos(t);
    const double resumenTotal = static_cast<double>(resumen.ventas.agregados);
    for (const QString& l : TextoAcumulacion(resumen)) std::printf("%s\n", l.toUtf8().constData());
    if (!ok) {
      std::fprintf(stderr, "la acumulación no terminó bien\n");
      return 1;
    }

    QString base = viva2;
    ConexionPtr c;
    ConectaBdD(c, b.Conexion(), base);
    const QString t2 = temporal2;

    // The same backup a second time: every sale is found already merged.
    Ejecuta(c, "drop database if exists temporalita9");
    Ejecuta(c, "create database temporalita9");
    for (const char* tabla : {"tickets", "ticketsdetalle", "devolucionpdv", "devolucionpdvdet"}) {
      Ejecuta(c, QStringLiteral("create table temporalita9.%1 like %2.%1").arg(tabla, t2));
      Ejecuta(c, QStringLiteral("insert into temporalita9.%1 select * from %2.%1").arg(tabla, t2));
    }
    Asienta();
    t.restart();
    ResumenAcumulacion segunda;
    AcumulaVentas("temporalita9", QString(), segunda, opciones);
    const double otraVez = Segundos(t);
    if (segunda.ventas.agregados + segunda.devoluciones.agregados != 0 || segunda.ventas.omitidos != resumenTotal) {
      std::fprintf(stderr, "la segunda acumulación agregó ventas\n");
      return 1;
    }

    // The same rows copied by the server.
    Asienta();
    t.restart();
    Ejecuta(c, "insert into tickets (Venta,Fecha,Hora,Usuario,Facturada,Descuento,Autorizo,Efectivo,TC,Tarjeta,"
               "Banco,Nombre,Vendedor,Total,IVA,Adicional,Cliente,Venta2) select Venta+1000000,Fecha,Hora,"
               "Usuario,Facturada,Descuento,Autorizo,Efectivo,TC,Tarjeta,Banco,Nombre,Vendedor,Total,IVA,"
               "Adicional,Cliente,Venta from " + t2 + ".tickets order by Venta");
    Ejecuta(c, "insert into ticketsdetalle (Venta,Partida,Fecha,Hora,Producto,Descrip,Cantidad,Precio,Usuario,"
               "Descuento,CostoProm,Precio1,IVA,Adicional,ImpI,ImpA,Estatus,Suprimida,Devueltos,ClaveAlterna)"
               " select Venta+1000000,Partida,Fecha,Hora,Producto,Descrip,Cantidad,Precio,Usuario,Descuento,"
               "CostoProm,Precio1,IVA,Adicional,ImpI,ImpA,Estatus,Suprimida,Devueltos,ClaveAlterna from " + t2 +
               ".ticketsdetalle order by Venta,Partida");
    Ejecuta(c, "insert into devolucionpdv (Devolucion,Fecha,Hora,Usuario,Descuento,Autorizo,Vendedor,Total,IVA,"
               "Adicional,Ticket,Devolucion2) select Devolucion+1000000,Fecha,Hora,Usuario,Descuento,Autorizo,"
               "Vendedor,Total,IVA,Adicional,Ticket,Devolucion from " + t2 + ".devolucionpdv order by Devolucion");
    Ejecuta(c, "insert into devolucionpdvdet (Devolucion,Partida,Fecha,Hora,Producto,Descrip,Cantidad,Precio,"
               "Usuario,Descuento,CostoProm,Precio1,IVA,Adicional,ImpI,ImpA,Ticket,PartidaTicket) select "
               "Devolucion+1000000,Partida,Fecha,Hora,Producto,Descrip,Cantidad,Precio,Usuario,Descuento,"
               "CostoProm,Precio1,IVA,Adicional,ImpI,ImpA,Ticket,PartidaTicket from " + t2 +
               ".devolucionpdvdet order by Devolucion,Partida");
    const double copia = Segundos(t);
    std::printf("acumulación:             %.2f s\n", acumula);
    std::printf("insert into ... select:  %.2f s\n", copia);
    std::printf("el mismo respaldo otra vez (nada que agregar): %.2f s\n", otraVez);
    std::printf("proporción (acumulación / copia): %.2f\n", acumula / copia);
    std::printf("memoria residente máxima: %.1f MB\n", MemoriaMaxima());

    libQTRM().CierraBdD(c);
  } catch (const Falla& f) {
    std::fprintf(stderr, "Error No. %d: %s\n", f.Numero(), f.Descripcion().toUtf8().constData());
    return 1;
  }
  return 0;
}
