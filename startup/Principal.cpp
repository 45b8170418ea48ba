#include "startup/Principal.h"

#include <QDir>
#include <QFileInfo>

#include "lib/Biblioteca.h"
#include "lib/Bitacora.h"
#include "lib/Interfaz.h"
#include "startup/ArchivoIni.h"

namespace restaura {

const QString kSeccionConfiguracion = QStringLiteral("Configuración");
const QString kClaveDatos = QStringLiteral("URL de los datos del sistema");
const QString kClaveProducto = QStringLiteral("Ruta de Ondaro Rededed");
const QString kClaveBitacora = QStringLiteral("Bitácora");
#ifdef _WIN32
const QString kDatosPorDefecto = QStringLiteral(
    "C:\\Documents and Settings\\All Users\\Datos de programa\\MySQL\\MySQL Server 5.1\\data");
const QString kProductoPorDefecto = QStringLiteral("C:\\ondaropremium");
#else
const QString kDatosPorDefecto = QStringLiteral("/var/lib/mysql");
const QString kProductoPorDefecto = QStringLiteral("/opt/ondaropremium");
#endif

namespace {

const QChar CR(13);

// A key's value, or its default when it is missing, without writing it.
QString LeeIniSinEscribir(const QString& clave, const QString& defecto, const varnel5::LibQTRM& libQTRM,
                          const QString& archivoIni) {
  const QString valor = libQTRM.LeeIni(kSeccionConfiguracion, clave, archivoIni);
  return valor.isEmpty() ? defecto : valor;
}

QString ConBarraFinal(QString ruta) {
  if (!ruta.endsWith(u'/')) ruta += u'/';
  return ruta;
}

// A setting the record lacked, stored now; when it cannot be stored, the
// value meant for it is used in this run all the same.
struct Ajuste {
  QString nombre;
  bool falta;
  QString valor;
};

}  // namespace

Configuracion& Config() {
  static Configuracion config;
  return config;
}

Componentes& ObjetosComponentes() {
  static Componentes componentes;
  return componentes;
}

void CreaComponentes() {
  Componentes& c = ObjetosComponentes();
  c.libQTRM = std::make_unique<varnel5::LibQTRM>();
  c.deArchivos = std::make_unique<varnel5::DeArchivos>();
  c.utilerias = std::make_unique<varnel5::Utilerias>();
  c.delRegistro = std::make_unique<varnel5::DelRegistro>();
  c.basesDD = &Bases();
}

void LiberaComponentes() {
  Componentes& c = ObjetosComponentes();
  c.libQTRM.reset();
  c.deArchivos.reset();
  c.utilerias.reset();
}

QString LeeIniDefecto(const QString& seccion, const QString& clave, const QString& defecto,
                      const varnel5::LibQTRM& libQTRM, const QString& archivoIni) {
  QString valor = libQTRM.LeeIni(seccion, clave, archivoIni);
  if (!valor.isEmpty()) return valor;
  QString motivo;
  if (libQTRM.EscribeIni(seccion, clave, defecto, archivoIni, &motivo)) {
    valor = libQTRM.LeeIni(seccion, clave, archivoIni);
    // read once more only: an empty default must not keep us writing forever
    return valor.isEmpty() ? defecto : valor;
  }
  if (!libQTRM.noEscritosAvisados.contains(archivoIni)) {
    libQTRM.noEscritosAvisados.insert(archivoIni);
    UI().Mensaje(QStringLiteral("No se puede escribir el archivo de configuración") + CR + u'(' +
                     archivoIni + u')' + CR + CR + motivo + CR + CR +
                     QStringLiteral("En esta ejecución se usan los valores por omisión."),
                 QStringLiteral("ERROR"), Icono::Error);
  }
  return defecto;
}

QString ArchivoBitacoraIni(const varnel5::LibQTRM& libQTRM, const QString& archivoIni) {
  QString archivo = libQTRM.LeeIni(kSeccionConfiguracion, kClaveBitacora, archivoIni).trimmed();
  if (archivo.isEmpty()) archivo = QStringLiteral("Restaura.log");
  return QDir::isRelativePath(archivo) ? QFileInfo(archivoIni).absolutePath() + u'/' + archivo : archivo;
}

bool CargaConfiguracion(const varnel5::LibQTRM& libQTRM, varnel5::DelRegistro& delRegistro,
                        BasesDD& basesDD, const QString& archivoIni, bool escribe) {
  const QString rutaProducto =
      escribe ? LeeIniDefecto(kSeccionConfiguracion, kClaveProducto, kProductoPorDefecto, libQTRM, archivoIni)
              : LeeIniSinEscribir(kClaveProducto, kProductoPorDefecto, libQTRM, archivoIni);

  if (delRegistro.BuscarRegistroODW(rutaProducto).isEmpty()) {
    UI().Mensaje(QStringLiteral("En el archivo de configuración de este programa") + CR + CR + u'(' +
                     archivoIni + u')' + CR + CR +
                     QStringLiteral("debe indicarse la ruta correcta de Ondaro Rededed.") + CR +
                     QStringLiteral("Ruta indicada e incorrecta: ") + CR + CR + rutaProducto,
                 QStringLiteral("Atención"), Icono::Error);
    if (UI().Mensaje(QStringLiteral("¿Desea editar el archivo de configuración?"),
                     QStringLiteral("Editar INI"), Icono::Pregunta, Botones::SiNo,
                     Boton::Si) == Boton::Si) {
      varnel5::DeArchivos().AbreDocumento(archivoIni, 0, 1);
    }
    return false;
  }

  const varnel5::Utilerias utilerias;
  basesDD.cPuerto = QStringLiteral("3306");
  basesDD.cPassword = QString();
  basesDD.cUsuario = QStringLiteral("root");

  auto vacio = [&](const QString& nombre) {
    return delRegistro.DatosODW(nombre).trimmed().isEmpty();
  };
  auto puertoFalta = [&] {
    return libQTRM.mvVal(delRegistro.DatosODW(QStringLiteral("MySQLPuerto"))) == 0;
  };
  Ajuste ajustes[] = {
      {QStringLiteral("MySQLPuerto"), puertoFalta(), basesDD.cPuerto},
      {QStringLiteral("MySQLServer"), vacio(QStringLiteral("MySQLServer")),
       delRegistro.DatosODW(QStringLiteral("servidor"))},
      {QStringLiteral("MySQLUsuario"), vacio(QStringLiteral("MySQLUsuario")),
       utilerias.Encripta(basesDD.cUsuario)},
      {QStringLiteral("MySQLPassword"), vacio(QStringLiteral("MySQLPassword")),
       utilerias.Encripta(basesDD.cPassword)},
  };
  QString motivo;
  for (const Ajuste& a : ajustes) {
    if (!a.falta || !escribe) continue;
    QString m;
    if (!delRegistro.GuardaDatosODW(a.nombre, a.valor, &m) && motivo.isEmpty()) motivo = m;
  }
  if (!motivo.isEmpty()) {
    UI().Mensaje(QStringLiteral("No se pueden guardar los datos de conexión en el registro de "
                                "Ondaro Rededed") +
                     CR + u'(' + delRegistro.Archivo() + u')' + CR + CR + motivo + CR + CR +
                     QStringLiteral("En esta ejecución se usan los valores por omisión."),
                 QStringLiteral("ERROR"), Icono::Error);
  }

  // What the record holds now; a setting still missing (its store failed)
  // takes the value meant for it.
  auto dato = [&](const Ajuste& a, bool sigueFaltando) {
    return sigueFaltando ? a.valor : delRegistro.DatosODW(a.nombre);
  };
  basesDD.cPassword = utilerias.DesEncripta(dato(ajustes[3], vacio(ajustes[3].nombre)));
  basesDD.cUsuario = utilerias.DesEncripta(dato(ajustes[2], vacio(ajustes[2].nombre)));
  basesDD.cPuerto = dato(ajustes[0], puertoFalta());
  basesDD.cRuta = dato(ajustes[1], vacio(ajustes[1].nombre));
  return true;
}

QString ArchivoIniDe(const QString& carpetaEjecutable) { return carpetaEjecutable + QStringLiteral("/Restaura.ini"); }

ArchivoIni ArchivoDelProducto(const QString& rutaProducto) {
  // the product's own file, written on Windows
  return ArchivoIni(Biblioteca::Resuelve(rutaProducto + QStringLiteral("/Ondaro.ini")), ArchivoIni::Codificacion::Ansi);
}

QString EmpresaDelProducto(const ArchivoIni& archivoProducto) {
  return archivoProducto.Lee(QStringLiteral("Particulares"), QStringLiteral("Ultima empresa"));
}

bool LeeConfiguracion(const QString& carpetaEjecutable, bool escribe, QString* sinEmpresa) {
  // The boxes of this reading go into the next journal block: the journal's
  // place is known only once the settings are read.
  DescartaAnotacionesPrevias();
  InterfazAnotada anotada(UI());
  struct Repone {
    Interfaz* anterior;
    ~Repone() { PonInterfaz(anterior); }
  } repone{&UI()};
  PonInterfaz(&anotada);

  Configuracion& config = Config();
  config.carpetaPrograma = carpetaEjecutable;
  QDir::setCurrent(carpetaEjecutable);
  config.archivoIni = ArchivoIniDe(carpetaEjecutable);
  if (!ObjetosComponentes().libQTRM) CreaComponentes();
  Componentes& c = ObjetosComponentes();
  PonArchivoBitacora(ArchivoBitacoraIni(*c.libQTRM, config.archivoIni));

  // A settings file that is there but cannot be read (a folder of that name,
  // no right to read it): its defaults would point the restore at a data
  // directory and a product nobody chose.
  const ArchivoIni ajustes(config.archivoIni);
  if (!ajustes.Legible()) {
    UI().Mensaje(QStringLiteral("No se puede usar el archivo de configuración") + CR + u'(' + config.archivoIni +
                     u')' + CR + CR + ajustes.MotivoLectura(),
                 QStringLiteral("ERROR"), Icono::Error);
    return false;
  }

  config.rutaDatos = ConBarraFinal(
      escribe ? LeeIniDefecto(kSeccionConfiguracion, kClaveDatos, kDatosPorDefecto, *c.libQTRM, config.archivoIni)
              : LeeIniSinEscribir(kClaveDatos, kDatosPorDefecto, *c.libQTRM, config.archivoIni));

  if (!CargaConfiguracion(*c.libQTRM, *c.delRegistro, *c.basesDD, config.archivoIni, escribe)) return false;

  // CargaConfiguracion has made sure the key is there; when the file could
  // not be written, the default it used is used here too.
  config.rutaProducto =
      escribe ? LeeIniDefecto(kSeccionConfiguracion, kClaveProducto, kProductoPorDefecto, *c.libQTRM, config.archivoIni)
              : LeeIniSinEscribir(kClaveProducto, kProductoPorDefecto, *c.libQTRM, config.archivoIni);
  // a missing Ondaro.ini or key leaves the company empty without a word; a
  // file that is there but cannot be read is said
  const ArchivoIni ondaro = ArchivoDelProducto(config.rutaProducto);
  if (!ondaro.Legible()) {
    UI().Mensaje(ondaro.MotivoLectura() + CR + CR + QStringLiteral("No se conoce la empresa actual."),
                 QStringLiteral("ERROR"), Icono::Error);
    if (sinEmpresa) *sinEmpresa = ondaro.MotivoLectura() + QStringLiteral("; no se conoce la empresa actual");
  }
  c.basesDD->cMiBase = EmpresaDelProducto(ondaro);
  return true;
}

bool Main(const QString& carpetaEjecutable) {
  CreaComponentes();
  return LeeConfiguracion(carpetaEjecutable, true);
}

}  // namespace restaura
