/*
 * Implements the fault-scenario fixture and its helpers. SetUp builds a temporary root with
 * backup, program and product folders, fills the live company on the shared test server, and
 * writes the settings a copied console binary reads. EmpacaBase packs a server database into a
 * set, and the restore then runs through the console (Consola, ConsolaEnTerminal) or in this
 * process (Engine). FotoAntes records checksums, rows and file listings that ArchivosFuera,
 * VivaIntacta, VivaReemplazada and VivaAcumulada compare against afterwards, so it must run before
 * the restore and the checks after. CompruebaFalla and CompruebaExito turn the comparisons into
 * expectations and keep the fields that EscribeResultado appends as one tab-separated line.
 */
#include "apoyo/Faltas.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <signal.h>

#include "apoyo/InterfazGuion.h"
#include "apoyo/VistaPrueba.h"
#include "backup/Respaldo.h"
#include "db/Odbc.h"
#include "lib/Biblioteca.h"
#include "lib/BasesDD.h"
#include "lib/Costuras.h"
#include "startup/Componentes.h"

namespace restaura::pruebas {

// Any box titled "Restaurar" gets Yes. Every other box gets the giving-up button of its button
// set, and a box with neither set gets OK.
Boton ConfirmaYRinde(const Caja& c) {
  if (c.titulo == QStringLiteral("Restaurar")) return Boton::Si;
  if (c.botones == Botones::AceptarCancelar) return Boton::Cancelar;
  if (c.botones == Botones::SiNo) return Boton::No;
  return Boton::Aceptar;
}

namespace {

// Writes a settings file; throws, since SetUp cannot go on without it.
void GrabaAjustes(const QString& ruta, const QByteArray& datos) {
  QFile f(ruta);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(datos) != datos.size())
    throw std::runtime_error("no se pudo escribir " + ruta.toStdString());
}

// Quotes for a POSIX shell: each inner quote becomes '\'' (close, escaped quote, reopen), so it's
// becomes 'it'\''s'.
QString Comillas(const QString& s) {
  QString r = s;
  r.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + r + QLatin1Char('\'');
}

// Files the server writes on its own in its data directory. Only these
// names: a hostile catalog entry could aim at any other.
bool EsDelServidor(const QString& relativa) {
  // Paths are relative to the data directory. The first group matches whole system-database
  // folders, the second only top-level files, "#sql" names match at any depth, and db.opt matches
  // one folder down.
  static const QRegularExpression propios(QStringLiteral(
      "^(mysql|performance_schema|sys|test)/"
      "|^(aria_log[^/]*|ddl_recovery[^/]*|ib_[^/]*|ibdata[0-9]+|ibtmp[0-9]+|multi-master\\.info"
      "|mysql_upgrade_info|mariadb_upgrade_info|tc\\.log|[^/]*\\.pid|[^/]*\\.err)$"
      "|(^|/)#sql|^[^/]+/db\\.opt$"));
  return propios.match(relativa).hasMatch();
}

// The same for the server's own folder (the data directory is watched apart).
bool EsDeLaCarpetaDelServidor(const QString& relativa) {
  static const QRegularExpression propios(QStringLiteral(
      "^(datos|odbc|tmp)/|^(error\\.log|instalacion\\.log|mysqld\\.pid|mysqld\\.sock|puerto)$"));
  return propios.match(relativa).hasMatch();
}

// The journal the console keeps beside its settings grows with every run.
bool EsLaBitacora(const QString& relativa) { return relativa == QStringLiteral("programa/Restaura.log"); }

// The scenarios run once more on a server of another default engine (the
// InnoDB run) keep a tally of their own: the last line of a scenario counts.
QString ArchivoResultados() {
  // When MOTOR_PREDETERMINADO is unset or "myisam" the file is resultados.tsv; when it is InnoDB
  // the name becomes resultados-innodb.tsv.
  const QString motor = qEnvironmentVariable("MOTOR_PREDETERMINADO").toLower();
  const QString variante = motor.isEmpty() || motor == QStringLiteral("myisam") ? QString() : "-" + motor;
  return QStringLiteral(RESTAURA_BINARIOS "/faltas/resultados") + variante + QStringLiteral(".tsv");
}

// The PID of the first child of a process (the program that `script` runs).
qint64 Hijo(qint64 pid) {
  // Reads the proc children list of the main thread. A file that cannot be read gives 0, and so
  // does an empty list, since an empty first field converts to 0.
  QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> l = f.readAll().trimmed().split(' ');
  return l.isEmpty() ? 0 : l.first().toLongLong();
}

}  // namespace

// Splits on newlines, shortens each line and joins them again, so line count and order are kept.
std::string Resumen(const QString& texto) {
  QStringList r;
  for (QString l : texto.split(QLatin1Char('\n'))) {
    // A progress line is the same line redrawn: its last state is enough.
    const qsizetype cr = l.lastIndexOf(QLatin1Char('\r'), l.size() - 2);
    if (cr >= 0) l = l.mid(cr + 1);
    // A long line keeps only its last 300 characters behind an ellipsis.
    if (l.size() > 300) l = QStringLiteral("…") + l.right(300);
    r << l;
  }
  return r.join(QLatin1Char('\n')).toStdString();
}

Sumas SumasDeBase(const QString& base) {
  Sumas r;
  ServidorPruebas& s = ServidorPruebas::Uno();
  const QStringList tablas = s.Consulta(QStringLiteral("SHOW TABLES FROM `%1`").arg(base));
  // A database with no tables yields an empty map, and CHECKSUM TABLE is not run.
  if (tablas.isEmpty()) return r;
  QStringList nombres;
  for (const QString& t : tablas) nombres << QStringLiteral("`%1`.`%2`").arg(base, t);
  for (const QString& fila : s.Consulta(QStringLiteral("CHECKSUM TABLE ") + nombres.join(','))) {
    const QStringList c = fila.split(QLatin1Char('\t'));
    // Each row comes as "base.table<TAB>checksum"; the key is the lowercased text after the first
    // dot.
    r[c.value(0).section(QLatin1Char('.'), 1).toLower()] = c.value(1);
  }
  return r;
}

Listado ListaArchivos(const QString& carpeta, const std::function<bool(const QString&)>& ignora) {
  Listado r;
  const QDir raiz(carpeta);
  // Hidden and system files are listed too, so dot-files written by a run are caught.
  QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString ruta = it.next();
    const QString relativa = raiz.relativeFilePath(ruta);
    if (ignora && ignora(relativa)) continue;
    const QFileInfo info(ruta);
    DatosArchivo d;
    // A symbolic link is recorded with length -1 and no MD5 and is never read through. A file that
    // cannot be opened keeps its size and an empty MD5.
    d.largo = info.isSymLink() ? -1 : info.size();
    QFile f(ruta);
    if (!info.isSymLink() && f.open(QIODevice::ReadOnly)) {
      QCryptographicHash h(QCryptographicHash::Md5);
      h.addData(&f);
      d.md5 = h.result();
    }
    r[relativa] = d;
  }
  return r;
}

Listado ArchivosDeEmpresa(const QString& carpeta) {
  // Leaves out the top-level db.opt and any path starting with a dot.
  return ListaArchivos(carpeta, [](const QString& r) { return r == QStringLiteral("db.opt") || r.startsWith(u'.'); });
}

QStringList Diferencias(const Listado& antes, const Listado& despues) {
  QStringList r;
  // New and changed paths come first, taken from the later listing, and removed paths after;
  // identical entries are not reported.
  for (const auto& [ruta, d] : despues) {
    auto i = antes.find(ruta);
    if (i == antes.end()) r << ruta + QStringLiteral(" (nuevo)");
    else if (!(i->second == d)) r << ruta + QStringLiteral(" (cambió)");
  }
  for (const auto& [ruta, d] : antes)
    if (!despues.count(ruta)) r << ruta + QStringLiteral(" (borrado)");
  return r;
}

void EscenarioFalla::SetUp() {
  // A fresh temporary root for each test; the three working folders are created under it.
  raiz_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(raiz_->isValid());
  datos_ = srv.Datos();
  respaldos_ = Raiz() + QStringLiteral("/respaldos/");
  programa_ = Raiz() + QStringLiteral("/programa/");
  producto_ = Raiz() + QStringLiteral("/producto/");
  for (const QString& c : {respaldos_, programa_, producto_}) QDir().mkpath(c);
  srv.LlenaBases(Viva());
  Biblioteca::QuitaFallas();
  FallaProgramada::Quita();

  // Leftovers of an earlier scenario.
  for (const QString& d : QDir(datos_).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (d.startsWith(QStringLiteral("temporalita")) || d == QStringLiteral("dsh") + Viva())
      QDir(datos_ + d).removeRecursively();
  }
  srv.CargaGeneral();
  // PreparaViva is virtual, so a derived scenario can shape the live company; it runs after the
  // general data is loaded.
  PreparaViva();

  // The console program in a folder of its own, with settings that point at
  // the run's server; every key present, so that the start-up writes nothing.
  const QString ejecutable = QStringLiteral(RESTAURA_BINARIOS "/restaura-consola");
  ASSERT_TRUE(QFile::exists(ejecutable)) << "build restaura-consola first";
  ASSERT_TRUE(QFile::copy(ejecutable, programa_ + QStringLiteral("restaura-consola")));
  varnel5::Utilerias u;
  // The console reads this file beside its binary, so the copy in programa_ is directed at this
  // run's data directory and product folder.
  GrabaAjustes(programa_ + QStringLiteral("Restaura.ini"),
        (QStringLiteral("[Configuración]\nURL de los datos del sistema=") + datos_ +
         QStringLiteral("\nRuta de Ondaro Rededed=") + producto_ + QStringLiteral("\n"))
            .toUtf8());
  GrabaAjustes(producto_ + QStringLiteral("Registro.ini"),
        (QStringLiteral("[ODW]\r\nMySQLServer=127.0.0.1\r\nservidor=127.0.0.1\r\nMySQLPuerto=%1\r\n"
                        "MySQLUsuario=%2\r\nMySQLPassword=%3\r\n")
             .arg(srv.Puerto())
             .arg(u.Encripta(QStringLiteral("root")), u.Encripta(QString())))
            .toUtf8());
  // Names the live company as the product's current one, which the console then restores into.
  EscribeEmpresaActual(Viva());
}

void EscenarioFalla::EscribeEmpresaActual(const QString& empresa) {
  GrabaAjustes(producto_ + QStringLiteral("Ondaro.ini"),
        (QStringLiteral("[Particulares]\r\nUltima empresa=") + empresa + QStringLiteral("\r\n")).toUtf8());
}

void EscenarioFalla::PreparaViva() { CreaEmpresaConDatos(Viva(), 1); }

void EscenarioFalla::TearDown() {
  // Clears programmed faults and restarts the server if a scenario stopped it. The results line is
  // written only if a check was recorded and not already written under a case name.
  Biblioteca::QuitaFallas();
  FallaProgramada::Quita();
  if (!srv.Responde()) srv.Arranca();
  if (anotado_) EscribeResultado();
}

void EscenarioFalla::CreaEmpresaConDatos(const QString& base, int semilla) const {
  srv.CreaEmpresa(base);
  const QString s = QString::number(semilla);
  // Quotes, backslashes, accents (latin1 tables) and NULLs must all come
  // through a restore unchanged.
  QString sql = QStringLiteral(
      "INSERT INTO clientes (Cliente, Nombre, RFC, Direccion, Telefono, Correo, Credito, Saldo, Alta) VALUES "
      "('C{s}-1', 'O''Hara \"el Ñandú\" {s}', 'RFC\\\\{s}', 'Calle \\\\n Peña 5', NULL, NULL, 1500.50, -20.25, '2013-04-23'),"
      "('C{s}-2', 'José Ángel {s}', NULL, 'a\\\\b\\\\c', '555', 'x@y', 0, 0, NULL);"
      "INSERT INTO productos (Producto, Descrip, Precio1, Existencia) VALUES "
      "('P{s}', 'Café ''molido'' {s}', 12.5, 3), ('Q{s}', NULL, 1, 0);"
      "INSERT INTO sistema (Dato, Contenido, Comentario) VALUES ('Venta', '{s}00', 'folio'), "
      "('DevolucionPdV', '{s}0', NULL);"
      "INSERT INTO configuracion (Dato, Contenido) VALUES ('Empresa', 'Empresa {s} \\\\ S.A.');"
      "INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Nombre, Total, Cliente, Venta2) VALUES "
      "({s}00, '2013-04-2{s}', '10:00:00', 'ana', 'Mostrador ''{s}''', 100.5, 'C{s}-1', 0),"
      "({s}01, '2013-04-2{s}', '11:30:00', 'luis', NULL, 20, NULL, 0);"
      "INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Producto, Descrip, Cantidad, Precio) VALUES "
      "({s}00, 1, '2013-04-2{s}', 'P{s}', 'Café \\\\ ''molido''', 2, 50.25), ({s}00, 2, '2013-04-2{s}', 'Q{s}', NULL, 1, 0),"
      "({s}01, 1, '2013-04-2{s}', 'P{s}', 'Niño', 1, 20);"
      "INSERT INTO devolucionpdv (Devolucion, Fecha, Usuario, Total, Ticket, Devolucion2) VALUES "
      "({s}0, '2013-04-2{s}', 'ana', 20, {s}01, 0);"
      "INSERT INTO devolucionpdvdet (Devolucion, Partida, Fecha, Producto, Descrip, Cantidad, Ticket, PartidaTicket) VALUES "
      "({s}0, 1, '2013-04-2{s}', 'P{s}', 'Devolución', 1, {s}01, 1);"
      "INSERT INTO ticketscomprobacion (Venta, Fecha, Total) VALUES ({s}00, '2013-04-2{s}', 100.5);"
      "INSERT INTO tckpendientes (Pendiente, Partida, Producto, Nombre) VALUES ({s}, 1, 'P{s}', 'Pendiente');"
      "FLUSH TABLES;");
  // Every {s} becomes the seed, so with seed 2 the tickets are 200 and 201 dated '2013-04-22', and
  // two companies differ in every keyed value.
  srv.Ejecuta(sql.replace(QStringLiteral("{s}"), s), base);
}

SetRespaldo EscenarioFalla::EmpacaBase(const QString& base, OpcionesRespaldo op) {
  origen = base;
  // Flushes before the checksum and again before the files are read, so the packed table files
  // hold what the checksums describe.
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  sumasOrigen = SumasDeBase(base);
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  QDir carpeta(datos_ + base);
  std::vector<ArchivoRespaldo> archivos;
  // Only the table files: the product's backups carry no db.opt.
  for (ArchivoRespaldo& a : ArchivosDeCarpeta(carpeta.path()))
    if (a.nombre != QStringLiteral("db.opt")) archivos.push_back(std::move(a));
  set = EscribeRespaldo(respaldos_, archivos, op);
  return set;
}

QStringList EscenarioFalla::ArgumentosRestaura(const QString& modo) const {
  // Without a general catalog the default name is still passed.
  return {QStringLiteral("--ruta"), respaldos_, QStringLiteral("--respaldo"),
          set.catalogoGeneral.isEmpty() ? QStringLiteral("abr2313G.CAT") : set.catalogoGeneral,
          QStringLiteral("--modo"), modo, QStringLiteral("--si")};
}

Corrida EscenarioFalla::Consola(const QStringList& argumentos, int esperaMs) {
  QProcess p;
  p.setProgram(programa_ + QStringLiteral("restaura-consola"));
  p.setArguments(argumentos);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  p.closeWriteChannel();  // no terminal: questions get the answer that gives up
  Corrida c;
  // When the wait times out the process is killed, and its crash exit makes salida -1.
  if (!p.waitForFinished(esperaMs)) {
    ADD_FAILURE() << "restaura-consola no terminó";
    p.kill();
    p.waitForFinished();
  }
  c.texto = QString::fromLocal8Bit(p.readAll());
  c.salida = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return c;
}

Corrida EscenarioFalla::ConsolaEnTerminal(
    const QStringList& argumentos,
    const std::function<QByteArray(const QString& salida, bool& matar)>& dialogo) {
  QStringList partes{Comillas(programa_ + QStringLiteral("restaura-consola"))};
  for (const QString& a : argumentos) partes << Comillas(a);
  QProcess p;
  p.setProgram(QStringLiteral("script"));
  // Runs the quoted command line on a pseudo-terminal under script; -e makes script's exit status
  // the program's, and its typescript goes to /dev/null.
  p.setArguments({QStringLiteral("-qec"), partes.join(QLatin1Char(' ')), QStringLiteral("/dev/null")});
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start();
  Corrida c;
  if (!p.waitForStarted()) {
    ADD_FAILURE() << "script (util-linux) is needed";
    return c;
  }
  QByteArray bruto;
  bool muerto = false;
  const qint64 limite = QDateTime::currentMSecsSinceEpoch() + 300000;
  // Polls every 100 ms, and dialogo always gets the whole output so far, not only the new part. It
  // may therefore see the same text several times and must answer from the accumulated state.
  while (p.state() != QProcess::NotRunning) {
    p.waitForReadyRead(100);
    bruto += p.readAll();
    bool matar = false;
    const QByteArray respuesta = dialogo(QString::fromUtf8(bruto), matar);
    // Only the first kill request acts. A killed run reports -1 whatever script's own status is.
    if (matar && !muerto) {
      // The program itself, not the terminal around it: as if the machine
      // had lost it.
      if (qint64 hijo = Hijo(p.processId())) ::kill(static_cast<pid_t>(hijo), SIGKILL);
      else p.kill();
      muerto = true;
    }
    if (!respuesta.isEmpty()) p.write(respuesta);
    // A hard limit of 300000 ms from the start ends the loop with a failure.
    if (QDateTime::currentMSecsSinceEpoch() > limite) {
      ADD_FAILURE() << "restaura-consola no terminó:\n" << bruto.toStdString();
      p.kill();
      break;
    }
  }
  p.waitForFinished();
  bruto += p.readAll();
  c.texto = QString::fromUtf8(bruto);
  c.salida = muerto ? -1 : (p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1);
  return c;
}

FinProceder EscenarioFalla::Engine(Modo modo, const std::function<void()>& alEmpezar) {
  VistaPrueba v(modo, respaldos_, datos_);
  srv.LlenaBases(Viva());
  const auto empresas = LlenaEmpresas(respaldos_, set.catalogoGeneral);
  terminada = false;
  // vista is set before alEmpezar so that fault hooks can reach the running view; it goes back to
  // null once the run ends.
  vista = &v;
  if (alEmpezar) alEmpezar();
  FinProceder fin = FinProceder::Incompleta;
  try {
    fin = ProcedeRestauracion(v, static_cast<int>(BuscaRespaldos(respaldos_).size()), empresas);
  } catch (const FinAplicacion&) {
    terminada = true;
  }
  vista = nullptr;
  Guion().AlProcesar(nullptr);
  return fin;
}

void EscenarioFalla::FotoAntes() {
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  sumasVivaAntes = SumasDeBase(Viva());
  ventasVivaAntes.clear();
  // The sales checksums come from the same snapshot. A sales table absent from it gets an empty
  // entry through operator[].
  for (const QString& t : kTablasVentas) ventasVivaAntes[t] = sumasVivaAntes[t];
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  filasVivaAntes.clear();
  for (const QString& t : {QStringLiteral("tickets"), QStringLiteral("ticketsdetalle"), QStringLiteral("devolucionpdv"),
                           QStringLiteral("devolucionpdvdet")})
    try {
      // Whole rows of the four merged tables, compared later row by row. A missing table leaves an
      // empty list.
      filasVivaAntes[t] = srv.Consulta(QStringLiteral("SELECT * FROM `%1`").arg(t), Viva());
    } catch (const std::runtime_error&) {
      filasVivaAntes[t].clear();  // a live database without sales (the general one)
    }
  // Three listings, each leaving out files that change on their own: the server's files in the
  // data directory, the console's log under the root, and the server's own folder.
  datosAntes_ = ListaArchivos(datos_, EsDelServidor);
  vigiladosAntes_ = ListaArchivos(Raiz(), EsLaBitacora);
  servidorAntes_ = ListaArchivos(srv.Carpeta(), EsDeLaCarpetaDelServidor);
}

QStringList EscenarioFalla::ArchivosFuera() const {
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  // The run's lock file is the program's own, beside the databases.
  const QRegularExpression permitida(
      QStringLiteral("^(temporalita[0-9]+|dsh%1|%1)/|^restaura\\.candado \\(").arg(Viva()));
  QStringList fuera;
  for (const QString& d : Diferencias(datosAntes_, ListaArchivos(datos_, EsDelServidor)))
    if (!permitida.match(d).hasMatch()) fuera << QStringLiteral("datos/") + d;
  // The root listing covers the backup, program and product folders, and every change there
  // counts.
  for (const QString& d : Diferencias(vigiladosAntes_, ListaArchivos(Raiz(), EsLaBitacora))) fuera << d;
  for (const QString& d : Diferencias(servidorAntes_, ListaArchivos(srv.Carpeta(), EsDeLaCarpetaDelServidor)))
    fuera << QStringLiteral("servidor/") + d;
  return fuera;
}

bool EscenarioFalla::VivaIntacta() const {
  // Checksums are compared first; then any changed, new or removed file under the live folder
  // fails the check.
  if (SumasDeBase(Viva()) != sumasVivaAntes) return false;
  srv.Ejecuta(QStringLiteral("FLUSH TABLES"));
  const QString prefijo = Viva() + QLatin1Char('/');
  for (const QString& d : Diferencias(datosAntes_, ListaArchivos(datos_, EsDelServidor)))
    if (d.startsWith(prefijo)) return false;
  return true;
}

bool EscenarioFalla::VivaReemplazada(const Sumas& esperadas, const Sumas& ventasPrevias,
                                     QString& detalle) const {
  const Sumas ahora = SumasDeBase(Viva());
  for (const auto& [tabla, suma] : esperadas) {
    const bool venta = kTablasVentas.contains(tabla);
    // Sales tables must keep the live company's earlier checksum and all other tables the
    // source's; at() throws if ventasPrevias lacks a sales table.
    const QString esperada = venta ? ventasPrevias.at(tabla) : suma;
    auto i = ahora.find(tabla);
    if (i == ahora.end() || i->second != esperada) {
      detalle += QStringLiteral("tabla %1: %2 en vez de %3; ")
                     .arg(tabla, i == ahora.end() ? QStringLiteral("falta") : i->second, esperada);
    }
  }
  // A replacement must leave the dsh<live> folder and no temporalita* folder; each miss adds to
  // detalle.
  if (!QDir(datos_ + QStringLiteral("dsh") + Viva()).exists()) detalle += QStringLiteral("sin carpeta apartada; ");
  for (const QString& d : QDir(datos_).entryList({QStringLiteral("temporalita*")}, QDir::Dirs | QDir::CaseSensitive))
    detalle += QStringLiteral("quedó %1; ").arg(d);
  return detalle.isEmpty();
}

bool EscenarioFalla::ResultadoCorrecto(Modo modo, QString& detalle) const {
  // Only ExceptuandoVentas is judged as a replacement; every other mode is judged as a merge.
  if (modo == Modo::ExceptuandoVentas) return VivaReemplazada(sumasOrigen, ventasVivaAntes, detalle);
  return VivaAcumulada(detalle);
}

bool EscenarioFalla::VivaAcumulada(QString& detalle) const {
  struct Pasada {
    QString cabecera, detalle, numero, marca;
  };
  // Each pass names a header table, its line table, the number column, and the column in which a
  // merged live header keeps the backup's number.
  const Pasada pasadas[] = {{"tickets", "ticketsdetalle", "Venta", "Venta2"},
                            {"devolucionpdv", "devolucionpdvdet", "Devolucion", "Devolucion2"}};
  // Columns of the source table in their stored order, minus the excluded ones (compared
  // case-insensitively).
  auto Columnas = [&](const QString& tabla, const QStringList& fuera) {
    QStringList r;
    for (const QString& c : srv.Consulta(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                                        "TABLE_SCHEMA='%1' AND TABLE_NAME='%2' ORDER BY ORDINAL_POSITION")
                                             .arg(origen, tabla)))
      if (!fuera.contains(c, Qt::CaseInsensitive)) r << c;
    return r;
  };
  // Builds a NULL-safe equality over the columns, so two NULLs count as equal. For example,
  // {Fecha, Total} with v and b gives "v.`Fecha` <=> b.`Fecha` AND v.`Total` <=> b.`Total`".
  auto Iguales = [](const QStringList& cols, const QString& a, const QString& b) {
    QStringList r;
    for (const QString& c : cols) r << QStringLiteral("%1.`%3` <=> %2.`%3`").arg(a, b, c);
    return r.join(QStringLiteral(" AND "));
  };
  for (const Pasada& p : pasadas) {
    // Every header of the backup, once, with its values.
    const QStringList colsC = Columnas(p.cabecera, {p.numero, p.marca});
    // Counts backup headers that do not have exactly one live header whose marker equals the
    // backup number and whose other columns match; 0 means each one arrived once.
    const QString faltan = srv.Valor(
        QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2` b WHERE (SELECT COUNT(*) FROM `%3`.`%2` v WHERE v.`%4` = b.`%5` AND %6) <> 1")
            .arg(origen, p.cabecera, Viva(), p.marca, p.numero, Iguales(colsC, QStringLiteral("v"), QStringLiteral("b"))));
    if (faltan != QStringLiteral("0")) detalle += QStringLiteral("%1: %2 del respaldo no están una vez; ").arg(p.cabecera, faltan);
    // Every line, under its header's new number.
    const QStringList colsD = Columnas(p.detalle, {p.numero});
    // Each backup line, through its header, must match exactly one live line whose header carries
    // that backup number and the same date, with every column but the number equal.
    const QString lineas = srv.Valor(
        QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2` bl JOIN `%1`.`%3` b ON b.`%5` = bl.`%5` WHERE "
                       "(SELECT COUNT(*) FROM `%4`.`%2` vl JOIN `%4`.`%3` v ON v.`%5` = vl.`%5` "
                       "WHERE v.`%6` = b.`%5` AND v.Fecha <=> b.Fecha AND %7) <> 1")
            .arg(origen, p.detalle, p.cabecera, Viva(), p.numero, p.marca,
                 Iguales(colsD, QStringLiteral("vl"), QStringLiteral("bl"))));
    if (lineas != QStringLiteral("0")) detalle += QStringLiteral("%1: %2 del respaldo no están una vez; ").arg(p.detalle, lineas);
    // The live rows of before, still there; nothing else added.
    for (const QString& t : {p.cabecera, p.detalle}) {
      const QStringList ahora = srv.Consulta(QStringLiteral("SELECT * FROM `%1`").arg(t), Viva());
      for (const QString& f : filasVivaAntes.at(t))
        if (!ahora.contains(f)) detalle += QStringLiteral("%1: se perdió la fila %2; ").arg(t, f);
      const int respaldo = srv.Valor(QStringLiteral("SELECT COUNT(*) FROM `%1`.`%2`").arg(origen, t)).toInt();
      // The live count must be the earlier rows plus the backup's; for example, 2 live tickets and
      // 2 packed tickets must give 4.
      if (ahora.size() != filasVivaAntes.at(t).size() + respaldo)
        detalle += QStringLiteral("%1: %2 filas en vez de %3; ")
                       .arg(t)
                       .arg(ahora.size())
                       .arg(filasVivaAntes.at(t).size() + respaldo);
    }
  }
  // The other tables are not touched by a merge (the counters of sistema move).
  const Sumas ahora = SumasDeBase(Viva());
  for (const auto& [tabla, suma] : sumasVivaAntes) {
    // sistema is skipped, as are the tables checked row by row above.
    if (tabla == QStringLiteral("sistema") || filasVivaAntes.count(tabla)) continue;
    if (ahora.count(tabla) == 0 || ahora.at(tabla) != suma) detalle += QStringLiteral("%1 cambió; ").arg(tabla);
  }
  for (const QString& d : QDir(datos_).entryList({QStringLiteral("temporalita*")}, QDir::Dirs | QDir::CaseSensitive))
    detalle += QStringLiteral("quedó %1; ").arg(d);
  return detalle.isEmpty();
}

void EscenarioFalla::CompruebaFalla(bool fallaInformada, const QString& detalle, const QString& caso,
                                    std::optional<bool> intacta) {
  anotado_ = true;
  // Without the caller's judgement, intactness is decided by VivaIntacta.
  intacta_ = intacta ? *intacta : VivaIntacta();
  const QStringList fuera = ArchivosFuera();
  fuera_ = static_cast<int>(fuera.size());
  exitoFalso_ = !fallaInformada;
  const std::string donde = (caso.isEmpty() ? QString() : caso + QStringLiteral(": ")).toStdString();
  EXPECT_TRUE(intacta_) << donde << "la empresa viva cambió tras una falla. " << Resumen(detalle);
  EXPECT_TRUE(fuera.isEmpty()) << donde << "archivos fuera de las carpetas permitidas: "
                               << fuera.join(QStringLiteral(", ")).toStdString();
  EXPECT_TRUE(fallaInformada) << donde << "una falla terminó como éxito. " << Resumen(detalle);
  // A named case writes its line now and clears anotado_, so TearDown does not add a second line.
  if (!caso.isEmpty()) {
    EscribeResultado(caso);
    anotado_ = false;
  }
}

void EscenarioFalla::CompruebaExito(int salida, Modo modo, const QString& texto, bool segunda) {
  anotado_ = true;
  QString detalle;
  // The result is examined only when the exit status is 0.
  const bool correcta = salida == 0 && ResultadoCorrecto(modo, detalle);
  const QStringList fuera = ArchivosFuera();
  // Keeps the larger outside count of the first and second run.
  fuera_ = std::max(fuera_, static_cast<int>(fuera.size()));
  if (segunda) {
    // A second run fills only segunda_; a first run sets intacta_ to overall correctness and
    // records no false success.
    segunda_ = correcta ? 1 : 0;
  } else {
    intacta_ = correcta;
    exitoFalso_ = false;
  }
  EXPECT_EQ(salida, 0) << Resumen(texto);
  EXPECT_TRUE(correcta) << detalle.toStdString() << "\n" << Resumen(texto);
  EXPECT_TRUE(fuera.isEmpty()) << "archivos fuera de las carpetas permitidas: "
                               << fuera.join(QStringLiteral(", ")).toStdString();
}

void EscenarioFalla::EscribeResultado(const QString& caso) {
  // The results folder is created on demand, and if the file cannot be opened the line is silently
  // dropped.
  QDir().mkpath(QFileInfo(ArchivoResultados()).path());
  QFile f(ArchivoResultados());
  if (!f.open(QIODevice::Append)) return;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString nombre = QString::fromLatin1(info->test_suite_name()) + QLatin1Char('.') +
                         QString::fromLatin1(info->name()) +
                         (caso.isEmpty() ? QString() : QLatin1Char('/') + caso);
  // Tab-separated fields: Suite.Test or Suite.Test/caso, intact 1 or 0, count of outside files,
  // false success 1 or 0, second run "-", 0 or 1, and a UTC timestamp.
  f.write(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
              .arg(nombre)
              .arg(intacta_ ? 1 : 0)
              .arg(fuera_)
              .arg(exitoFalso_ ? 1 : 0)
              .arg(segunda_ < 0 ? QStringLiteral("-") : QString::number(segunda_))
              .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate))
              .toUtf8());
}

}  // namespace restaura::pruebas
