#pragma once
// Operating-system calls of the program: file names the Windows way on a
// case-sensitive file system, wildcard listings, byte-wise files, folders.
// Every part of the program lists, opens, creates and deletes files through
// here, never through ad-hoc calls. Names on disk are UTF-8; a name in the
// Windows code page (copied from a Windows medium) reads as that code page.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "lib/Errores.h"

namespace restaura::Biblioteca {

// Attribute filter of a listing. Normal files (read-only ones included) are
// always listed; the others only when asked for. A hidden name starts with ".".
enum Atributos : int { Normal = 0, Oculto = 2, Directorio = 16 };

// A path resolved the Windows way: every component whose exact spelling does
// not exist resolves to an existing entry differing only in case (ASCII and
// Latin-1 letters). Components that exist in no case are kept as given.
// Below the server's data directory (FijaCarpetaDeDatos) nothing resolves:
// there a name is exactly the one given.
QString Resuelve(const QString& ruta);

// The server's data directory. A database folder is exactly the name the
// server gives it: a folder beside it that differs only in case is someone
// else's (a Windows copy, a leftover), and no lookup below this folder may
// land on it. Names above it (and the backup medium, the product folder)
// still resolve the Windows way. An empty path sets none.
void FijaCarpetaDeDatos(const QString& ruta);

// Names compared as Windows compares them (no regard to case).
bool MismoNombre(const QString& a, const QString& b);
// Windows wildcard match of a name: "?" one character, "*" any run,
// "*.*" every name.
bool Coincide(const QString& nombre, const QString& patron);

// Names (without folder) in the folder of `patron` that match its last
// component, filtered by `atributos`, in the order the listing gives them
// (names sorted without regard to case, as the product's platform lists).
// "." and ".." are never listed. A folder that does not exist gives an empty
// list; one that exists but cannot be read throws Falla.
QStringList Lista(const QString& patron, int atributos = Normal);

bool ExisteArchivo(const QString& ruta);   // an ordinary file, any case
bool ExisteCarpeta(const QString& ruta);   // a folder, any case

// Creates one folder level (the parent must exist). Throws Falla.
void CreaCarpeta(const QString& ruta);
// Deletes a file. Throws Falla (53 when there is none).
void Borra(const QString& ruta);
// Gives a new file or folder the owner and group of `referencia`, and modes
// the owner can read and write (the database server runs as its own user):
// 0660 for files, 0770 for folders. A symbolic link in its place is refused.
void IgualaDueno(const QString& ruta, const QString& referencia);

// Writes a file, or a folder's entries, through to the disk (fsync), so
// that it survives a power cut. Throws Falla.
void Sincroniza(const QString& ruta);
// Bytes an unprivileged writer may still use on the file system of `ruta`.
// Throws Falla.
std::int64_t EspacioLibre(const QString& ruta);
// Renames an entry (file, folder or link, never followed) within one file
// system. An entry already at `destino` is never replaced: that is an error
// (75), as is a destination on another file system. Throws Falla.
void Mueve(const QString& origen, const QString& destino);

// One entry of a folder as the file system holds it: exact name, what it
// is (a link is a link, never what it points to) and its inode.
struct EntradaCarpeta {
  enum class Tipo { Archivo, Carpeta, Enlace, Otro };
  QString nombre;
  Tipo tipo = Tipo::Otro;
  std::uint64_t inodo = 0;
  std::uint64_t enlaces = 0;  // names the file has
};
// Every entry of a folder (hidden ones, folders, links and anything else),
// sorted by name. A folder that does not exist gives none; one that cannot
// be read throws Falla.
std::vector<EntradaCarpeta> Entradas(const QString& carpeta);
// The inode of an entry (a link's own), 0 when there is no such entry.
std::uint64_t Inodo(const QString& ruta);
// Removes an empty folder. Throws Falla.
void BorraCarpetaVacia(const QString& ruta);

// A file opened for byte-wise access. Every failure throws Falla.
class Archivo {
 public:
  enum class Modo {
    Lectura,
    Escritura,  // created if missing, emptied
    Agregar     // created if missing; every write goes to its end
  };
  Archivo() = default;
  Archivo(const Archivo&) = delete;
  Archivo& operator=(const Archivo&) = delete;
  Archivo(Archivo&& o) noexcept;
  Archivo& operator=(Archivo&& o) noexcept;
  ~Archivo();

  // Opening for reading never creates the file.
  void Abre(const QString& ruta, Modo modo);
  bool Abierto() const { return fd_ >= 0; }
  const QString& Ruta() const { return ruta_; }
  std::int64_t Longitud() const;
  // Reads exactly n bytes (error 62 when the file ends first).
  void Lee(char* datos, std::int64_t n);
  void Escribe(const char* datos, std::int64_t n);
  void Cierra();

 private:
  int fd_ = -1;
  QString ruta_;
};

}  // namespace restaura::Biblioteca
