#pragma once
// The restore window: the folder of the backups, the backups found there,
// the companies of the chosen one, the target data directory and, while a
// restore runs, its labels and progress bars. One class serves both modes.
#include <QDialog>
#include <QHash>

#include <vector>

#include "backup/Respaldo.h"
#include "lib/VistaRestaura.h"
#include "ventanas/VentanaBarra.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace restaura {

class frmRestaura : public QDialog, public VistaRestaura {
  Q_OBJECT
 public:
  explicit frmRestaura(Modo modo, QWidget* padre = nullptr);
  ~frmRestaura() override;

  // ---- VistaRestaura ----
  Modo ModoRestauracion() const override { return modo_; }
  // The folder the lists were filled from: txtRuta trimmed, ending in "/".
  QString TextoRuta() const override;
  QString RutaDestino() const override;
  QString BaseRestaurada() const override { return baseRestaurada_; }
  void PonBaseRestaurada(const QString& base) override { baseRestaurada_ = base; }
  QString CarpetaTemporal() const override { return carpetaTemporal_; }
  void PonCarpetaTemporal(const QString& carpeta) override { carpetaTemporal_ = carpeta; }
  QString RespaldoElegido() const override;
  void InformaAcumulacion(const ResumenAcumulacion& resumen) override;
  QStringList ResumenFinal() const override { return resumenFinal_; }
  void PonTexto(Control c, const QString& texto) override;
  QString Texto(Control c) const override;
  void PonVisible(Control c, bool visible) override;
  CuadroPorcentaje& Barra(Control c) override;

  // The check of txtRuta run when the focus leaves it, by "&Examinar" and
  // by "&Proceder" pressed from the box: false (with a message, and the
  // focus back in txtRuta) when the folder does not exist or holds no
  // backup. The backup chosen stays chosen when the folder still holds it.
  bool ValidaRuta();

  // The companies listed, with the first volume each was found in.
  std::vector<EntradaEmpresa> Empresas() const;

  // True from the confirmation of "&Proceder" to the last box: the path,
  // "&Examinar" and the lists are locked and their changes ignored.
  bool RestauracionEnCurso() const { return enCurso_; }

  // Controls, named (and with objectName) as the window's controls.
  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* txtRuta;
  QPushButton* cmdExaminar;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label8;
  QListWidget* lstArchivos;
  QLabel* Label9;
  QLabel* Label10;
  QListWidget* lstEmpresas;
  QLabel* Label5;
  QLabel* Label6;
  VentanaBarra* pctPorcen1;
  QLabel* Label7;
  VentanaBarra* pctPorcen2;
  QPushButton* Command1;

 protected:
  // "&Proceder": the restore of the companies listed.
  virtual void Proceder();

  bool event(QEvent* e) override;
  bool eventFilter(QObject* objeto, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void CambiaRuta();
  // Fills lstArchivos with the backups of `carpeta` (`clave`: the folder
  // resolved) and selects the one chosen before in that same folder, or the
  // first; the date and the companies follow the one selected.
  void LlenaRespaldos(const QString& carpeta, const QString& clave, const QStringList& respaldos);
  // Locks (or unlocks) everything that chooses what is restored.
  void BloqueaEleccion(bool bloquea);
  void ClickArchivos();
  void ClickExaminar();
  void ClickProceder();
  void CambiaFoco(QWidget* anterior, QWidget* actual);
  // txtRuta trimmed, ending in "/".
  QString CarpetaRespaldos() const;
  void MuestraFalla(int numero, const QString& descripcion);

  Modo modo_;
  QString baseRestaurada_;
  QString carpetaTemporal_;
  bool primeraActivacion_ = true;
  bool validando_ = false;
  // The focus went from txtRuta to "&Examinar", which does not check the
  // path; the check runs when the focus moves on to another control.
  bool validacionPendiente_ = false;
  bool descartaPulsacion_ = false;
  // How the focus last left txtRuta.
  Qt::FocusReason salidaDeRuta_ = Qt::OtherFocusReason;
  QStringList resumenFinal_;
  QMetaObject::Connection cambioDeFoco_;
  // The folder the lists come from (as written, and resolved: the same
  // folder written another way, "…/resp" for "…/resp/", is no change).
  QString carpetaLista_, claveLista_;
  // The backup chosen last in each folder (resolved): a refill of that
  // folder selects it again.
  QHash<QString, QString> elegidos_;
  bool enCurso_ = false;
};

// The caption of the window of a mode.
QString TituloRestauracion(Modo modo);

}  // namespace restaura
