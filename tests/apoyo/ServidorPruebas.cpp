/*
 * Finds a test process's MariaDB server folder, takes an flock on it for the life of the process,
 * starts it through scripts/servidor.sh when it does not answer, and reads its port from the
 * folder's "puerto" file. Setup SQL does not use ODBC: it goes to the mariadb command-line client
 * over the folder's Unix socket as stdin, and output comes back as tab-separated lines. Stopping
 * and restarting run the same script with the same folder and port. Every failure of the script,
 * the client or a file throws std::runtime_error.
 */
#include "apoyo/ServidorPruebas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <fcntl.h>
#include <sys/file.h>
#include <stdexcept>

#include "lib/BasesDD.h"

namespace restaura::pruebas {

namespace {

QString Script() { return QStringLiteral(RESTAURA_FUENTES "/scripts/servidor.sh"); }

}  // namespace

// Each entorno_ entry is split at its first '=': "A=b=c" sets A to "b=c". Channels are merged so
// that the error message carries both outputs. A timeout after 120 s, a crash or a nonzero exit
// all throw.
void ServidorPruebas::CorreScript(const QStringList& args) const {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  for (const QString& v : entorno_) e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
  p.setProcessEnvironment(e);
  p.start(Script(), args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error(("servidor.sh " + args.join(' ') + ": " +
                              QString::fromUtf8(p.readAll())).toStdString());
}

namespace {

// The run's servers, one folder each (tests/servidor.cmake).
QString Servidores() { return QStringLiteral(RESTAURA_BINARIOS "/servidores-pruebas"); }

// The server ctest handed to this test: the first resource of its group,
// "id:<name>,slots:1", names its folder. Empty when the test runs without
// ctest's resources.
QString CarpetaAsignada() {
  // Example: when CTEST_RESOURCE_GROUP_0 starts with "srv", CTEST_RESOURCE_GROUP_0_SRV is read. If
  // that holds "id:3,slots:1", the folder is Servidores()+"/3".
  const QString tipo = qEnvironmentVariable("CTEST_RESOURCE_GROUP_0").section(QLatin1Char(','), 0, 0);
  if (tipo.isEmpty()) return {};
  const QString recurso =
      qEnvironmentVariable(("CTEST_RESOURCE_GROUP_0_" + tipo.toUpper()).toLatin1().constData());
  const QString id = recurso.section(QLatin1Char(','), 0, 0);
  // The id must be "id:" followed by at least one character.
  if (!id.startsWith(QLatin1String("id:")) || id.size() == 3)
    throw std::runtime_error(("recurso de ctest ilegible: " + recurso).toStdString());
  return Servidores() + QLatin1Char('/') + id.mid(3);
}

// The server ctest assigned; else the folder RESTAURA_SERVIDOR_PRUEBAS names
// (a test run by hand against a server of one's own); else the first one.
QString CarpetaDeLaPrueba() {
  QString carpeta = CarpetaAsignada();
  if (carpeta.isEmpty()) carpeta = qEnvironmentVariable("RESTAURA_SERVIDOR_PRUEBAS");
  if (carpeta.isEmpty()) carpeta = Servidores() + QStringLiteral("/1");
  return QDir(carpeta).absolutePath();
}

// Holds the server of `carpeta` for this process until it ends: a test run
// by hand, or a ctest run without the resource file, waits for the one using
// it instead of changing its databases under it. Returns the folder.
QString Aparta(const QString& carpeta) {
  QDir().mkpath(carpeta);
  const QByteArray ruta = QFile::encodeName(carpeta + QStringLiteral("/en-uso"));
  // The descriptor is never closed, so the lock lasts until the process ends. LOCK_EX blocks while
  // another process holds it. O_CLOEXEC keeps the lock out of the script and client child
  // processes.
  const int fd = ::open(ruta.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
    throw std::runtime_error(("no se aparta el servidor " + carpeta).toStdString());
  return carpeta;
}

}  // namespace

// Aparta runs before the delegated constructor, so the server is started and read only while the
// lock is held.
ServidorPruebas::ServidorPruebas() : ServidorPruebas(Aparta(CarpetaDeLaPrueba()), {}) {
  // The driver registered for every connection of the test process.
  qputenv("ODBCSYSINI", QFile::encodeName(carpeta_ + QStringLiteral("/odbc")));
}

ServidorPruebas::ServidorPruebas(const QString& carpeta, const QStringList& entorno) : entorno_(entorno) {
  carpeta_ = QDir(carpeta).absolutePath();
  QDir().mkpath(carpeta_);
  // The script is run only when "estado" fails. The port file is read in either case.
  if (!Responde()) CorreScript({QStringLiteral("arranca"), carpeta_});
  QFile f(carpeta_ + QStringLiteral("/puerto"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no se sabe el puerto del servidor");
  // Text that is not a number gives port 0.
  puerto_ = QString::fromLatin1(f.readAll()).trimmed().toInt();
  LlenaBases();
}

// Built on the first call. If the constructor throws, the next call tries again.
ServidorPruebas& ServidorPruebas::Uno() {
  static ServidorPruebas s;
  return s;
}

void ServidorPruebas::LlenaBases(const QString& miBase) const {
  auto& b = restaura::Bases();
  b.cRuta = QStringLiteral("127.0.0.1");
  b.cPuerto = QString::number(puerto_);
  b.cUsuario = QStringLiteral("root");
  b.cPassword = QString();
  b.cMiBase = miBase;
}

// %1 takes the port and %2 the database name. The name is inserted as given.
QString ServidorPruebas::CadenaODBC(const QString& base) const {
  return QStringLiteral("DRIVER={MySQL ODBC 3.51 Driver};SERVER=127.0.0.1;PORT=%1;DATABASE=%2;"
                        "UID=root;PWD=;CHARSET=utf8mb4;")
      .arg(puerto_)
      .arg(base);
}

QString ServidorPruebas::Cliente(const QStringList& extra, const QByteArray& entrada) const {
  // A deep folder has its socket elsewhere, behind a link (paths of sockets are short).
  QString socket = carpeta_ + QStringLiteral("/mysqld.sock");
  QFileInfo info(socket);
  if (info.isSymLink()) socket = info.symLinkTarget();
  // --no-defaults ignores option files. -N drops column headers, -B gives tab-separated rows, and
  // --raw leaves values unescaped.
  QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket,
                   QStringLiteral("--user=root"), QStringLiteral("--default-character-set=utf8mb4"),
                   QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("--raw")};
  // A single extra argument, the database name, becomes the client's default database.
  args += extra;
  QProcess p;
  p.start(QStringLiteral("mariadb"), args);
  if (!p.waitForStarted(10000)) throw std::runtime_error("no arranca el cliente mariadb");
  p.write(entrada);
  // Closing the write channel gives the client end of input, so it runs the script and exits.
  p.closeWriteChannel();
  // The client has 5 minutes. On failure the message holds its stderr and the first 400 bytes of
  // the input.
  if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw std::runtime_error(("mariadb: " + QString::fromUtf8(p.readAllStandardError()) + "\n" +
                              QString::fromUtf8(entrada.left(400)))
                                 .toStdString());
  return QString::fromUtf8(p.readAllStandardOutput());
}

void ServidorPruebas::Ejecuta(const QString& sql, const QString& base) const {
  QStringList a;
  if (!base.isEmpty()) a << base;
  Cliente(a, sql.toUtf8());
}

void ServidorPruebas::EjecutaArchivo(const QString& ruta, const QString& base) const {
  QFile f(ruta);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(("no se lee " + ruta).toStdString());
  QStringList a;
  if (!base.isEmpty()) a << base;
  Cliente(a, f.readAll());
}

QStringList ServidorPruebas::Consulta(const QString& sql, const QString& base) const {
  QStringList a;
  if (!base.isEmpty()) a << base;
  QString s = Cliente(a, sql.toUtf8());
  // Example: "1\tA\n2\tB\n" gives ["1\tA","2\tB"]. Empty output gives an empty list rather than
  // [""].
  if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
  if (s.isEmpty()) return {};
  return s.split(QLatin1Char('\n'));
}

QString ServidorPruebas::Valor(const QString& sql, const QString& base) const {
  QStringList l = Consulta(sql, base);
  // The whole first row is returned, with tabs included when there are several columns.
  return l.isEmpty() ? QString() : l.first();
}

void ServidorPruebas::CreaBase(const QString& nombre) const {
  // The name goes in backquotes. Drop and create run in one client call.
  Ejecuta(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1`;").arg(nombre));
}

void ServidorPruebas::BorraBase(const QString& nombre) const {
  Ejecuta(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(nombre));
}

void ServidorPruebas::CargaGeneral() const {
  EjecutaArchivo(QStringLiteral(RESTAURA_FUENTES "/scripts/esquema/general.sql"));
}

QStringList ServidorPruebas::SentenciasEmpresa() const {
  QFile f(QStringLiteral(RESTAURA_FUENTES "/scripts/esquema/empresa.sql"));
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no se lee empresa.sql");
  // empresa.sql runs against duruzerivorar, and each nonblank line of its output is taken as one
  // statement.
  QString s = Cliente({QStringLiteral("duruzerivorar")}, f.readAll());
  if (s.endsWith(QLatin1Char('\n'))) s.chop(1);
  return s.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ServidorPruebas::CreaEmpresa(const QString& nombre) const {
  // The statements are read before the base is dropped, so a failure here leaves an existing base
  // untouched.
  QStringList sentencias = SentenciasEmpresa();
  CreaBase(nombre);
  Ejecuta(sentencias.join(QLatin1Char('\n')), nombre);
}

void ServidorPruebas::Detiene() const { CorreScript({QStringLiteral("detiene"), carpeta_}); }

void ServidorPruebas::Arranca() const {
  // The port is passed so that the restarted server listens where puerto_ and the connection
  // settings already point.
  CorreScript({QStringLiteral("arranca"), carpeta_, QString::number(puerto_)});
}

bool ServidorPruebas::Responde() const {
  // QProcess::execute returns a negative value when the script cannot run, and that also counts as
  // not answering.
  return QProcess::execute(Script(), {QStringLiteral("estado"), carpeta_}) == 0;
}

}  // namespace restaura::pruebas
