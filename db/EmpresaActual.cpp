#include "db/EmpresaActual.h"

#include <QStringList>

#include "lib/libQTRM.h"

namespace restaura {

void ConfirmaEmpresaActual(ConexionPtr& cnn) {
  const QString propuesta = EmpresaActual();
  if (propuesta.isEmpty()) return;
  // With lower-case names (as the product's server runs) a folder in another
  // case is one the server cannot use: only the lower-case name counts.
  // A server that keeps names as written is asked for the spelling it lists.
  bool distingue = false;
  if (ResultadoPtr v = cnn->Ejecuta(QStringLiteral("Select @@lower_case_table_names"))) {
    v->Primero();
    distingue = !v->FinDeDatos() && v->CampoN(0).Valor().trimmed() == QLatin1String("0");
    libQTRM().CierraTabla(v);
  }
  QStringList parecidas;
  if (distingue) {
    if (ResultadoPtr r = cnn->Ejecuta(QStringLiteral("Show databases"))) {
      for (r->Primero(); !r->FinDeDatos(); r->Siguiente()) {
        const QString n = r->CampoN(0).Valor();
        if (n.compare(propuesta, Qt::CaseInsensitive) == 0) parecidas << n;
      }
      libQTRM().CierraTabla(r);
    }
  }
  AnotaEmpresaDelServidor(parecidas);
}

}  // namespace restaura
