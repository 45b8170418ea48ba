#pragma once
// Settings files in the Windows INI form: "[section]" lines, "key=value"
// lines, comments starting with ";" or "#". Sections and keys compare
// without regard to case and may hold spaces and accents.
//
// The files are the user's and the product's own: a write changes only the
// line of the key written (or adds it), and every other line keeps its bytes,
// its line end and its encoding. Each line reads as UTF-8 when it is valid
// UTF-8, otherwise as Windows-1252 (the product writes its files in that code
// page). A line written takes the file's own encoding: the one its lines
// show, or, when they show none or both, the one given for the file.
#include <QByteArray>
#include <QList>
#include <QString>

namespace restaura {

class ArchivoIni {
 public:
  enum class Codificacion { Utf8, Ansi };

  // Reads the file. A missing file gives an empty content. A file that is
  // there but cannot be read gives an empty content too and is never
  // written: Legible() is false and MotivoLectura() says why.
  explicit ArchivoIni(const QString& ruta, Codificacion porOmision = Codificacion::Utf8);

  bool Legible() const { return legible_; }
  const QString& MotivoLectura() const { return motivoLectura_; }

  // The key's value with its surrounding blanks (and one pair of enclosing
  // double quotes) removed; empty when the section or key is absent.
  QString Lee(const QString& seccion, const QString& clave) const;
  // Sets the key in memory, adding the key (at the end of its section) or the
  // section (at the end of the file) when missing. False, with nothing
  // changed and `motivo` set, for an empty section or key, or a section, key
  // or value that would break the file's lines or that the file's encoding
  // cannot hold.
  bool Pon(const QString& seccion, const QString& clave, const QString& valor, QString* motivo = nullptr);
  // Puts the whole new content in place of the file, or leaves the file as it
  // was: written beside it, synced, then renamed over it, with the file's
  // owner, group, mode and extended attributes (its POSIX access list among
  // them). A link is followed and stays a link. A file with more than one
  // name (hard links) is rewritten where it is, its old content kept in a
  // synced copy beside it (".<name>.anterior") until the new one is synced;
  // a copy left there by a write that did not end stops every write until
  // someone removes it. False with `motivo` set when the file cannot be
  // written.
  bool Guarda(QString* motivo = nullptr) const;

  // Reads the file, sets the key and writes the file back.
  static bool Escribe(const QString& ruta, const QString& seccion, const QString& clave, const QString& valor,
                      Codificacion porOmision, QString* motivo = nullptr);

 private:
  struct Linea {
    QString texto;
    QByteArray bytes;   // as read, or as the line is to be written
    QByteArray fin;     // "\r\n", "\n", or empty for a last line without one
  };
  QByteArray Codifica(const QString& texto) const;
  bool PonLinea(qsizetype i, const QString& texto, bool nueva, QString* motivo);

  QString ruta_;
  QList<Linea> lineas_;
  QByteArray marca_;       // the UTF-8 mark the file starts with, if any
  QByteArray finNuevas_;   // line end of the lines added: the file's usual one
  Codificacion codificacion_;
  bool legible_ = true;
  QString motivoLectura_;
  QString motivoEscritura_;   // why it must not be written, though it could be read
};

}  // namespace restaura
