/*
 * Checks a database server before a restore writes anything. RevisaServidor logs in to the general
 * database "duruzerivorar" and sorts a failed login three ways: a refused user or a missing
 * general database makes the server unfit, with a text saying what to change, while any other
 * failure only means no connection. Once logged in, it reads lower_case_table_names and datadir
 * and gathers each problem as one line of the result's text. RevisaCarpetaDeDatos decides whether
 * the program's data folder is the server's. ServidorListoParaRestaurar shows the text and stops
 * the restore only for an unfit server.
 */
#include "restore/RequisitosServidor.h"

#include "db/Procesos.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <memory>

#include "db/Odbc.h"
#include "db/TempDeODBC.h"
#include "lib/BasesDD.h"
#include "lib/Interfaz.h"
#include "lib/Plantilla.h"

namespace restaura {

namespace {

// Server errors met when logging in.
constexpr int kBaseDenegada = 1044;   // the user may not use that database
constexpr int kHostDenegado = 1130;   // the user may not come from this host
// The database named in the connection does not exist on the server.
constexpr int kBaseDesconocida = 1049;

// Where the program's user is set, and what it must be allowed to do: the
// statements the restore runs (the README's "El servidor" gives the GRANT
// statements).
const QString kDondeUsuario = QStringLiteral(
    "El usuario y la contraseña con que se conecta el programa son las claves MySQLUsuario y MySQLPassword "
    "de la sección [ODW] del archivo Registro.ini de la carpeta de Ondaro Rededed (sin usuario, root); el "
    "servidor, el puerto y ese usuario deben permitir entrar por TCP desde esta máquina. El usuario necesita "
    "los privilegios que usa la restauración: SELECT, INSERT, UPDATE, CREATE, DROP, ALTER, CREATE TEMPORARY "
    "TABLES y LOCK TABLES sobre 'duruzerivorar', las bases de datos de las empresas y las temporales "
    "'temporalita…', y RELOAD y PROCESS sobre todo el servidor.");

// A blank or all-space user name is reported as root, as kDondeUsuario says the program then
// connects.
QString Usuario(const DatosConexion& datos) {
  return datos.usuario.trimmed().isEmpty() ? QStringLiteral("root") : datos.usuario;
}

// Same device and inode means the same folder even when reached by another path or mount; a path
// that cannot be stat'ed (missing) gives false, so the caller goes on to compare contents.
bool MismaCarpeta(const QString& a, const QString& b) {
  struct stat sa {}, sb {};
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Names of databases that stand in the data directory as folders of the same
// name (the server's virtual ones aside).
bool EsCarpetaDeBase(const QString& nombre) {
  // Names with any character outside letters, digits and underscore stay out of both compared
  // sets, as do the two virtual schemas, whatever their case.
  static const QRegularExpression simple(QStringLiteral("^[A-Za-z0-9_]+$"));
  return simple.match(nombre).hasMatch() && nombre.compare(QLatin1String("information_schema"), Qt::CaseInsensitive) != 0 &&
         nombre.compare(QLatin1String("performance_schema"), Qt::CaseInsensitive) != 0;
}

// Sorted, then cut to eight names: with 11 names the list ends "…, y 3 más".
QString Lista(QStringList nombres) {
  nombres.sort();
  if (nombres.size() > 8) {
    const qsizetype resto = nombres.size() - 8;
    nombres = nombres.mid(0, 8);
    nombres << QStringLiteral("y %1 más").arg(resto);
  }
  return nombres.join(QStringLiteral(", "));
}

// The data directory the program writes into must be the one the server
// reads: the same folder, or a mount of it whose database folders are the
// server's databases. Empty when it is; else why not.
QString RevisaCarpetaDeDatos(Conexion& cnn, const QString& datadir, const QString& rutaDatos) {
  // A match by inode needs no query and no comparison of names.
  if (MismaCarpeta(datadir, rutaDatos)) return {};
  QSet<QString> enServidor, enCarpeta;
  // When the query gives no result, enServidor stays empty and the check below fails.
  if (ResultadoPtr r = cnn.Ejecuta(QStringLiteral("Show databases"))) {
    for (r->Primero(); !r->FinDeDatos(); r->Siguiente())
      if (EsCarpetaDeBase(r->CampoN(0).Valor())) enServidor.insert(r->CampoN(0).Valor());
  }
  const bool existe = QDir(rutaDatos).exists();
  for (const QString& n : QDir(rutaDatos).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
    if (EsCarpetaDeBase(n)) enCarpeta.insert(n);
  // An empty server list never counts as a match. Folder {a,b} against server {a,b,c} fails, and
  // the text below lists c as missing from the folder.
  if (existe && !enServidor.isEmpty() && enServidor == enCarpeta) return {};

  QString texto = Rellena(
      QStringLiteral("La carpeta de datos del programa, 'RRR' (clave «URL de los datos del sistema» de la sección "
                     "[Configuración] de Restaura.ini), no es la carpeta de datos del servidor, 'DDD' (su variable "
                     "datadir): el programa escribiría archivos que el servidor no ve."),
      {{QStringLiteral("RRR"), rutaDatos}, {QStringLiteral("DDD"), datadir}});
  // A missing folder is reported alone, without lists of names.
  if (!existe) {
    texto += QStringLiteral(" La carpeta 'RRR' no existe.").replace(QStringLiteral("RRR"), rutaDatos);
  } else {
    QStringList soloCarpeta, soloServidor;
    for (const QString& n : enCarpeta)
      if (!enServidor.contains(n)) soloCarpeta << n;
    for (const QString& n : enServidor)
      if (!enCarpeta.contains(n)) soloServidor << n;
    if (!soloCarpeta.isEmpty())
      texto += QStringLiteral(" En 'RRR' hay carpetas de bases de datos que el servidor no tiene: ")
                   .replace(QStringLiteral("RRR"), rutaDatos) +
               Lista(soloCarpeta) + QLatin1Char('.');
    if (!soloServidor.isEmpty())
      texto += QStringLiteral(" El servidor tiene bases de datos que no están en 'RRR': ")
                   .replace(QStringLiteral("RRR"), rutaDatos) +
               Lista(soloServidor) + QLatin1Char('.');
  }
  texto += QStringLiteral(" Ponga en esa clave la carpeta de datos del servidor.");
  return texto;
}

}  // namespace

RevisionServidor RevisaServidor(const DatosConexion& datos, const QString& rutaDatos) {
  // The result starts as NoApto, so every path below that does not set a state stays unfit.
  RevisionServidor r;
  auto cnn = std::make_shared<Conexion>();
  try {
    cnn->Abre(CadenaConexion(datos, QStringLiteral("duruzerivorar")));
  } catch (const FallaBD& f) {
    // A refused user, database or host is a setting of the server or of Registro.ini, so it is
    // reported with where the user is set and what it needs.
    if (f.Numero() == NumError::AccesoDenegado || f.Nativo() == kBaseDenegada || f.Nativo() == kHostDenegado) {
      r.texto = QStringLiteral("El servidor no acepta al usuario 'UUU' del programa: ")
                    .replace(QStringLiteral("UUU"), Usuario(datos)) +
                f.Descripcion() + QLatin1Char('\r') + kDondeUsuario;
      // Only spaces at either end of the password are detected; they are told apart by comparing
      // it with its trimmed copy.
      if (datos.clave != datos.clave.trimmed())
        r.texto += QStringLiteral("\rLa contraseña empieza o termina con un espacio, y el controlador ODBC no puede "
                                  "enviarla así: cámbiela en el servidor y en Registro.ini.");
    } else if (f.Nativo() == kBaseDesconocida) {
      r.texto = QStringLiteral("El servidor no tiene la base de datos general 'duruzerivorar', de la que la "
                               "restauración toma las estructuras de las tablas: ") +
                f.Descripcion();
    } else {
      // Any other server error (nobody answers) is no reason to stop the restore; see
      // ServidorListoParaRestaurar.
      r.estado = RevisionServidor::Estado::SinConexion;
      r.texto = f.Descripcion();
    }
    return r;
  } catch (const Falla& f) {
    r.estado = RevisionServidor::Estado::SinConexion;
    r.texto = f.Descripcion();
    return r;
  }

  QStringList problemas;
  try {
    // Both settings come in the one row.
    ResultadoPtr v = cnn->Ejecuta(QStringLiteral("Select @@lower_case_table_names, @@datadir"));
    Rst(v).Primero();
    const QString minusculas = v->CampoN(0).Valor().trimmed();
    QString datadir = v->CampoN(1).Valor();
    // Any value but "1" after trimming is a problem, 0 and 2 alike.
    if (minusculas != QLatin1String("1"))
      problemas << QStringLiteral(
                       "El servidor trabaja con lower_case_table_names=NNN, y la restauración necesita "
                       "lower_case_table_names=1 (los nombres de bases de datos y tablas en minúsculas, como los "
                       "guarda el servidor del producto): agregue la línea lower_case_table_names=1 en la sección "
                       "[mysqld] de la configuración del servidor (en Debian, en un archivo como "
                       "/etc/mysql/mariadb.conf.d/60-restaura.cnf) y reinicie el servidor.")
                       .replace(QStringLiteral("NNN"), minusculas);
    const QString carpeta = RevisaCarpetaDeDatos(*cnn, datadir, rutaDatos);
    if (!carpeta.isEmpty()) problemas << carpeta;
  } catch (const Falla& f) {
    problemas << QStringLiteral("No se pudieron leer los ajustes del servidor: ") + f.Descripcion();
  }
  AnotaConexionPropia(cnn);
  // A failure while closing is ignored: the verdict rests on the problems gathered above.
  try {
    cnn->Cierra();
  } catch (const Falla&) {
  }
  // Apto only with no problem; otherwise the lines are joined with '\r' and the state stays
  // NoApto.
  if (problemas.isEmpty()) {
    r.estado = RevisionServidor::Estado::Apto;
  } else {
    r.texto = problemas.join(QLatin1Char('\r'));
  }
  return r;
}

bool ServidorListoParaRestaurar(const QString& rutaDatos, const QString& fin) {
  const RevisionServidor r = RevisaServidor(Bases().Conexion(), rutaDatos);
  // Apto and SinConexion both let the restore go on; only NoApto is shown and stops it.
  if (r.estado != RevisionServidor::Estado::NoApto) return true;
  UI().Mensaje(r.texto + QLatin1Char('\r') + fin, QStringLiteral("ERROR"), Icono::Critico);
  return false;
}

}  // namespace restaura
