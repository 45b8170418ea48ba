// Rebuild benchmark: the copy of a table whose columns differ from the
// reference (as the structure verification rebuilds it) against the server's
// own "Insert into ... select" of the same rows, in one run on one server.
//
//   reconstruccion PUERTO [FILAS]
//
// ODBCSYSINI must name the folder where the driver is registered (the script
// reconstruccion.sh starts a private server and sets it).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "db/TempDeODBC.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "restore/VerificaEstructuras.h"
#include "consola/VistaConsola.h"
#include "lib/BasesDD.h"

using namespace restaura;

namespace {

class BarraCuenta : public CuadroPorcentaje {
 public:
  void Dibuja(int p) override {
    if (p < ultimo) retrocede = true;
    ultimo = p;
    ++dibujos;
  }
  int dibujos = 0, ultimo = 0;
  bool retrocede = false;
};

QString Uno(ConexionPtr& cnn, const QString& sql) {
  ResultadoPtr r = cnn->Ejecuta(sql);
  r->Primero();
  return r->CampoN(r->CuentaCampos() - 1).Valor();
}

// today's columns of a sales ticket; the old table lacks Venta2 and Caja and
// has a column the reference dropped
const char* kHoy =
    "(Venta INT(11) default 0, Fecha DATE default '0000-00-00', Hora TIME default '00:00:00', "
    "Usuario VARCHAR(20) default '', Total DECIMAL(12,2) default 0, Descuento DOUBLE default 0, "
    "Nombre VARCHAR(60) default '', Cliente VARCHAR(15) default '', Venta2 INT(11) default 0, "
    "Caja SMALLINT(6) default 1, PRIMARY KEY (Venta), KEY Fecha (Fecha))";

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "uso: %s PUERTO [FILAS]\n", argv[0]);
    return 2;
  }
  const long filas = argc > 2 ? std::atol(argv[2]) : 1000000;
  Terminal terminal(stderr);
  InterfazConsola interfaz(terminal, false, false);
  PonInterfaz(&interfaz);
  Bases().cRuta = QStringLiteral("127.0.0.1");
  Bases().cPuerto = QString::fromLatin1(argv[1]);
  Bases().cUsuario = QStringLiteral("root");

  ConexionPtr cnn;
  QString base = QStringLiteral("mysql");
  ConectaBdD(cnn, Bases().Conexion(), base);
  if (!cnn->Abierta()) return 1;
  cnn->Ejecuta(QStringLiteral("Drop database if exists benchreconstruccion"));
  cnn->Ejecuta(QStringLiteral("Create database benchreconstruccion"));
  cnn->Ejecuta(QStringLiteral("Use benchreconstruccion"));
  cnn->Ejecuta(QStringLiteral(
      "Create table viejo (Venta INT(11) default 0, Fecha DATE default '0000-00-00', "
      "Hora TIME default '00:00:00', Usuario VARCHAR(20) default '', Total DECIMAL(12,2) default 0, "
      "Descuento DOUBLE default 0, Nombre VARCHAR(60) default '', Cliente VARCHAR(15) default '', "
      "Obsoleta VARCHAR(10) default 'x', PRIMARY KEY (Venta)) ENGINE=MyISAM"));
  // Every tenth row has NULLs, and names carry quotes and backslashes.
  cnn->Ejecuta(QStringLiteral(
                   "Insert into viejo select seq, if(seq % 10 = 0, NULL, '2013-01-01' + interval (seq % 900) day), "
                   "sec_to_time(seq % 86400), concat('CAJA', seq % 7), if(seq % 10 = 0, NULL, (seq % 100000) / 100), "
                   "(seq % 13) / 7, if(seq % 10 = 0, NULL, concat('Cliente O''Brien \\\\ ', seq)), "
                   "concat('C', seq % 5000), 'obsoleta' from seq_1_to_%1")
                   .arg(filas));
  for (const char* t : {"reconstruida", "servidor"})
    cnn->Ejecuta(QStringLiteral("Create table %1 %2 ENGINE=MyISAM").arg(QLatin1String(t), QLatin1String(kHoy)));
  cnn->Ejecuta(QStringLiteral("Flush tables"));

  BarraCuenta barra;
  QElapsedTimer reloj;
  reloj.start();
  const std::int64_t copiadas = CopiaRegistros(cnn, QStringLiteral("viejo"), QStringLiteral("reconstruida"), &barra);
  const double tCopia = reloj.nsecsElapsed() / 1e9;

  const QString columnas = QStringLiteral("Venta,Fecha,Hora,Usuario,Total,Descuento,Nombre,Cliente");
  reloj.restart();
  cnn->Ejecuta(QStringLiteral("Insert into servidor (%1) select %1 from viejo").arg(columnas));
  const double tServidor = reloj.nsecsElapsed() / 1e9;

  // What the row-by-row copy writes: NULLs become the empty value of their
  // type; everything else as it was.
  const QString esperado = Uno(cnn, QStringLiteral(
      "Select count(*), sum(crc32(concat_ws('|', Venta, coalesce(Fecha, '0000-00-00'), Hora, Usuario, "
      "coalesce(Total, 0), Descuento, coalesce(Nombre, ''), Cliente, 0, 1))) from viejo"));
  const QString obtenido = Uno(cnn, QStringLiteral(
      "Select count(*), sum(crc32(concat_ws('|', Venta, Fecha, Hora, Usuario, Total, Descuento, Nombre, "
      "Cliente, Venta2, Caja))) from reconstruida"));
  const bool igual = esperado == obtenido && copiadas == filas;

  // The row-by-row copy, on a sample, for scale.
  const long muestra = std::min<long>(filas, 20000);
  cnn->Ejecuta(QStringLiteral("Create table filaxfila %1 ENGINE=MyISAM").arg(QLatin1String(kHoy)));
  ResultadoPtr origen, destino;
  QString to = QStringLiteral("viejo limit %1").arg(muestra), td = QStringLiteral("filaxfila"), c1, c2;
  AbreTabla(origen, cnn, to, c1);
  AbreTabla(destino, cnn, td, c2);
  reloj.restart();
  for (origen->Primero(); !origen->FinDeDatos(); origen->Siguiente()) PasaCampos(origen, destino, cnn, td);
  const double tFila = reloj.nsecsElapsed() / 1e9 * static_cast<double>(filas) / static_cast<double>(muestra);

  cnn->Ejecuta(QStringLiteral("Drop database benchreconstruccion"));
  libQTRM().CierraBdD(cnn);

  std::printf("Filas: %ld (columnas distintas de la referencia)\n", filas);
  std::printf("Reconstrucción (CopiaRegistros):      %7.2f s\n", tCopia);
  std::printf("Insert into ... select del servidor:  %7.2f s\n", tServidor);
  std::printf("Proporción (reconstrucción / servidor): %.2f\n", tCopia / tServidor);
  std::printf("Fila por fila (PasaCampos), estimado de %ld filas: %.1f s\n", muestra, tFila);
  std::printf("Barra: %d dibujos, termina en %d%s\n", barra.dibujos, barra.ultimo,
              barra.retrocede ? ", RETROCEDE" : "");
  std::printf("Contenido igual al de la copia fila por fila: %s\n", igual ? "sí" : "NO");
  return igual && barra.ultimo == 100 && !barra.retrocede && barra.dibujos > 2 ? 0 : 1;
}
