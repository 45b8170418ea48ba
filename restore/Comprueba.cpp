#include "restore/Comprueba.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "backup/Respaldo.h"
#include "lib/Biblioteca.h"
#include "lib/Candado.h"
#include "lib/Bitacora.h"
#include "lib/Errores.h"
#include "lib/Interfaz.h"
#include "lib/libQTRM.h"
#include "lib/Nombres.h"
#include "restore/Restaura.h"
#include "lib/Plantilla.h"

namespace restaura {


namespace {

constexpr std::int64_t kCabecera = 80;
// Reading only, the check takes larger pieces than the restore's copy.
constexpr std::int64_t kPiezaLectura = 1 << 20;

QString ConDiagonal(QString carpeta) {
  if (!carpeta.endsWith(QLatin1Char('/'))) carpeta += QLatin1Char('/');
  return carpeta;
}

QString TextoFalla(const Falla& f) {
  if (f.Numero() == NumError::ErrorES) return QStringLiteral("Error de I/O con el dispositivo de lectura");
  return TextoError(f);
}

// Bytes of the plain files under a folder, links not followed: what setting
// the folder aside copies.

// Reads one company's stream through its volumes to the catalog's end.
class LecturaFlujo {
 public:
  LecturaFlujo(const QString& carpeta, const QString& base) : carpeta_(carpeta), base_(base), pieza_(kPiezaLectura) {}

  // Empty when every file was read to its end and the stream ends there.
  QString Lee(const std::vector<EntradaCatalogo>& catalogo, std::int64_t total, int& volumenes) {
    if (!PideDisco(disco_, carpeta_, base_, volumen_, quedan_))
      return QStringLiteral("No se encontró el volumen 1 (") + Volumen(1) + u')';
    volumenes = 1;
    const std::int64_t cabecera = std::min(kCabecera, std::max<std::int64_t>(quedan_, 0));
    volumen_.Lee(pieza_.data(), cabecera);
    quedan_ -= cabecera;
    std::int64_t leidos = 0;
    for (const EntradaCatalogo& e : catalogo) {
      std::int64_t resto = e.longitud;
      while (resto > 0) {
        if (quedan_ <= 0) {
          volumen_.Cierra();
          if (!PideDisco(disco_, carpeta_, base_, volumen_, quedan_))
            return QStringLiteral("Falta el volumen %1 (%2): el archivo '%3' queda incompleto y faltan %4 bytes "
                                  "de los %5 del catálogo")
                .arg(disco_)
                .arg(Volumen(disco_), NombreVisible(e.nombre))
                .arg(total - leidos)
                .arg(total);
          volumenes = disco_;
          continue;
        }
        const std::int64_t n = std::min({resto, quedan_, kPiezaLectura});
        UI().ProcesaEventos();
        volumen_.Lee(pieza_.data(), n);
        resto -= n;
        quedan_ -= n;
        leidos += n;
      }
    }
    if (quedan_ > 0)
      return QStringLiteral("El volumen %1 (%2) tiene %3 bytes más de los que suma el catálogo (%4)")
          .arg(disco_)
          .arg(Volumen(disco_))
          .arg(quedan_)
          .arg(total);
    if (Biblioteca::ExisteArchivo(carpeta_ + Volumen(disco_ + 1)))
      return QStringLiteral("Sobra el volumen %1 (%2): el catálogo termina en el volumen %3")
          .arg(disco_ + 1)
          .arg(Volumen(disco_ + 1))
          .arg(disco_);
    volumen_.Cierra();
    return {};
  }

 private:
  QString Volumen(int n) const { return base_ + u'.' + libQTRM().StrZero(n, 3); }

  QString carpeta_, base_;
  std::vector<char> pieza_;
  Biblioteca::Archivo volumen_;
  std::int64_t quedan_ = 0;
  std::int16_t disco_ = 0;
};

// Installs itself over the front end for as long as it lives, so that the
// boxes the shared reading code shows become the company's problems.
class Anotador {
 public:
  Anotador() : anterior_(&UI()), anotada_(*anterior_, false) { PonInterfaz(&anotada_); }
  ~Anotador() { PonInterfaz(anterior_); }
  QStringList Problemas() const { return anotada_.ProblemasDesde(0); }

 private:
  Interfaz* anterior_;
  InterfazAnotada anotada_;
};

ComprobacionEmpresa CompruebaEmpresa(const QString& carpeta, const EntradaEmpresa& empresa) {
  ComprobacionEmpresa r;
  r.volumen = empresa.volumen;
  r.descripcion = libQTRM().AllTrim(empresa.linea.left(70));
  const QString base = BaseDeEmpresa(empresa);
  if (base.isEmpty()) {
    r.problemas << QStringLiteral("'") + r.volumen + QStringLiteral("' no es el primer volumen de una empresa");
    return r;
  }
  Anotador anotador;
  QString propio;
  bool leido = false;
  try {
    DescripcionVolumen(carpeta + r.volumen);
    std::vector<EntradaCatalogo> catalogo;
    if (LeeCatalogoEmpresa(carpeta + base + QStringLiteral(".cat"), catalogo, r.bytes)) {
      if (!catalogo.empty() && !catalogo.back().longitudLeida) catalogo.pop_back();
      r.archivos = static_cast<int>(catalogo.size());
      propio = LecturaFlujo(carpeta, base).Lee(catalogo, r.bytes, r.volumenes);
      leido = propio.isEmpty();
    }
  } catch (const Falla& f) {
    propio = TextoFalla(f);
  }
  // Boxes after which a restore goes on (a wrong disk, then the right one; a
  // catalog's blank last line) do not make the company fail; they explain a
  // failure.
  r.correcta = leido;
  if (!r.correcta) {
    r.problemas = anotador.Problemas();
    if (!propio.isEmpty()) r.problemas << propio;
  }
  return r;
}

QString LineaEmpresa(const ComprobacionEmpresa& e, Modo modo, const QString& baseActual) {
  QString t = e.volumen + (e.descripcion.isEmpty() ? QString() : QStringLiteral("  ") + e.descripcion) +
              QStringLiteral(": ");
  if (!e.correcta) return t + QStringLiteral("no se puede restaurar: ") + e.problemas.join(QStringLiteral(" | "));
  t += QStringLiteral("correcta; %1 %2, %3 %4, %5; ")
           .arg(e.volumenes)
           .arg(e.volumenes == 1 ? QStringLiteral("volumen") : QStringLiteral("volúmenes"))
           .arg(e.archivos)
           .arg(e.archivos == 1 ? QStringLiteral("archivo") : QStringLiteral("archivos"))
           .arg(TextoBytes(e.bytes));
  if (modo == Modo::ExceptuandoVentas)
    return t + QStringLiteral("sus tablas reemplazarán a las de '%1' (las de ahora quedarán en 'dsh%1')").arg(baseActual);
  return t + QStringLiteral("sus ventas se acumularán en '%1'").arg(baseActual);
}

}  // namespace

bool Comprobacion::PuedeRestaurarse() const {
  if (empresas.empty() || !problemas.isEmpty()) return false;
  return std::all_of(empresas.begin(), empresas.end(), [](const ComprobacionEmpresa& e) { return e.correcta; });
}

QString TextoBytes(std::int64_t bytes) {
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
  const char* unidades[] = {"KB", "MB", "GB", "TB", "PB"};
  double v = static_cast<double>(bytes) / 1024;
  int u = 0;
  while (v >= 1024 && u < 4) {
    v /= 1024;
    ++u;
  }
  return QStringLiteral("%1 %2").arg(v, 0, 'f', 1).arg(QLatin1String(unidades[u]));
}



Comprobacion CompruebaRespaldo(const QString& carpeta, const QString& respaldo, Modo modo,
                               const QString& rutaDatos, const QString& baseActual,
                               const std::function<void(const QString&)>& informa) {
  auto dice = [&](const QString& linea) {
    AnotaBitacora(linea);
    if (informa) informa(linea);
  };
  Comprobacion r;
  // The folder as the restore reads it: as typed, ending in "/".
  const QString ruta = ConDiagonal(carpeta);
  const std::vector<EntradaEmpresa> empresas = LlenaEmpresas(carpeta, respaldo);
  std::int64_t total = 0;
  for (const EntradaEmpresa& empresa : empresas) {
    r.empresas.push_back(CompruebaEmpresa(ruta, empresa));
    total += r.empresas.back().bytes;
    dice(LineaEmpresa(r.empresas.back(), modo, baseActual));
  }
  if (empresas.empty())
    r.problemas << QStringLiteral("El respaldo 'XXX' no tiene empresas (ningún primer volumen)")
                       .replace(QStringLiteral("XXX"), respaldo);

  const QString datos = ConDiagonal(rutaDatos);
  QString carpetaActual;
  if (!EsNombreSimple(baseActual)) {
    r.problemas << QStringLiteral("La empresa actual ('XXX') no es un nombre de base de datos válido")
                       .replace(QStringLiteral("XXX"), NombreVisible(baseActual));
  } else {
    carpetaActual = Biblioteca::Resuelve(datos + baseActual.toLower());
    if (modo == Modo::AcumuladaVentas && !Biblioteca::ExisteCarpeta(carpetaActual))
      r.problemas << Rellena(QStringLiteral("La base de datos actual 'XXX' no está en 'YYY': las ventas no "
                                            "tienen dónde acumularse"),
                             {{QStringLiteral("XXX"), baseActual}, {QStringLiteral("YYY"), datos}});
  }

  if (!Biblioteca::ExisteCarpeta(datos)) {
    r.problemas << QStringLiteral("La carpeta de datos 'XXX' no existe").replace(QStringLiteral("XXX"), datos);
  } else {
    const std::int64_t actual =
        carpetaActual.isEmpty() || !Biblioteca::ExisteCarpeta(carpetaActual) ? 0 : TamanoCarpeta(carpetaActual);
    r.necesarios = EspacioNecesario(total, modo, actual);
    try {
      r.libres = Biblioteca::EspacioLibre(datos);
    } catch (const Falla&) {
      r.libres = -1;
    }
    if (r.libres < 0)
      r.problemas << QStringLiteral("No se pudo saber el espacio libre de 'XXX'").replace(QStringLiteral("XXX"), datos);
    else if (r.libres < r.necesarios)
      r.problemas << QStringLiteral("Falta espacio en 'XXX': se necesitan %1 y hay %2 libres")
                         .arg(TextoBytes(r.necesarios), TextoBytes(r.libres))
                         .replace(QStringLiteral("XXX"), datos);
    if (RestauracionEnCurso(datos))
      r.problemas << QStringLiteral("Hay una restauración en curso en 'XXX'").replace(QStringLiteral("XXX"), datos);
  }

  QStringList malas;
  for (const ComprobacionEmpresa& e : r.empresas)
    if (!e.correcta) malas << e.volumen;
  QString veredicto;
  if (r.PuedeRestaurarse()) {
    veredicto = QStringLiteral("Se puede restaurar: %1 %2, %3; se necesitan %4 en 'XXX' y hay %5 libres.")
                    .arg(r.empresas.size())
                    .arg(r.empresas.size() == 1 ? QStringLiteral("empresa") : QStringLiteral("empresas"))
                    .arg(TextoBytes(total), TextoBytes(r.necesarios), TextoBytes(r.libres))
                    .replace(QStringLiteral("XXX"), datos);
  } else {
    QStringList porque;
    if (!malas.isEmpty()) porque << QStringLiteral("no se pueden restaurar ") + malas.join(QStringLiteral(", "));
    porque << r.problemas;
    veredicto = QStringLiteral("No se puede restaurar: ") + porque.join(QStringLiteral("; ")) + u'.';
  }
  dice(veredicto);
  return r;
}

}  // namespace restaura
