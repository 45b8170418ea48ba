#pragma once
// The console's options in Spanish: what the option library prints (the
// labels of the help, its errors) and the program's version.
#include <QString>

namespace CLI {
class App;
class Error;
}  // namespace CLI

namespace restaura {

// The labels the option library writes into the help, in Spanish.
void TraduceAyuda(CLI::App& cli);

// An error of the options as the option library reports it, in Spanish
// ("falta la opción obligatoria --ruta"); no text of the library's own.
QString TextoErrorOpciones(const CLI::Error& error);

// The program's version as the main window shows it in its caption:
// "Restauración especial, ODPremium.   Ver. 1.0.0".
QString TextoVersion();

}  // namespace restaura
