#!/usr/bin/env bash
# Demo sales backup: demo_ventas.sh DATOS DESTINO
# On the demo server that demo_datos.sh started on the data directory DATOS,
# builds the demo company under a scratch name with the sales of another
# day (2 May 2013, the second cash register: six tickets with their lines and
# a return, numbered from 1 as that register numbers them), has the server
# write its MyISAM files and packs them, with the packing of
# demo_respaldos.sh, into DESTINO as the set may0213 (two volumes).
# Restoring it with "Restaurar (y acumular) ventas" (or restaura-consola
# --modo ventas) adds those sales to datos1 under its next numbers (tickets
# 15 to 20, return 3 on the demo data as it comes); restoring it again adds
# nothing. The scratch database is dropped at the end. Idempotent.
set -euo pipefail
DATOS="${1:?uso: $0 DATOS DESTINO}"
DESTINO="${2:?uso: $0 DATOS DESTINO}"
raiz="$(cd "$(dirname "$0")/.." && pwd)"

# cliente, empaca, the scratch folder and its removal at the end
source "$raiz/scripts/demo_respaldos.sh" "$DATOS" "$DESTINO"
BASE=demoventas
esquema="$raiz/scripts/esquema"

cliente -e "DROP DATABASE IF EXISTS $BASE; CREATE DATABASE $BASE"
{ cliente -N -B --raw duruzerivorar <"$esquema/empresa.sql"; cat "$esquema/datos_demo.sql"; } | cliente "$BASE"
cliente "$BASE" <<'SQL'
DELETE FROM tickets; DELETE FROM ticketsdetalle; DELETE FROM devolucionpdv; DELETE FROM devolucionpdvdet;
INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Facturada, Descuento, Autorizo, Efectivo, TC, Tarjeta, Banco,
  Nombre, Vendedor, Total, IVA, Adicional, Cliente, Venta2, Caja) VALUES
  (1,'2013-05-02','09:12:40','CAJA2',0,0,'',72.0,1,0,'','Público en general','VEND02',72.0,9.93,0,'MOST',0,2),
  (2,'2013-05-02','10:03:15','CAJA2',0,0,'',253.8,1,0,'','José Peña Muñoz','VEND02',253.8,0.0,0,'C0002',0,2),
  (3,'2013-05-02','11:47:02','CAJA2',1,0,'',0,1,356.0,'BANAMEX','Distribuidora O''Higgins','VEND02',356.0,2.48,0,'C0003',0,2),
  (4,'2013-05-02','12:30:55','CAJA2',0,0,'',18.0,1,0,'','Público en general','VEND02',18.0,2.48,0,'MOST',0,2),
  (5,'2013-05-02','16:18:09','CAJA2',0,0,'',108.0,1,0,'','Abarrotes La Güera','VEND02',108.0,0.0,0,'C0001',0,2),
  (6,'2013-05-02','18:44:31','CAJA2',0,0,'',99.0,1,0,'','Público en general','VEND02',99.0,13.66,0,'MOST',0,2);
INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario, Descuento,
  CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Estatus, Suprimida, Devueltos, ClaveAlterna) VALUES
  (1,1,'2013-05-02','09:12:40','7501000222','Agua natural 1 l',2,12.5,'CAJA2',0,7.8,12.5,16,0,3.45,0,'',0,0,'A0222'),
  (1,2,'2013-05-02','09:12:40','7501000333','Galletas de avena 300 g',1,32.0,'CAJA2',0,21.4,32.0,0,0,0.0,0,'',0,0,'A0333'),
  (1,3,'2013-05-02','09:12:40','7501000222','Agua natural 1 l',1,15.0,'CAJA2',0,7.8,15.0,16,0,2.07,0,'',0,0,'A0222'),
  (2,1,'2013-05-02','10:03:15','7501000444','Café soluble 200 g',2,89.9,'CAJA2',0,61.0,89.9,0,0,0.0,0,'',0,0,'A0444'),
  (2,2,'2013-05-02','10:03:15','7501000777','Frijol negro 1 kg',2,37.0,'CAJA2',0,26.1,38.0,0,0,0.0,0,'',0,0,'A0777'),
  (3,1,'2013-05-02','11:47:02','7501000999','Aceite vegetal 1 l',6,54.0,'CAJA2',0,39.6,54.0,0,0,0.0,0,'',0,0,'A0999'),
  (3,2,'2013-05-02','11:47:02','7501000111','Refresco de cola 600 ml',1,18.0,'CAJA2',0,12.1,18.0,16,0,2.48,0,'',0,0,'A0111'),
  (3,3,'2013-05-02','11:47:02','7501000777','Frijol negro 1 kg',0.5,28.0,'CAJA2',0,26.1,38.0,0,0,0.0,0,'',1,0,'A0777'),
  (4,1,'2013-05-02','12:30:55','7501000111','Refresco de cola 600 ml',1,18.0,'CAJA2',0,12.1,18.0,16,0,2.48,0,'',0,0,'A0111'),
  (5,1,'2013-05-02','16:18:09','7501000999','Aceite vegetal 1 l',2,54.0,'CAJA2',0,39.6,54.0,0,0,0.0,0,'',0,0,'A0999'),
  (6,1,'2013-05-02','18:44:31','7501001000','Pilas alcalinas AA (4)',1,99.0,'CAJA2',0,64.0,99.0,16,0,13.66,0,'',0,1,'A1000');
INSERT INTO devolucionpdv (Devolucion, Fecha, Hora, Usuario, Descuento, Autorizo, Vendedor, Total, IVA, Adicional,
  Ticket, Devolucion2) VALUES
  (1,'2013-05-02','19:02:00','CAJA2',0,'GERENTE','VEND02',99.0,13.66,0,6,0);
INSERT INTO devolucionpdvdet (Devolucion, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario,
  Descuento, CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Ticket, PartidaTicket) VALUES
  (1,1,'2013-05-02','19:02:00','7501001000','Pilas alcalinas AA (4)',1,99.0,'CAJA2',0,64.0,99.0,16,0,13.66,0,6,1);
FLUSH TABLES;
SQL
empaca may0213 "ABARROTES DEMO, S.A. DE C.V. (VENTAS CAJA 2)" 2

echo "Respaldo de ventas de demostración en $DESTINO: may0213G.CAT (dos volúmenes; Restaurar (y acumular) ventas)"
