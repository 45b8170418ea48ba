// Input and progress members: trimming, focus keys, typed-character
// templates, padding and the percentage bar.
#include <gtest/gtest.h>

#include <QImage>

#include "apoyo/InterfazGuion.h"
#include "ventanas/VentanaBarra.h"
#include "lib/libQTRM.h"

using namespace restaura;
using restaura::pruebas::Guion;

// Only spaces are trimmed; tabs and newlines stay, and the argument is left untouched.
TEST(AllTrim, QuitaSoloEspacios) {
  const std::pair<QString, QString> casos[] = {
      {"  ab c  ", "ab c"}, {"     ", ""}, {"", ""}, {"\tab ", "\tab"}, {" ab\n", "ab\n"}, {"x", "x"}};
  for (const auto& [texto, esperado] : casos) {
    const QString antes = texto;
    EXPECT_EQ(libQTRM().AllTrim(texto), esperado) << texto.toStdString();
    EXPECT_EQ(texto, antes);
  }
}

TEST(Teclas, LasFlechasVerticalesMuevenElFoco) {
  struct Caso { int tecla; std::vector<bool> focos; };
  // Of these codes only 38 and 40 move the focus, recording false and true respectively; the
  // others record nothing.
  const Caso casos[] = {{38, {false}}, {40, {true}}, {37, {}}, {39, {}}, {13, {}}, {65, {}}};
  for (const auto& c : casos) {
    Guion().Reinicia();
    libQTRM().Teclas(c.tecla);
    EXPECT_EQ(Guion().focos, c.focos) << c.tecla;
  }
}

TEST(Enter, PlantillasDeCaracteres) {
  struct Caso { int tecla; QString plantilla; int esperado; bool foco; bool bip; };
  // The key is changed in place. 13 moves the focus and becomes 0. "9" lets digits, '.', '-' and 8
  // through. "T" lets digits, ':' and 8 through. "!" turns letters to upper case, 0xF1 to 0xD1
  // included. A refused key becomes 0 with one beep. An empty or unknown template passes any key.
  const Caso casos[] = {
      {13, "", 0, true, false}, {13, "9", 0, true, false}, {13, "X", 0, true, false},
      {39, "X", 34, false, false}, {39, "", 39, false, false}, {39, "zz", 34, false, false},
      {'a', "X", 'a', false, false}, {'a', "", 'a', false, false},
      {'5', "9", '5', false, false}, {'.', "9", '.', false, false}, {'-', "9", '-', false, false},
      {8, "9", 8, false, false}, {'a', "9", 0, false, true}, {':', "9", 0, false, true},
      {':', "T", ':', false, false}, {'0', "T", '0', false, false}, {8, "T", 8, false, false},
      {'.', "T", 0, false, true}, {'-', "T", 0, false, true},
      {'a', "!", 'A', false, false}, {0xF1, "!", 0xD1, false, false}, {'7', "!", '7', false, false},
      // the apostrophe becomes a double quote before the template filters it
      {39, "9", 0, false, true},
  };
  for (const auto& c : casos) {
    Guion().Reinicia();
    int tecla = c.tecla;
    libQTRM().Enter(tecla, c.plantilla);
    SCOPED_TRACE(std::to_string(c.tecla) + " '" + c.plantilla.toStdString() + "'");
    EXPECT_EQ(tecla, c.esperado);
    EXPECT_EQ(Guion().focos, c.foco ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(Guion().bips, c.bip ? 1 : 0);
  }
}

TEST(Pad, AjustaElTextoAlAnchoYCambiaSusArgumentos) {
  struct Caso {
    QString dato; int largo; QString caracter; int just;
    QString esperado, datoDespues, caracterDespues;
  };
  // just 0 pads on the right, 1 on both sides, 2 on the left, and 3 gives an empty result. The
  // text is trimmed and cut to largo in place, and an empty fill character becomes a blank. Only
  // the first character of a longer fill is used.
  const Caso casos[] = {
      {"  ab ", 5, "", 2, "   ab", "ab", " "},
      {"abcdef", 4, "*", 0, "abcd", "abcd", "*"},
      {"ab", 5, "*", 1, "*ab**", "ab", "*"},
      {"abc", 10, "-+", 1, "----abc---", "abc", "-+"},
      {"ab", 5, "*", 3, "", "ab", "*"},
      {"ab", 5, "*", 0, "ab***", "ab", "*"},
      {"", 3, "0", 2, "000", "", "0"},
      {"abc", 0, "*", 1, "", "", "*"},
  };
  for (const auto& c : casos) {
    QString dato = c.dato, caracter = c.caracter;
    EXPECT_EQ(libQTRM().Pad(dato, c.largo, caracter, c.just), c.esperado)
        << c.dato.toStdString() << " " << c.largo << " " << c.just;
    EXPECT_EQ(dato, c.datoDespues);
    EXPECT_EQ(caracter, c.caracterDespues);
  }
}

namespace {

const QRgb kAzul = qRgb(0, 0, 255);
const QRgb kBlanco = qRgb(255, 255, 255);

struct Cuenta {
  int azules = 0, blancos = 0, otros = 0;
};

// Counts pixels of the rectangle [x0,x1) x [y0,y1) by colour; masking with 0xFFFFFF compares RGB
// only, ignoring alpha.
Cuenta Cuenta_(const QImage& img, int x0, int x1, int y0, int y1) {
  Cuenta c;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      if (p == (kAzul & 0xFFFFFF)) ++c.azules;
      else if (p == (kBlanco & 0xFFFFFF)) ++c.blancos;
      else ++c.otros;
    }
  return c;
}

}  // namespace

TEST(BarraPorcentaje, DibujaLaBarraYLaEtiquetaConElLapizNoXor) {
  VentanaBarra barra;
  barra.resize(402, 32);
  barra.show();
  struct Caso { int porcentaje; int guardado; QString etiqueta; };
  // The percentage is clamped to 0..100 and written back. A 0 shows only "%" as its label.
  const Caso casos[] = {{57, 57, "57%"}, {-5, 0, "%"}, {250, 100, "100%"}, {30, 30, "30%"}, {0, 0, "%"}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porcentaje);
    Guion().Reinicia();
    int p = c.porcentaje;
    libQTRM().BarraPorcentaje(barra, p);
    EXPECT_EQ(p, c.guardado);
    EXPECT_EQ(Guion().eventos, 1);   // yields once per drawing
    EXPECT_EQ(barra.Etiqueta(), c.etiqueta);

    const QImage& img = barra.Imagen();
    ASSERT_FALSE(img.isNull());
    const int w = img.width(), h = img.height();
    // Pixel column where blue ends: for a 400-pixel image, 57% gives 228.
    const int borde = w * c.guardado / 100;
    // only the two colours: the label is not smoothed
    EXPECT_EQ(Cuenta_(img, 0, w, 0, h).otros, 0);
    // the first and last rows lie outside the label: the bar's edge is exact
    for (int y : {0, h - 1}) {
      EXPECT_EQ(Cuenta_(img, 0, borde, y, y + 1).azules, borde);
      EXPECT_EQ(Cuenta_(img, borde, w, y, y + 1).blancos, w - borde);
    }
    // the label, centred: white over the bar, blue beside it
    const Cuenta centro = Cuenta_(img, w * 40 / 100, w * 60 / 100, 0, h);
    const Cuenta izquierda = Cuenta_(img, 0, w * 30 / 100, 0, h);
    const Cuenta derecha = Cuenta_(img, w * 70 / 100, w, 0, h);
    // The left 30% holds only bar colours whatever the percentage, since the centred label stays
    // out of it.
    EXPECT_EQ(izquierda.azules + izquierda.blancos, (w * 30 / 100) * h);
    if (c.guardado >= 60) { EXPECT_GT(centro.blancos, 0); }
    if (c.guardado <= 40) { EXPECT_GT(centro.azules, 0); }
    // At 57% the label straddles the edge, so the part over the bar is drawn in white.
    if (c.guardado == 57) { EXPECT_GT(Cuenta_(img, w * 40 / 100, borde, 0, h).blancos, 0); }
    if (c.guardado == 100) { EXPECT_EQ(derecha.blancos, 0); }
    if (c.guardado == 0) { EXPECT_EQ(izquierda.azules, 0); }
  }
}

TEST(BarraPorcentaje, LaImagenSeConservaYSeRedibujaAlCambiarDeTamano) {
  VentanaBarra barra;
  barra.resize(202, 22);
  barra.show();
  int p = 50;
  libQTRM().BarraPorcentaje(barra, p);
  const QImage antes = barra.Imagen();
  // painting the widget shows the image it keeps
  const QImage pantalla = barra.grab().toImage();
  const QRect dentro = barra.contentsRect();
  EXPECT_EQ(pantalla.copy(dentro).convertToFormat(QImage::Format_RGB32), antes);

  barra.resize(402, 22);
  const QImage despues = barra.Imagen();
  EXPECT_EQ(despues.width(), barra.contentsRect().width());
  // At 50% the middle of the top row splits the colours: blue just left of it, white just right.
  EXPECT_EQ(despues.pixel(despues.width() / 2 - 3, 0) & 0xFFFFFF, kAzul & 0xFFFFFF);
  EXPECT_EQ(despues.pixel(despues.width() / 2 + 3, 0) & 0xFFFFFF, kBlanco & 0xFFFFFF);
}
