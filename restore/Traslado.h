#pragma once
// How a replacement moves a company's files, written down before anything
// moves: what the current database held (set aside in its set-aside
// folder), what the restored database brings (from the temporary
// database's folder) and how to put every file back. Files are moved, never
// copied: a name is added or changed within the data directory's file
// system, which needs no free space, so an undo cannot fail for lack of it.
// Each file is known by its inode, so that wherever a program that ended
// half-way left it, the next run finds it. The run itself undoes a
// replacement that failed with the same code.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <vector>

#include "db/Odbc.h"
#include "restore/RevisaTablas.h"

namespace restaura {

struct ArchivoTrasladado {
  QString nombre;           // its name, the same in both folders
  std::uint64_t inodo = 0;  // the file itself, wherever it is now
  QString tabla;            // the table it belongs to; empty for any other entry
};

struct Traslado {
  QString actual;          // the current database
  QString temporal;        // the restored (temporary) database
  bool previa = false;     // set aside in the hidden folder of an earlier company of the run
  bool apartadoNuevo = false;  // the set-aside folder did not exist: an undo removes it, empty
  // Entries an earlier run left in the set-aside folder under a name the
  // current database's entries take: moved to a hidden folder beside them,
  // back in place should this replacement be undone.
  QStringList anteriores;
  // The current database's entries, in the order they are set aside (a
  // table's definition first).
  std::vector<ArchivoTrasladado> viejos;
  // The restored database's files, in the order they go in (a table's
  // definition last, so that the server sees the table whole or not at all).
  std::vector<ArchivoTrasladado> nuevos;
  ConteoTablas conteoViejo;  // rows of the current database, counted while locked
  ConteoTablas conteoNuevo;  // rows of the restored database as verified
  // Sales tables: the SHA-1 of the restored data file as it went in (a sale
  // recorded into the new company since changes it), and the tables whose
  // definition is the same in both databases (only their files can carry
  // such sales back).
  std::map<QString, QByteArray> huellasNuevas;
  QStringList ventasMismaDefinicion;
};

// The folders of a replacement, each without a final "/".
struct CarpetasTraslado {
  QString datos;     // the data directory, ending in "/"
  QString actual;    // the current database's folder
  QString apartado;  // its set-aside folder ("dsh" & name)
  QString fuente;    // where its files go: the set-aside folder or its hidden folder of an earlier company
  QString anterior;  // the hidden folder of what an earlier run left in the set-aside folder
  QString temporal;  // the restored database's folder
};
CarpetasTraslado CarpetasDe(const QString& rutaDestino, const Traslado& t);

// The hidden names the replacement keeps in a set-aside folder.
QString NombreMarcaReemplazo();   // the mark: a replacement is under way
QString NombreCarpetaPrevia();    // what an earlier company of the same run restored
QString NombreCarpetaAnterior();  // what an earlier run left there

// The mark, written whole (a new file synced, then renamed into place, and
// the folder synced) before the first file moves. Throws Falla.
void EscribeMarca(const Traslado& t, const CarpetasTraslado& c);
bool HayMarca(const QString& apartado);
// Throws Falla when the mark cannot be read or is not one this program
// writes.
Traslado LeeMarca(const QString& apartado);
// Removes the mark and syncs the folder. Throws Falla.
void QuitaMarca(const QString& apartado);

enum class Deshecho {
  Repuesta,    // every file is back where it was; the mark is gone
  Detenida,    // nothing more could be done safely; everything and the mark stay
  Incompleta,  // some file could not be put back; the mark stays
};

struct ResultadoDeshacer {
  Deshecho estado = Deshecho::Repuesta;
  // Sales tables of the restored company kept in place: sales were recorded
  // into them after it went in, and its definition is that of the current
  // database's table (whose own files stay in the set-aside folder).
  QStringList ventasConservadas;
  QString detalle;   // why it stopped, or what could not be put back
  bool revisada = false;                  // the look at what was put back was made
  std::vector<ProblemaTabla> problemas;   // what that look found
};

// Moves the files of table `tabla` of database `base` out of the folder
// `de` into `a`, its definition first (the server stops seeing the table
// before its data goes), while the caller holds the table locked; then the
// server is told to let go of it: "Flush tables" of a table whose files are
// gone closes it and fails, so that nothing of the server keeps writing
// into the moved files and a till waiting for the table finds none. The
// files are not written: they stay byte for byte what they were. Throws
// Falla when a file cannot be moved (the files moved before it stay moved).
void SacaTabla(ConexionPtr* cnn, const QString& base, const QString& tabla,
               const std::vector<ArchivoTrasladado>& archivos, const QString& de, const QString& a);

// Puts the current database back as it was before the replacement `t`:
// the restored files go back to the temporary database's folder (the
// tables the server has open locked and let go of, as SacaTabla does),
// the set-aside files come back (a table's definition last), what an earlier
// run left in the set-aside folder goes back there, all of it is synced, and
// only then the mark goes. Sales recorded into the restored company in the
// meantime are never lost: its sales tables stay when their definition is
// the current database's, otherwise nothing more is done (Detenida).
// `cnn`: an open connection, or null when the server cannot be reached
// (then no table is open and files are only moved). Reports nothing.
ResultadoDeshacer Deshaz(ConexionPtr* cnn, const Traslado& t, const CarpetasTraslado& c);

}  // namespace restaura
