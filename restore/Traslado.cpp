/*
 * Writes, reads and removes the mark that records a replacement, and undoes a replacement from
 * that mark. The mark is a text file in the set-aside folder, one space-separated line per fact,
 * between a fixed header and a "fin" line. Each file is named there with its inode, and `Esta`
 * accepts a name only when it is still that same file. `Deshaz` takes the restored tables out of
 * the current folder and brings the set-aside entries back, keeping a table's definition first out
 * and last in. It removes the mark only when every file went back, so an undo that stopped can be
 * run again from the same mark.
 */
#include "restore/Traslado.h"

#include <QUrl>

#include "lib/Biblioteca.h"
#include "lib/Errores.h"
#include "restore/BaseTemporal.h"
#include "restore/Ventas.h"

namespace restaura {

namespace {

// The first line of every mark. `LeeMarca` rejects any mark whose first line differs, so any
// change to the line layout needs a new header.
const QByteArray kCabecera = QByteArrayLiteral("Restaura: reemplazo en curso, 2");

// Fields are separated by spaces, so names are percent-encoded (a space becomes "%20"). An empty
// string is written as "-" so that every field keeps a token and the positions of later fields do
// not shift.
QByteArray Codifica(const QString& s) { return s.isEmpty() ? QByteArrayLiteral("-") : QUrl::toPercentEncoding(s); }
QString Decodifica(const QByteArray& b) { return b == "-" ? QString() : QUrl::fromPercentEncoding(b); }

// Folders are kept without a final "/", so exactly one is added here.
QString En(const QString& carpeta, const QString& nombre) { return carpeta + QLatin1Char('/') + nombre; }

// A recorded inode of 0 never matches. A different file that took the same name does not match
// either, so only the very file that was recorded counts as being in `carpeta`.
bool Esta(const QString& carpeta, const ArchivoTrasladado& a) {
  return a.inodo != 0 && Biblioteca::Inodo(En(carpeta, a.nombre)) == a.inodo;
}

// Only the file named exactly table + ".frm" counts, compared case by case. A file of no table is
// never a definition.
bool EsDefinicion(const ArchivoTrasladado& a) {
  return !a.tabla.isEmpty() && a.nombre == a.tabla + QStringLiteral(".frm");
}

// A table's files in the order they leave a folder the server reads: the
// definition first.
std::vector<ArchivoTrasladado> DefinicionPrimero(const std::vector<ArchivoTrasladado>& archivos) {
  // Two passes keep the original order within each group. For example {t.MYD, t.frm, t.MYI}
  // becomes {t.frm, t.MYD, t.MYI}.
  std::vector<ArchivoTrasladado> r;
  for (const ArchivoTrasladado& a : archivos)
    if (EsDefinicion(a)) r.push_back(a);
  for (const ArchivoTrasladado& a : archivos)
    if (!EsDefinicion(a)) r.push_back(a);
  return r;
}

// A table's files in the order they go into a folder the server reads:
// the definition last.
std::vector<ArchivoTrasladado> DefinicionAlFinal(const std::vector<ArchivoTrasladado>& archivos) {
  // This is the mirror of `DefinicionPrimero`: {t.MYD, t.frm, t.MYI} becomes {t.MYD, t.MYI,
  // t.frm}.
  std::vector<ArchivoTrasladado> r;
  for (const ArchivoTrasladado& a : archivos)
    if (!EsDefinicion(a)) r.push_back(a);
  for (const ArchivoTrasladado& a : archivos)
    if (EsDefinicion(a)) r.push_back(a);
  return r;
}

QString Nombre(const QString& base, const QString& tabla) {
  return Identificador(base) + QLatin1Char('.') + Identificador(tabla);
}

// A path that no longer exists is skipped. Only the first failure's description is kept in
// `detalle`; later ones are swallowed, so the caller reports a single reason.
void Sincroniza(const QString& ruta, QString& detalle) {
  try {
    if (Biblioteca::Inodo(ruta) != 0) Biblioteca::Sincroniza(ruta);
  } catch (const Falla& f) {
    if (detalle.isEmpty()) detalle = f.Descripcion();
  }
}

}  // namespace

void SacaTabla(ConexionPtr* cnn, const QString& base, const QString& tabla,
               const std::vector<ArchivoTrasladado>& archivos, const QString& de, const QString& a) {
  for (const ArchivoTrasladado& f : DefinicionPrimero(archivos)) {
    // Files of other tables, and files already gone from `de`, are skipped. A repeat after a move
    // that failed half-way therefore moves only what is left. A move that fails throws and ends
    // the loop.
    if (f.tabla != tabla || Biblioteca::Inodo(En(de, f.nombre)) == 0) continue;
    Biblioteca::Mueve(En(de, f.nombre), En(a, f.nombre));
  }
  // The flush needs a live connection. A null pointer, as `Deshaz` passes for tables it did not
  // lock, means the files are only moved.
  if (!cnn || !*cnn || !(*cnn)->Abierta()) return;
  try {
    (*cnn)->Ejecuta(QStringLiteral("Flush tables ") + Nombre(base, tabla));
  } catch (const Falla&) {
    // The expected answer: the table is gone.
  }
}

QString NombreMarcaReemplazo() { return QStringLiteral(".reemplazo-en-curso"); }
QString NombreCarpetaPrevia() { return QStringLiteral(".empresa-previa"); }
QString NombreCarpetaAnterior() { return QStringLiteral(".apartado-anterior"); }

// For example, rutaDestino "/datos", actual "emp" and temporal "tmp1" give datos "/datos/", actual
// "/datos/emp", apartado "/datos/dshemp" and temporal "/datos/tmp1". The source is
// "/datos/dshemp/.empresa-previa" when `previa` is set and "/datos/dshemp" otherwise.
CarpetasTraslado CarpetasDe(const QString& rutaDestino, const Traslado& t) {
  CarpetasTraslado c;
  c.datos = rutaDestino.endsWith(QLatin1Char('/')) ? rutaDestino : rutaDestino + QLatin1Char('/');
  c.actual = c.datos + t.actual;
  c.apartado = c.datos + QStringLiteral("dsh") + t.actual;
  c.fuente = t.previa ? En(c.apartado, NombreCarpetaPrevia()) : c.apartado;
  c.anterior = En(c.apartado, NombreCarpetaAnterior());
  c.temporal = c.datos + t.temporal;
  return c;
}

void EscribeMarca(const Traslado& t, const CarpetasTraslado& c) {
  QByteArray texto = kCabecera + '\n';
  // Joins the fields of one line with single spaces and ends the line with a newline.
  auto linea = [&texto](std::initializer_list<QByteArray> campos) {
    QByteArray l;
    for (const QByteArray& campo : campos) l += (l.isEmpty() ? QByteArray() : QByteArray(" ")) + campo;
    texto += l + '\n';
  };
  linea({"actual", Codifica(t.actual)});
  linea({"temporal", Codifica(t.temporal)});
  linea({"previa", t.previa ? "1" : "0"});
  linea({"apartado-nuevo", t.apartadoNuevo ? "1" : "0"});
  for (const QString& n : t.anteriores) linea({"anterior", Codifica(n)});
  for (const ArchivoTrasladado& a : t.viejos)
    linea({"viejo", Codifica(a.nombre), QByteArray::number(static_cast<qulonglong>(a.inodo)), Codifica(a.tabla)});
  for (const ArchivoTrasladado& a : t.nuevos)
    linea({"nuevo", Codifica(a.nombre), QByteArray::number(static_cast<qulonglong>(a.inodo)), Codifica(a.tabla)});
  for (const auto& [tabla, n] : t.conteoViejo) linea({"conteo-viejo", Codifica(tabla), QByteArray::number(n)});
  for (const auto& [tabla, n] : t.conteoNuevo) linea({"conteo-nuevo", Codifica(tabla), QByteArray::number(n)});
  // An empty hash is written as "-", and `LeeMarca` turns it back into an empty value.
  for (const auto& [tabla, h] : t.huellasNuevas) linea({"huella", Codifica(tabla), h.isEmpty() ? "-" : h.toHex()});
  for (const QString& tabla : t.ventasMismaDefinicion) linea({"misma-definicion", Codifica(tabla)});
  linea({"fin"});

  // The mark is first written whole under a ".nueva" name, any leftover from an earlier attempt is
  // removed, and the file is synced. Only then is it renamed onto the mark's name, so that name
  // always holds a complete mark. The final folder sync makes the rename itself durable.
  const QString nueva = En(c.apartado, NombreMarcaReemplazo() + QStringLiteral(".nueva"));
  if (Biblioteca::Inodo(nueva) != 0) Biblioteca::Borra(nueva);
  Biblioteca::Archivo marca;
  marca.Abre(nueva, Biblioteca::Archivo::Modo::Escritura);
  marca.Escribe(texto.constData(), texto.size());
  marca.Cierra();
  Biblioteca::Sincroniza(nueva);
  Biblioteca::Mueve(nueva, En(c.apartado, NombreMarcaReemplazo()));
  Biblioteca::Sincroniza(c.apartado);
}

bool HayMarca(const QString& apartado) { return Biblioteca::Inodo(En(apartado, NombreMarcaReemplazo())) != 0; }

Traslado LeeMarca(const QString& apartado) {
  const QString ruta = En(apartado, NombreMarcaReemplazo());
  Biblioteca::Archivo marca;
  marca.Abre(ruta, Biblioteca::Archivo::Modo::Lectura);
  const std::int64_t largo = marca.Longitud();
  // Anything over 64 MiB is rejected before a buffer of that size is allocated.
  if (largo > 64 * 1024 * 1024) throw Falla(NumError::NombreIncorrecto, QStringLiteral("La marca '%1' no es válida").arg(ruta));
  QByteArray texto(static_cast<qsizetype>(largo), '\0');
  marca.Lee(texto.data(), largo);
  marca.Cierra();
  // The newline after "fin" leaves an empty last element. That element is never parsed, because
  // the loop stops at "fin"; anything after that line is ignored too.
  const QList<QByteArray> lineas = texto.split('\n');
  auto invalida = [&ruta] {
    return Falla(NumError::NombreIncorrecto,
                 QStringLiteral("La marca '%1' no es de esta versión del programa o está incompleta").arg(ruta));
  };
  if (lineas.isEmpty() || lineas.front() != kCabecera) throw invalida();
  Traslado t;
  bool fin = false;
  for (qsizetype i = 1; i < lineas.size() && !fin; ++i) {
    const QList<QByteArray> c = lineas[i].split(' ');
    // `split` always yields at least one element, so `front()` exists. An empty line gives an
    // empty key, which matches no branch and makes the mark invalid.
    const QByteArray& clave = c.front();
    // A line with too few fields makes the whole mark invalid instead of reading past the end.
    auto campo = [&c, &invalida](int k) {
      if (k >= c.size()) throw invalida();
      return c[k];
    };
    if (clave == "actual") t.actual = Decodifica(campo(1));
    else if (clave == "temporal") t.temporal = Decodifica(campo(1));
    else if (clave == "previa") t.previa = campo(1) == "1";
    else if (clave == "apartado-nuevo") t.apartadoNuevo = campo(1) == "1";
    else if (clave == "anterior") t.anteriores << Decodifica(campo(1));
    else if (clave == "viejo" || clave == "nuevo") {
      // An inode that is not a number reads as 0, which `Esta` never matches, so such a file is
      // treated as not found.
      ArchivoTrasladado a{Decodifica(campo(1)), campo(2).toULongLong(), Decodifica(campo(3))};
      (clave == "viejo" ? t.viejos : t.nuevos).push_back(a);
    } else if (clave == "conteo-viejo") t.conteoViejo[Decodifica(campo(1))] = campo(2).toLongLong();
    else if (clave == "conteo-nuevo") t.conteoNuevo[Decodifica(campo(1))] = campo(2).toLongLong();
    else if (clave == "huella") t.huellasNuevas[Decodifica(campo(1))] = campo(2) == "-" ? QByteArray() : QByteArray::fromHex(campo(2));
    else if (clave == "misma-definicion") t.ventasMismaDefinicion << Decodifica(campo(1));
    else if (clave == "fin") fin = true;
    else throw invalida();
  }
  // A mark cut short before "fin", or one lacking either database name, is rejected.
  if (!fin || t.actual.isEmpty() || t.temporal.isEmpty()) throw invalida();
  return t;
}

void QuitaMarca(const QString& apartado) {
  Biblioteca::Borra(En(apartado, NombreMarcaReemplazo()));
  Biblioteca::Sincroniza(apartado);
}

ResultadoDeshacer Deshaz(ConexionPtr* cnnp, const Traslado& t, const CarpetasTraslado& c) {
  ResultadoDeshacer r;
  // The first problem turns `Repuesta` into `Incompleta` but never overrides `Detenida`. Texts are
  // joined with '\r'.
  auto incompleta = [&r](const QString& texto) {
    if (r.estado == Deshecho::Repuesta) r.estado = Deshecho::Incompleta;
    if (!r.detalle.isEmpty()) r.detalle += QLatin1Char('\r');
    r.detalle += texto;
  };
  ConexionPtr vacia;
  // With a null `cnnp`, an empty local pointer stands in, so `servidor` starts false and every
  // step only moves files.
  ConexionPtr& cnn = cnnp ? *cnnp : vacia;
  bool servidor = cnn && cnn->Abierta();
  if (servidor) {
    try {
      cnn->Ejecuta(QStringLiteral("Select 1"));
    } catch (const Falla&) {
      // A server that does not answer holds no table open.
      servidor = false;
    }
  }

  // 1. The restored tables the server sees in the current folder (their
  // definition is there), and which of them it can open.
  std::map<QString, std::vector<ArchivoTrasladado>> nuevasPorTabla;
  QStringList visibles, abribles;
  for (const ArchivoTrasladado& a : t.nuevos) {
    // Only restored files still in the current folder under their recorded inode take part. A
    // table is visible when its definition is among them.
    if (a.tabla.isEmpty() || !Esta(c.actual, a)) continue;
    nuevasPorTabla[a.tabla].push_back(a);
    if (EsDefinicion(a)) visibles << a.tabla;
  }
  if (servidor) {
    for (const QString& tabla : visibles) {
      try {
        // "limit 0" opens the table without reading any row.
        cnn->Ejecuta(QStringLiteral("Select 1 from ") + Nombre(t.actual, tabla) + QStringLiteral(" limit 0"));
        abribles << tabla;
      } catch (const Falla& f) {
        const auto* bd = dynamic_cast<const FallaBD*>(&f);
        // A server that cannot be reached ends every server step: no table is locked, and all
        // files are only moved.
        if (bd && bd->Inalcanzable()) {
          servidor = false;
          abribles.clear();
          break;
        }
        // A table the server cannot open is not written by anyone either.
      }
    }
  }

  // 2. Nobody writes them while they are looked at and taken out.
  bool bloqueadas = false;
  // This can be called on every exit path; it does nothing when nothing is locked.
  auto suelta = [&] {
    if (!bloqueadas) return;
    bloqueadas = false;
    try {
      cnn->Ejecuta(QStringLiteral("Unlock tables"));
    } catch (const Falla&) {
    }
  };
  if (servidor && !abribles.isEmpty()) {
    QStringList l;
    for (const QString& tabla : abribles) l << Nombre(t.actual, tabla) + QStringLiteral(" write");
    try {
      // The wait for the lock is bounded at 60 seconds. A lock that fails stops the undo as
      // `Detenida` before any file has moved.
      cnn->Ejecuta(QStringLiteral("Set session lock_wait_timeout = 60"));
      cnn->Ejecuta(QStringLiteral("Lock tables ") + l.join(QStringLiteral(", ")));
      bloqueadas = true;
      QStringList n;
      for (const QString& tabla : abribles) n << Nombre(t.actual, tabla);
      cnn->Ejecuta(QStringLiteral("Flush tables ") + n.join(QStringLiteral(", ")));
    } catch (const Falla& f) {
      suelta();
      r.estado = Deshecho::Detenida;
      r.detalle = QStringLiteral("No se pudieron bloquear las tablas de la base de datos '%1' para reponerla: %2")
                      .arg(t.actual, f.Descripcion());
      return r;
    }
  }

  // 3. Sales recorded into the restored company since it went in stay.
  for (const auto& [tabla, huella] : t.huellasNuevas) {
    // Only restored sales tables still visible in the current folder are compared. A missing data
    // file, or an unchanged hash, means no sale was recorded, and the table goes back like any
    // other.
    const auto i = nuevasPorTabla.find(tabla);
    if (i == nuevasPorTabla.end() || !visibles.contains(tabla)) continue;
    const QString datos = En(c.actual, tabla + QStringLiteral(".MYD"));
    if (Biblioteca::Inodo(datos) == 0 || HuellaDeArchivo(datos) == huella) continue;
    // A changed data file with a different definition stops everything, with the locks released
    // and the mark kept. With the same definition, the restored table simply stays in place.
    if (!t.ventasMismaDefinicion.contains(tabla)) {
      suelta();
      r.estado = Deshecho::Detenida;
      r.detalle = QStringLiteral("Desde que la empresa restaurada se puso en su lugar se registraron ventas en su "
                                 "tabla '%1', cuya estructura no es la de la base de datos anterior: no se pueden "
                                 "pasar a ella")
                      .arg(tabla);
      return r;
    }
    r.ventasConservadas << tabla;
  }

  // A temporary folder removed meanwhile is made again, as the restore's.
  bool alguna = false;
  // The temporary folder is needed only when at least one restored file still has to leave the
  // current folder.
  for (const ArchivoTrasladado& a : t.nuevos) alguna = alguna || Esta(c.actual, a);
  if (alguna && Biblioteca::Inodo(c.temporal) == 0) {
    try {
      Biblioteca::CreaCarpeta(c.temporal);
      Biblioteca::IgualaDueno(c.temporal, c.datos);
      MarcaBaseTemporal(c.temporal, c.datos);
    } catch (const Falla& f) {
      suelta();
      r.estado = Deshecho::Detenida;
      r.detalle = f.Descripcion();
      return r;
    }
  }

  // 4. The restored tables go back to the temporary folder, each table's
  // definition first. Those the server has open are let go of as they
  // leave (SacaTabla); the others are only moved.
  for (const auto& [tabla, archivos] : nuevasPorTabla) {
    if (r.ventasConservadas.contains(tabla)) continue;
    // Only tables locked in step 2 get the flush; the others are only moved.
    const bool abierta = bloqueadas && abribles.contains(tabla);
    try {
      SacaTabla(abierta ? &cnn : nullptr, t.actual, tabla, archivos, c.actual, c.temporal);
    } catch (const Falla& f) {
      // A table that fails is recorded and the loop goes on to the next table.
      incompleta(f.Descripcion());
    }
  }
  suelta();
  if (r.estado != Deshecho::Repuesta) {
    // The current database's files would find restored ones in their place.
    return r;
  }
  // Any other entry of the restored company (a file of no table).
  for (const ArchivoTrasladado& a : t.nuevos) {
    // Files of a table are skipped here, as are entries no longer in the current folder under
    // their inode.
    if (!a.tabla.isEmpty() || !Esta(c.actual, a)) continue;
    try {
      Biblioteca::Mueve(En(c.actual, a.nombre), En(c.temporal, a.nombre));
    } catch (const Falla& f) {
      incompleta(f.Descripcion());
    }
  }

  // 5. The current database's entries come back, each table's definition
  // last. One that was never dropped only loses its second name.
  std::map<QString, std::vector<ArchivoTrasladado>> viejasPorTabla;
  std::vector<ArchivoTrasladado> otras;
  for (const ArchivoTrasladado& a : t.viejos) {
    if (a.tabla.isEmpty()) otras.push_back(a);
    else viejasPorTabla[a.tabla].push_back(a);
  }
  QStringList repuestos;
  // An entry already back in the current folder is done. An entry found in neither folder is
  // reported as missing. A kept sales table's own files stay in the source folder. An existing
  // file under the same name is never overwritten.
  auto repone = [&](const ArchivoTrasladado& a, bool esTabla) {
    if (Esta(c.actual, a)) {
      if (esTabla && Esta(c.fuente, a)) {
        try {
          Biblioteca::Borra(En(c.fuente, a.nombre));
        } catch (const Falla& f) {
          incompleta(f.Descripcion());
        }
      }
      return;
    }
    if (!Esta(c.fuente, a)) {
      incompleta(QStringLiteral("No se encontró el archivo '%1' de la base de datos '%2' en '%3'")
                     .arg(a.nombre, t.actual, c.fuente));
      return;
    }
    if (esTabla && r.ventasConservadas.contains(a.tabla)) return;
    if (Biblioteca::Inodo(En(c.actual, a.nombre)) != 0) {
      incompleta(QStringLiteral("'%1' ya existe; el archivo anterior sigue en '%2'").arg(En(c.actual, a.nombre), c.fuente));
      return;
    }
    try {
      Biblioteca::Mueve(En(c.fuente, a.nombre), En(c.actual, a.nombre));
      repuestos << a.nombre;
    } catch (const Falla& f) {
      incompleta(f.Descripcion());
    }
  };
  // A current folder that is gone is made again, owned as the data directory is. If that fails, it
  // is noted and each move below then reports its own failure.
  if (Biblioteca::Inodo(c.actual) == 0) {
    try {
      Biblioteca::CreaCarpeta(c.actual);
      Biblioteca::IgualaDueno(c.actual, c.datos);
    } catch (const Falla& f) {
      incompleta(f.Descripcion());
    }
  }
  // Tables come back first, each with its definition last; entries of no table follow.
  for (const auto& [tabla, archivos] : viejasPorTabla)
    for (const ArchivoTrasladado& a : DefinicionAlFinal(archivos)) repone(a, true);
  for (const ArchivoTrasladado& a : otras) repone(a, false);

  // 6. What an earlier run left in the set-aside folder, back in its place.
  for (const QString& n : t.anteriores) {
    const QString de = En(c.anterior, n);
    // An entry is left alone when it is gone from the hidden folder or its name in the set-aside
    // folder is taken.
    if (Biblioteca::Inodo(de) == 0 || Biblioteca::Inodo(En(c.apartado, n)) != 0) continue;
    try {
      Biblioteca::Mueve(de, En(c.apartado, n));
    } catch (const Falla& f) {
      incompleta(f.Descripcion());
    }
  }
  try {
    if (Biblioteca::Inodo(c.anterior) != 0 && Biblioteca::Entradas(c.anterior).empty())
      Biblioteca::BorraCarpetaVacia(c.anterior);
  } catch (const Falla&) {
    // An empty hidden folder left behind does no harm; the next run removes it.
  }

  // 7. On the disk before the mark goes: what came back, and every folder
  // whose entries changed.
  QString sinSincronizar;
  // Each file that came back is synced, then the five folders. All failures end up as a single
  // detail.
  for (const QString& n : repuestos) Sincroniza(En(c.actual, n), sinSincronizar);
  for (const QString& carpeta : {c.actual, c.fuente, c.apartado, c.temporal, c.datos}) Sincroniza(carpeta, sinSincronizar);
  if (!sinSincronizar.isEmpty()) incompleta(sinSincronizar);

  // 8. A look at what was put back: every table opens and holds its rows.
  // Nothing of the files is written (they are the company as it was).
  if (servidor) {
    // A kept sales table the old database never had is expected to hold at least 0 rows. Because
    // every sales table is passed as one that may grow, new sales make no problem.
    ConteoTablas esperado = t.conteoViejo;
    for (const QString& tabla : r.ventasConservadas)
      if (!esperado.count(tabla)) esperado[tabla] = 0;
    // Problems found by this look do not change `estado`, so the mark can still go when every file
    // went back.
    r.problemas = RevisaTablasPuestas(cnn, t.actual, esperado, Revision::SoloConteo, TablasDeVentas());
    r.revisada = true;
  }

  // `Incompleta` or `Detenida` keep the mark, so a later run can undo again from it.
  if (r.estado == Deshecho::Repuesta) {
    try {
      QuitaMarca(c.apartado);
      // A set-aside folder this replacement made, left empty: nothing of it stays.
      if (t.apartadoNuevo && Biblioteca::Entradas(c.apartado).empty()) {
        Biblioteca::BorraCarpetaVacia(c.apartado);
        Biblioteca::Sincroniza(c.datos);
      }
    } catch (const Falla& f) {
      incompleta(f.Descripcion());
    }
  }
  return r;
}

}  // namespace restaura
