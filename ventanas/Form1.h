#pragma once
// The main window: what a restore will act on (company database, server,
// data directory) and the choice of the restore mode.
#include <QWidget>

#include "lib/VistaRestaura.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace restaura {

class Form1 : public QWidget {
  Q_OBJECT
 public:
  explicit Form1(QWidget* padre = nullptr);

  QRadioButton* optOpcion[2];
  QPushButton* Command1;
  QLabel* Label1;

  // The mode the options choose.
  Modo ModoElegido() const;

 protected:
  // Opens the restore window of the mode, modally.
  virtual void AbreRestauracion(Modo modo);

  bool event(QEvent* e) override;
  bool eventFilter(QObject* objeto, QEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  bool primeraActivacion_ = true;
};

// The window's caption with the program's version.
QString TituloForm1();

}  // namespace restaura
