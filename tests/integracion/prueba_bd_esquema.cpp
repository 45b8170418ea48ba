// The shared table definitions: a company made from them matches, table by
// table, what the program builds from the reference rows of `estructuras`,
// and the reference holds the columns the sales steps copy.
#include <gtest/gtest.h>

#include <map>

#include "apoyo/InterfazGuion.h"
#include "apoyo/ServidorPruebas.h"
#include "db/TempDeODBC.h"
#include "lib/libQTRM.h"
#include "lib/BasesDD.h"

using namespace restaura;
using restaura::pruebas::Guion;
using restaura::pruebas::ServidorPruebas;

namespace {

// Builds one company, then for every table named in the reference rows creates a scratch table
// from those rows and checks that its columns and indexes match the company's own table; any
// message box shown along the way fails the test.
TEST(Esquema, EmpresaIgualALaReferencia) {
  auto& s = ServidorPruebas::Uno();
  s.LlenaBases();
  s.CargaGeneral();
  s.CreaEmpresa("pruebaesquema");
  ConexionPtr general, empresa;
  QString g, e = "pruebaesquema";
  ConectaBdD(general, Bases().Conexion(), g);
  ConectaBdD(empresa, Bases().Conexion(), e);

  // the reference rows, read as the verification reads them
  ResultadoPtr ref;
  // Rows named 'zzz' are left out, and ordering by table and then Numero hands each table's rows
  // over in column order.
  QString t = "estructuras where NombreTabla<>'zzz' order by NombreTabla,Numero", c;
  ASSERT_TRUE(AbreTabla(ref, general, t, c));
  std::map<QString, Definiciones> tablas;
  for (; !ref->FinDeDatos(); ref->Siguiente()) {
    // Names are lowered so that rows differing only in case fall under one table, the same
    // lower-case form the required list below uses.
    auto& defs = tablas[ref->CampoDe("NombreTabla").Valor().toLower()];
    // Each definition list opens with one empty entry, so the columns pushed below start at index
    // 1 of the list given to CreaTabla.
    if (defs.empty()) defs.resize(1);
    // Slot 0 stays empty; slot 1 holds the column name, slot 2 its type and slot 3 its default.
    std::array<QString, 4> fila;
    fila[1] = ref->CampoDe("Campo").Valor();
    // A row whose name contains "key" is read as an index clause, so only its text is kept and
    // type and default stay empty; the second test checks that no such row carries a type.
    if (!fila[1].toLower().contains("key")) {
      fila[2] = ref->CampoDe("Tipo").Valor();
      fila[3] = ref->CampoDe("Defaulti").Valor();
    }
    defs.push_back(fila);
  }
  // Tables that the sales and configuration steps read must all be present in the reference.
  for (const char* necesaria : {"tickets", "ticketsdetalle", "devolucionpdv", "devolucionpdvdet",
                                "ticketscomprobacion", "tckpendientes", "sistema", "configuracion",
                                "clientes", "productos"})
    EXPECT_TRUE(tablas.count(necesaria)) << necesaria;

  for (auto& [tabla, defs] : tablas) {
    // The scratch table is dropped before each round so CreaTabla always starts from nothing, and
    // once more after the loop so none is left behind.
    empresa->Ejecuta("drop table if exists tablitatmp");
    libQTRM().CreaTabla(empresa, "tablitatmp", defs);
    EXPECT_TRUE(ComparaEstructura(empresa, "tablitatmp", tabla)) << tabla.toStdString();
    EXPECT_TRUE(ComparaIndices(empresa, "tablitatmp", tabla)) << tabla.toStdString();
  }
  empresa->Ejecuta("drop table if exists tablitatmp");
  // The list of recorded boxes must be empty; if it is not, their texts are printed with the
  // failure.
  EXPECT_TRUE(Guion().Cajas().empty()) << Guion().Textos().join("\n").toStdString();
}

TEST(Esquema, ColumnasQueCopianLasVentas) {
  auto& s = ServidorPruebas::Uno();
  // Only the general base is needed here, because every check queries the reference rows directly.
  s.CargaGeneral();
  const std::map<QString, QStringList> columnas = {
      {"tickets", {"Venta", "Fecha", "Hora", "Usuario", "Facturada", "Descuento", "Autorizo",
                   "Efectivo", "TC", "Tarjeta", "Banco", "Nombre", "Vendedor", "Total", "IVA",
                   "Adicional", "Cliente", "Venta2"}},
      {"ticketsdetalle", {"Venta", "Partida", "Fecha", "Hora", "Producto", "Descrip", "Cantidad",
                          "Precio", "Usuario", "Descuento", "CostoProm", "Precio1", "IVA",
                          "Adicional", "ImpI", "ImpA", "Estatus", "Suprimida", "Devueltos",
                          "ClaveAlterna"}},
      {"devolucionpdv", {"Devolucion", "Fecha", "Hora", "Usuario", "Descuento", "Autorizo",
                         "Vendedor", "Total", "IVA", "Adicional", "Ticket", "Devolucion2"}},
      {"devolucionpdvdet", {"Devolucion", "Partida", "Fecha", "Hora", "Producto", "Descrip",
                            "Cantidad", "Precio", "Usuario", "Descuento", "CostoProm", "Precio1",
                            "IVA", "Adicional", "ImpI", "ImpA", "Ticket", "PartidaTicket"}},
      {"sistema", {"Dato", "Contenido"}},
      {"configuracion", {"Dato", "Contenido", "Tipo", "Comentario"}},
  };
  for (const auto& [tabla, lista] : columnas) {
    QStringList hay = s.Consulta("select Campo from estructuras where NombreTabla='" + tabla + "'",
                                 "duruzerivorar");
    for (const auto& col : lista) EXPECT_TRUE(hay.contains(col)) << tabla.toStdString() << "." << col.toStdString();
  }
  // no column name reads as an index clause
  EXPECT_EQ(s.Valor("select count(*) from estructuras where Campo like '%key%' and Tipo<>''",
                    "duruzerivorar"), "0");
}

}  // namespace
