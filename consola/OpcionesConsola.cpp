/*
 * Turns the command-line library's English help labels and error messages into Spanish, and builds
 * the version line. TraduceAyuda renames the headings the help formatter prints.
 * TextoErrorOpciones matches an error's text against a table of English forms and fills the
 * matching Spanish form with the captured option names and counts; for an unknown form it lists
 * only the option names it finds. TextoVersion fills the line from three build macros.
 */
#include "consola/OpcionesConsola.h"

#include <CLI/CLI.hpp>

#include <QRegularExpression>

namespace restaura {

// Each label call swaps one printed heading for its Spanish word, so both "INT" and "UINT" show as
// "ENTERO".
void TraduceAyuda(CLI::App& cli) {
  auto formato = cli.get_formatter();
  for (const auto& [ingles, espanol] : std::initializer_list<std::pair<const char*, const char*>>{
           {"Usage", "Uso"},
           {"OPTIONS", "OPCIONES"},
           {"Options", "Opciones"},
           {"REQUIRED", "OBLIGATORIA"},
           {"Needs", "Requiere"},
           {"Excludes", "Excluye"},
           {"Env", "Variable"},
           {"Positionals", "Argumentos"},
           {"SUBCOMMAND", "ORDEN"},
           {"SUBCOMMANDS", "ÓRDENES"},
           {"TEXT", "TEXTO"},
           {"INT", "ENTERO"},
           {"UINT", "ENTERO"},
           {"FLOAT", "NÚMERO"},
           {"BOOLEAN", "SÍ/NO"},
       })
    formato->label(ingles, espanol);
}

QString TextoErrorOpciones(const CLI::Error& error) {
  // The library's messages name the options; each form is given again in
  // Spanish with the same names.
  struct Forma {
    const char* patron;
    const char* texto;
  };
  // The table is tried in order and the first match wins, so broad forms such as "(.+) not found"
  // come last, where they catch only what nothing earlier took.
  static const Forma formas[] = {
      {R"(^(.+) is required$)", "falta la opción obligatoria \\1"},
      {R"(^(.+): (\d+) required (.+) missing$)", "a la opción \\1 le falta su valor (\\3)"},
      {R"(^(.+) requires (.+)$)", "\\1 requiere \\2"},
      {R"(^(.+) excludes (.+)$)", "\\1 no puede usarse junto con \\2"},
      {R"(^The following arguments? (?:was|were) not expected: (.+)$)", "no se esperaba: \\1"},
      {R"(^(.+): too many inputs for a flag$)", "la opción \\1 no lleva valor"},
      {R"(^(.+): Should be true/false or a number$)", "la opción \\1 no lleva valor"},
      {R"(^(.+) was given a disallowed flag override$)", "la opción \\1 no lleva valor"},
      {R"(^The value (.+) is not an allowed value for (.+)$)", "el valor \\1 no se admite en \\2"},
      {R"(^Could not convert: (.+) = (.*)$)", "el valor de \\1 no es válido: \\2"},
      {R"(^Expected exactly (\d+) arguments? to (.+), got (\d+)$)", "\\2 lleva \\1 valor(es) y recibió \\3"},
      {R"(^Expected at least (\d+) arguments? to (.+), got (\d+)$)", "\\2 lleva al menos \\1 valor(es) y recibió \\3"},
      {R"(^(.+): At least (\d+) required but received (\d+)$)", "\\1 lleva al menos \\2 valor(es) y recibió \\3"},
      {R"(^(.+): At Most (\d+) required but received (\d+)$)", "\\1 lleva a lo más \\2 valor(es) y recibió \\3"},
      {R"(^(.+) was not readable \(missing\?\)$)", "no se puede leer \\1"},
      {R"(^(.+) not found$)", "no existe la opción \\1"},
  };
  // Trimmed so that the patterns anchored with "$" still match a message that ends in whitespace.
  const QString mensaje = QString::fromLocal8Bit(error.what()).trimmed();
  for (const Forma& f : formas) {
    const QRegularExpression re(QString::fromUtf8(f.patron));
    const QRegularExpressionMatch m = re.match(mensaje);
    if (!m.hasMatch()) continue;
    QString texto = QString::fromUtf8(f.texto);
    // Each "\n" marker is replaced by its capture: "--a excludes --b" gives "--a no puede usarse
    // junto con --b".
    for (int i = m.lastCapturedIndex(); i >= 1; --i)
      texto.replace(QStringLiteral("\\%1").arg(i), m.captured(i));
    return texto;
  }
  // A form this program does not know: the options named, without the
  // library's words.
  QStringList opciones;
  // An option is one or two dashes, then a letter, then word characters or dashes. "bad --foo=1"
  // yields "no se pueden interpretar: --foo".
  QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral(R"(--?[A-Za-z][\w-]*)")).globalMatch(mensaje);
  while (it.hasNext()) opciones << it.next().captured(0);
  return opciones.isEmpty() ? QStringLiteral("no se pueden interpretar")
                            : QStringLiteral("no se pueden interpretar: ") + opciones.join(QStringLiteral(", "));
}

// Major, minor and revision 2, 1 and 0 give "Ver. 2.1.0".
QString TextoVersion() {
  return QStringLiteral("Restauración especial, ODPremium.   Ver. %1.%2.%3")
      .arg(RESTAURA_VERSION_MAYOR)
      .arg(RESTAURA_VERSION_MENOR)
      .arg(RESTAURA_VERSION_REVISION);
}

}  // namespace restaura
