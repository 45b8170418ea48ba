// Input and progress members of the utility class: trimming, the keys that
// move the focus, typed-character templates, the percentage bar, padding,
// the folder chooser and window centring. Widgets are reached only through
// the front end (UI()).
#include <algorithm>

#include "lib/Interfaz.h"
#include "lib/libQTRM.h"

namespace restaura {

namespace {
constexpr int kTeclaArriba = 38;
constexpr int kTeclaAbajo = 40;
constexpr int kEnter = 13;
constexpr int kApostrofo = 39;
constexpr int kComillas = 34;
constexpr int kRetroceso = 8;
}  // namespace

// Only the space character is trimmed, unlike QString::trimmed: tabs and newlines stay, and an
// all-space text gives an empty string.
QString LibQTRM::AllTrim(const QString& Texto) const {
  qsizetype inicio = 0;
  qsizetype fin = Texto.size();
  while (inicio < fin && Texto[inicio] == u' ') ++inicio;
  while (fin > inicio && Texto[fin - 1] == u' ') --fin;
  return Texto.mid(inicio, fin - inicio);
}

void LibQTRM::Teclas(int KeyCode) const {
  if (KeyCode == kTeclaArriba) UI().Foco(false);
  else if (KeyCode == kTeclaAbajo) UI().Foco(true);
}

// Enter is swallowed (Tecla becomes 0) and moves the focus forward before any template applies;
// with an empty template every other key passes unchanged.
void LibQTRM::Enter(int& Tecla, const QString& Plantilla) const {
  if (Tecla == kEnter) {
    Tecla = 0;
    UI().Foco(true);
    return;
  }
  if (Plantilla.isEmpty()) return;
  // The apostrophe is turned into a double quote before any template check, so it reaches the "!"
  // template as a double quote.
  if (Tecla == kApostrofo) Tecla = kComillas;

  bool aceptada = true;
  if (Plantilla == QStringLiteral("!")) {
    Tecla = QChar(static_cast<char16_t>(Tecla)).toUpper().unicode();
  } else if (Plantilla == QStringLiteral("9")) {
    aceptada = (Tecla >= '0' && Tecla <= '9') || Tecla == '.' || Tecla == '-' || Tecla == kRetroceso;
  } else if (Plantilla == QStringLiteral("T")) {
    // The range '0' to ':' is the digits plus the colon, so times such as "12:30" can be typed.
    aceptada = (Tecla >= '0' && Tecla <= ':') || Tecla == kRetroceso;
  }
  // A template other than "!", "9" or "T" accepts every key.
  if (!aceptada) {
    Tecla = 0;
    UI().Bip();
  }
}

void LibQTRM::BarraPorcentaje(CuadroPorcentaje& PictureBox, int& Porcentaje) const {
  // yield first, so that the window repaints during long loops
  UI().ProcesaEventos();
  // The clamp changes the caller's variable too, so it ends within 0 to 100.
  if (Porcentaje < 0) Porcentaje = 0;
  if (Porcentaje > 100) Porcentaje = 100;
  PictureBox.Dibuja(Porcentaje);
}

// sDato is trimmed and cut to the length in place, and an empty sCaracter is set to a space in
// place. Centred, length 10 with "abc": izquierda = 5 - 1 = 4, right side 10 - 4 - 3 = 3. A
// negative length counts as 0; a justification other than 0, 1 or 2 returns an empty string.
QString LibQTRM::Pad(QString& sDato, int inLongitud, QString& sCaracter, int inJust0I1C2D) const {
  if (sCaracter.isEmpty()) sCaracter = QStringLiteral(" ");
  const int largo = std::max(inLongitud, 0);
  sDato = AllTrim(sDato).left(largo);
  const int n = static_cast<int>(sDato.size());
  const QChar c = sCaracter[0];
  switch (inJust0I1C2D) {
    case 0:
      return sDato + QString(largo - n, c);
    case 1: {
      const int izquierda = largo / 2 - n / 2;
      return QString(izquierda, c) + sDato + QString(largo - izquierda - n, c);
    }
    case 2:
      return QString(largo - n, c) + sDato;
    default:
      return QString();
  }
}

QString LibQTRM::Carpeta(QObject* frmVentana, const QString& inicio) const {
  return UI().EligeCarpeta(frmVentana, inicio);
}

void LibQTRM::CentraVentana(QObject* Ventana) const { UI().CentraVentana(Ventana); }

}  // namespace restaura
