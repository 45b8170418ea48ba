// The tests' main: a QApplication (offscreen unless told otherwise), the
// scripted front end installed, and a check after each test that every
// answer it queued was used.
#include <gtest/gtest.h>

#include <QApplication>

#include "apoyo/InterfazGuion.h"

namespace {

class VigilaGuion : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { restaura::pruebas::Guion().Reinicia(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    auto& g = restaura::pruebas::Guion();
    if (g.RespuestasPendientes() > 0) {
      ADD_FAILURE() << g.RespuestasPendientes() << " respuesta(s) preparadas no se usaron";
    }
    g.Reinicia();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  restaura::PonInterfaz(&restaura::pruebas::Guion());
  ::testing::UnitTest::GetInstance()->listeners().Append(new VigilaGuion);
  return RUN_ALL_TESTS();
}
