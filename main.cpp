// The program's entry point: start-up, then the main window.
#include <QApplication>

#include "lib/Regional.h"
#include "ventanas/QtInterfaz.h"
#include "ventanas/Form1.h"
#include "startup/Principal.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  restaura::Regional::InstalaTraduccionQt();
  restaura::QtInterfaz interfaz;
  restaura::PonInterfaz(&interfaz);
  // Main gets the executable's folder; when it returns false the program ends with status 0 and
  // the main window is never shown.
  if (!restaura::Main(QCoreApplication::applicationDirPath())) return 0;
  restaura::Form1 ventana;
  ventana.show();
  return app.exec();
}
