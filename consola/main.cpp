// restaura-consola: the restore without windows. The same Restaura.ini
// beside the executable, the same start-up and the same restore as the
// windows; messages are printed and questions asked on the terminal.
#include <CLI/CLI.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "backup/Respaldo.h"
#include "lib/Biblioteca.h"
#include "lib/Bitacora.h"
#include "lib/Interfaz.h"
#include "lib/Plantilla.h"
#include "lib/Regional.h"
#include "lib/libQTRM.h"
#include "restore/BitacoraRestaura.h"
#include "restore/Comprueba.h"
#include "restore/Restaura.h"
#include "consola/OpcionesConsola.h"
#include "consola/VistaConsola.h"
#include "lib/BasesDD.h"
#include "startup/Componentes.h"
#include "startup/Principal.h"

using namespace restaura;

namespace {

// Exit codes as the help text describes them: 0 restored or restorable, 1 not restored, not
// restorable or not confirmed, 2 options rejected by the parser or by the checks after it.
constexpr int kRestaurada = 0;
constexpr int kNoRestaurada = 1;
constexpr int kOpcionesIncorrectas = 2;

// Arguments arrive in the locale's 8-bit encoding, so names with accents typed on the terminal
// keep their letters.
QString Texto(const std::string& s) { return QString::fromLocal8Bit(s.c_str()); }

// Goes through the interface installed with PonInterfaz, so it reaches the console only once main
// has installed one; every caller below runs after that.
void Error(const QString& texto) { UI().Mensaje(texto, QStringLiteral("ERROR"), Icono::Error); }

// The check of the restore window's path box, with its messages.
bool RutaValida(const QString& ruta, QStringList& respaldos) {
  // RevisaCarpetaRespaldos fills `respaldos` and returns an empty text when the folder can be
  // used; any other text is shown as an error and the caller gives up.
  const QString error = RevisaCarpetaRespaldos(ruta, respaldos);
  if (error.isEmpty()) return true;
  Error(error);
  return false;
}

// The mode of --ruta alone: each backup on a line, its date after two spaces when one is known,
// then its companies indented by four spaces. Exit 1 only when the folder cannot be used.
int Lista(Terminal& terminal, const QString& ruta) {
  const QString carpeta = CarpetaDeRespaldos(ruta);
  QStringList respaldos;
  if (!RutaValida(ruta, respaldos)) return kNoRestaurada;
  for (const QString& respaldo : respaldos) {
    const QString fecha = TextoFechaRespaldo(respaldo);
    terminal.Linea(fecha.isEmpty() ? respaldo : respaldo + QStringLiteral("  ") + fecha);
    for (const EntradaEmpresa& empresa : LlenaEmpresas(carpeta, respaldo))
      terminal.Linea(QStringLiteral("    ") + empresa.linea);
  }
  return kRestaurada;
}

// The backup `nombre` (any case) among those the folder lists, and that list;
// empty after its message when the folder cannot be used or does not hold it.
QString BuscaRespaldo(const QString& ruta, const QString& nombre, QStringList& respaldos) {
  // Each name equal to `nombre` under Biblioteca::MismoNombre overwrites the choice, so among
  // several such names the last one listed wins; `respaldos` stays filled for the caller either
  // way.
  if (!RutaValida(ruta, respaldos)) return {};
  QString elegido;
  for (const QString& r : respaldos)
    if (Biblioteca::MismoNombre(r, nombre)) elegido = r;
  if (elegido.isEmpty())
    Error(Rellena(QStringLiteral("El respaldo 'XXX' no está en la ruta 'YYY'"),
                  {{QStringLiteral("XXX"), nombre}, {QStringLiteral("YYY"), libQTRM().AllTrim(ruta)}}));
  return elegido;
}

// The order matters: start-up settings first, then the write permission on the data directory,
// then the backup, and only then the header lines and the restore with its questions; a failure at
// any of these steps returns 1 before anything is restored.
int Restaura(Terminal& terminal, const QString& ruta, const QString& nombre, Modo modo,
             RevisionConexiones conexiones) {
  // Settings and the current company, as the windows' start-up reads them.
  if (!Main(QCoreApplication::applicationDirPath())) return kNoRestaurada;
  // Only root or the server's user may write the data directory: said at
  // once, not after the questions.
  if (const QString sin = SinPermisoDeEscritura(Config().rutaDatos); !sin.isEmpty()) {
    Error(sin + QStringLiteral(". Ejecute la restauración como root o como el usuario del servidor de bases de datos."));
    return kNoRestaurada;
  }

  // One folder for the listing and the restore.
  const QString carpeta = CarpetaDeRespaldos(ruta);
  QStringList respaldos;
  // The count of backups in the folder is passed on together with the one chosen.
  const QString elegido = BuscaRespaldo(ruta, nombre, respaldos);
  if (elegido.isEmpty()) return kNoRestaurada;
  const std::vector<EntradaEmpresa> empresas = LlenaEmpresas(carpeta, elegido);

  // Four lines before the work starts: the mode and current database, the backup and its date, the
  // data directory written to, and the reminder that nobody may be using the system.
  terminal.Linea((modo == Modo::ExceptuandoVentas ? QStringLiteral("Restauración, exceptuando ventas")
                                                  : QStringLiteral("Restauración acumulada de ventas")) +
                 QStringLiteral(" (base de datos: ") + Bases().cMiBase + QStringLiteral(")"));
  const QString fecha = TextoFechaRespaldo(elegido);
  terminal.Linea(elegido + (fecha.isEmpty() ? QString() : QStringLiteral("  ") + fecha));
  terminal.Linea(QStringLiteral("Restaurando hacia: ") + Config().rutaDatos);
  terminal.Linea(QStringLiteral("Para restaurar y respaldar la información es necesario que ningún usuario esté "
                                "utilizando el sistema"));

  // The view gets the folder (not the path as typed) as its path, the data directory as
  // destination and the backup chosen.
  VistaConsola vista(terminal, modo, carpeta, Config().rutaDatos, elegido);
  // Only FinProceder::Completa gives exit 0; any other end of the restore gives 1. `conexiones` is
  // SeSigue with --pese-a-conexiones, otherwise SePregunta.
  const FinProceder fin = ProcedeConBitacora(vista, elegido,
                                             static_cast<int>(respaldos.size()), empresas, {}, conexiones);
  return fin == FinProceder::Completa ? kRestaurada : kNoRestaurada;
}

// Unlike Restaura it does not run Main; the log run is opened before any check so that each way
// out, including a failed reading of the settings, ends it with Termina and a verdict.
int Comprueba(Terminal& terminal, const QString& ruta, const QString& nombre, Modo modo, bool aFondo) {
  // The settings as the start-up reads them, writing nothing; it stops where
  // the start-up stops.
  OpcionesComprobacion opciones;
  const bool ajustes = LeeConfiguracion(QCoreApplication::applicationDirPath(), false, &opciones.sinEmpresa);
  const QString titulo = QStringLiteral("Comprobación del respaldo para ") + TextoModo(modo).toLower() +
                         (aFondo ? QStringLiteral(", a fondo") : QString());
  // Its header is built after LeeConfiguracion whether or not that succeeded, so on failure the
  // company and data directory are whatever had been read up to then.
  CorridaBitacora corrida(titulo, {{QStringLiteral("Carpeta"), libQTRM().AllTrim(ruta)},
                                   {QStringLiteral("Respaldo"), nombre},
                                   {QStringLiteral("Empresa actual"), Bases().cMiBase},
                                   {QStringLiteral("Datos"), Config().rutaDatos}});
  if (!ajustes) {
    terminal.Linea(QStringLiteral("No se puede restaurar: la configuración no se pudo usar (vea el mensaje anterior)."));
    corrida.Termina(QStringLiteral("no se puede restaurar"));
    return kNoRestaurada;
  }
  const QString carpeta = CarpetaDeRespaldos(ruta);
  QStringList respaldos;
  const QString elegido = BuscaRespaldo(ruta, nombre, respaldos);
  if (elegido.isEmpty()) {
    corrida.Termina(QStringLiteral("no se puede restaurar"));
    return kNoRestaurada;
  }
  const QString fecha = TextoFechaRespaldo(elegido);
  terminal.Linea(titulo + QStringLiteral(" (base de datos: ") + Bases().cMiBase + u')');
  terminal.Linea(elegido + (fecha.isEmpty() ? QString() : QStringLiteral("  ") + fecha));
  opciones.carpetaProducto = Config().rutaProducto;
  opciones.aFondo = aFondo;
  // The deeper check's extraction shows its progress as a restore's does.
  VistaConsola vista(terminal, modo, carpeta, Config().rutaDatos, elegido);
  opciones.vista = &vista;
  // Each line the check reports is printed as a line of its own; PuedeRestaurarse decides both the
  // log verdict and the exit code.
  const Comprobacion c = CompruebaRespaldo(carpeta, elegido, modo, Config().rutaDatos,
                                           [&](const QString& linea) { terminal.Linea(linea); }, opciones);
  corrida.Termina(c.PuedeRestaurarse() ? QStringLiteral("se puede restaurar") : QStringLiteral("no se puede restaurar"));
  return c.PuedeRestaurarse() ? kRestaurada : kNoRestaurada;
}

}  // namespace

int main(int argc, char** argv) {
  // Created first: applicationDirPath and the posted events that InterfazConsola delivers need an
  // application object.
  QCoreApplication aplicacion(argc, argv);
  // Qt's own texts in Spanish, as in the windows
  Regional::InstalaTraduccionQt();
  // Relative paths are taken from where the program was started: the
  // start-up makes the executable's folder current.
  const QString inicio = QDir::currentPath();

  // The second text is the program name shown in the usage line.
  CLI::App cli{"Restaura en consola: restaura la información de las empresas desde un respaldo.\n"
               "Con --ruta sola, lista los respaldos de esa carpeta y sus empresas.\n"
               "Con --respaldo y --modo, restaura todas las empresas de ese respaldo.\n"
               "Con --respaldo y --comprueba, lo lee entero sin escribir nada y dice si se "
               "puede restaurar.\n"
               "Salida: 0 si se restauraron todas las empresas (o se pueden restaurar), 1 si "
               "alguna no (o no se confirmó), 2 si las opciones son incorrectas.",
               "restaura-consola"};
  cli.option_defaults()->group("Opciones");
  cli.set_help_flag("-h,--help", "Muestra esta ayuda y termina");
  cli.set_version_flag("--version", TextoVersion().toStdString(), "Muestra la versión del programa y termina");
  TraduceAyuda(cli);
  // Width of the options column in the help.
  cli.get_formatter()->column_width(34);

  std::string ruta, respaldo, modo;
  bool si = false;
  // Required in every mode; without it parsing throws and the program exits with 2.
  auto* opRuta = cli.add_option("--ruta", ruta, "Carpeta de los respaldos")->type_name("CARPETA")->required();
  auto* opRespaldo = cli.add_option("--respaldo", respaldo,
                                    "Catálogo general del respaldo que se restaura (p. ej. abr2313G.CAT; "
                                    "mayúsculas o minúsculas)")
                         ->type_name("NOMBRE");
  auto* opModo = cli.add_option("--modo", modo,
                                "todo: toda la información, exceptuando ventas; ventas: restaurar y "
                                "acumular las ventas")
                     ->type_name("todo|ventas");
  auto* opSi = cli.add_flag("--si", si, "Responde que sí a la confirmación de la restauración");
  bool peseAConexiones = false;
  auto* opConexiones = cli.add_flag("--pese-a-conexiones", peseAConexiones,
                                    "Restaura aunque otras conexiones usen las bases de datos de las empresas "
                                    "(sin esta opción se pregunta en la terminal; sin terminal, se cancela)");
  opConexiones->needs(opRespaldo);
  bool comprueba = false;
  auto* opComprueba = cli.add_flag("--comprueba", comprueba,
                                   "Lee todo el respaldo como lo leería una restauración, sin escribir nada, "
                                   "y dice si se puede restaurar (--modo todo si no se indica)");
  bool aFondo = false;
  auto* opAFondo = cli.add_flag("--a-fondo", aFondo,
                                "Con --comprueba: además extrae el respaldo en una carpeta de trabajo aparte, revisa "
                                "cada tabla con myisamchk y con su definición, y la compara con la referencia");
  // Dependencies CLI11 checks while parsing: --modo, --si, --pese-a-conexiones and --comprueba
  // need --respaldo, --a-fondo needs --comprueba, and --comprueba cannot go with --si. A breach
  // becomes a ParseError and exit 2.
  opModo->needs(opRespaldo);
  opSi->needs(opRespaldo);
  opComprueba->needs(opRespaldo);
  opComprueba->excludes(opSi);
  opAFondo->needs(opComprueba);
  (void)opRuta;

  // In CLI11, help and version requests are thrown as exceptions derived from ParseError, so they
  // must be caught before it; otherwise --help would end as an options error with code 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(cli.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& e) {
    // what() carries the text given to set_version_flag, the program's version.
    std::printf("%s\n", e.what());
    return 0;
  } catch (const CLI::ParseError& e) {
    // The Spanish text goes to standard error, keeping standard output for listings and progress.
    std::fprintf(stderr, "Opciones incorrectas: %s\nUse --help para ver las opciones.\n",
                 TextoErrorOpciones(e).toLocal8Bit().constData());
    return kOpcionesIncorrectas;
  }


  // A rule CLI11 does not express here: --respaldo needs --modo or --comprueba. For example
  // "--ruta r --respaldo abr2313G.CAT" alone exits with 2.
  if (!respaldo.empty() && !comprueba && modo.empty()) {
    std::fprintf(stderr, "Opciones incorrectas: --respaldo requiere --modo o --comprueba\nUse --help para ver las opciones.\n");
    return kOpcionesIncorrectas;
  }
  if (comprueba && modo.empty()) modo = "todo";
  if (!respaldo.empty() && modo != "todo" && modo != "ventas") {
    std::fprintf(stderr, "Opciones incorrectas: --modo debe ser todo o ventas\nUse --help para ver las opciones.\n");
    return kOpcionesIncorrectas;
  }

  Terminal terminal(stdout);
  // Questions are read from the keyboard only when standard input is a terminal; under cron or a
  // pipe they get the answer that gives up. Standard output alone decides whether progress
  // rewrites one line.
  InterfazConsola interfaz(terminal, si, ::isatty(STDIN_FILENO) == 1);
  // Installed before any work so that Error and any other message sent through UI() reach this
  // terminal.
  PonInterfaz(&interfaz);

  // A relative path is taken from `inicio`, the directory the program started in, because the
  // start-up later changes the current directory: started in /srv with --ruta respaldos gives
  // /srv/respaldos. An absolute path is kept as typed.
  QString textoRuta = Texto(ruta);
  if (QDir::isRelativePath(libQTRM().AllTrim(textoRuta)))
    textoRuta = inicio + QLatin1Char('/') + libQTRM().AllTrim(textoRuta);

  if (respaldo.empty()) return Lista(terminal, textoRuta);
  if (comprueba)
    return Comprueba(terminal, textoRuta, Texto(respaldo),
                     modo == "ventas" ? Modo::AcumuladaVentas : Modo::ExceptuandoVentas, aFondo);
  return Restaura(terminal, textoRuta, Texto(respaldo),
                  modo == "ventas" ? Modo::AcumuladaVentas : Modo::ExceptuandoVentas,
                  peseAConexiones ? RevisionConexiones::SeSigue : RevisionConexiones::SePregunta);
}
