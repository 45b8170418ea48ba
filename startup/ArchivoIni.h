#pragma once
// Settings files in the Windows INI form: "[section]" lines, "key=value"
// lines, comments starting with ";" or "#". Sections and keys compare
// without regard to case and may hold spaces and accents.
//
// Files are read as UTF-8 when they are valid UTF-8, otherwise as
// Windows-1252 (the product writes its own files in that code page), and are
// written back in UTF-8. Writing changes only the line of the key written
// (or adds it): every other line, comments and lines that are not understood
// included, stays as it stands.
#include <QString>
#include <QStringList>

namespace restaura {

class ArchivoIni {
 public:
  // Reads the file; a missing or unreadable file gives an empty content.
  explicit ArchivoIni(const QString& ruta);

  // The key's value with its surrounding blanks (and one pair of enclosing
  // double quotes) removed; empty when the section or key is absent.
  QString Lee(const QString& seccion, const QString& clave) const;
  // Sets the key in memory, adding the key (at the end of its section) or the
  // section (at the end of the file) when missing. False, with nothing
  // changed, for an empty section or key, or a section, key or value that
  // would break the file's lines.
  bool Pon(const QString& seccion, const QString& clave, const QString& valor);
  // Writes the whole content in UTF-8 without leaving a half-written file.
  // False with `motivo` set when the file cannot be written.
  bool Guarda(QString* motivo = nullptr) const;

 private:
  QString ruta_;
  QStringList lineas_;
  bool crlf_ = false;   // the file ends its lines with CR LF
};

}  // namespace restaura
