-- Demo data of the company datos1 (tables from empresa.sql).

INSERT INTO productos (Producto, Descrip, Linea, Unidad, Precio1, Precio2, CostoProm, Existencia, IVA, ClaveAlterna, Inventariable) VALUES
  ('7501000111','Refresco de cola 600 ml','BEB','PZA',18.00,17.10,12.10,92,16,'A0111',1),
  ('7501000222','Agua natural 1 l','BEB','PZA',12.50,11.88,7.80,48,16,'A0222',1),
  ('7501000333','Galletas de avena 300 g','ABA','PZA',32.00,30.40,21.40,111,0,'A0333',1),
  ('7501000444','Café soluble 200 g','ABA','PZA',89.90,85.41,61.00,176,0,'A0444',1),
  ('7501000555','Jabón de tocador 150 g','HIG','PZA',21.00,19.95,13.20,22,16,'A0555',1),
  ('7501000666','Papel higiénico 4 rollos','HIG','PAQ',45.50,43.23,30.75,28,16,'A0666',1),
  ('7501000777','Frijol negro 1 kg','ABA','KG',38.00,36.10,26.10,147,0,'A0777',1),
  ('7501000888','Arroz súper extra 1 kg','ABA','KG',29.50,28.02,19.90,34,0,'A0888',1),
  ('7501000999','Aceite vegetal 1 l','ABA','PZA',54.00,51.30,39.60,103,0,'A0999',1),
  ('7501001000','Pilas alcalinas AA (4)','FER','PAQ',99.00,94.05,64.00,159,16,'A1000',1);

INSERT INTO clientes (Cliente, Nombre, RFC, Direccion, Telefono, Correo, Credito, Saldo, Alta) VALUES
  ('MOST','Público en general','XAXX010101000','','','',0,0,'2010-01-01'),
  ('C0001','Abarrotes La Güera','AGU980312AB1','Av. Juárez 102, Centro','555-101-2020','compras@laguera.mx',5000,1250.5,'2011-03-15'),
  ('C0002','José Peña Muñoz','PEMJ750101XX2','Calle 5 de Mayo 45','555-303-4040','',1500,0,'2012-07-02'),
  ('C0003','Distribuidora O''Higgins','DOH050505CD3','Blvd. Norte 1200-B','555-606-7070','ventas@ohiggins.mx',20000,8890,'2012-11-20'),
  ('C0004','María Ángeles Ruiz','RUAM820909ZZ9','Privada Los Pinos 7','','',0,0,'2013-01-08'),
  ('C0005','Ferretería "El Clavo"','FEC000101AA0','Carretera Federal km 12','555-909-1010','',3000,420.0,'2013-02-14');

INSERT INTO tickets (Venta, Fecha, Hora, Usuario, Facturada, Descuento, Autorizo, Efectivo, TC, Tarjeta, Banco, Nombre, Vendedor, Total, IVA, Adicional, Cliente, Venta2, Caja) VALUES
  (1,'2013-04-22','09:07:13','CAJA1',0,0,'',132.0,1,0,'','María Ángeles Ruiz','VEND01',132.0,2.48,0,'C0004',0,1),
  (2,'2013-04-22','10:14:26','CAJA1',0,0,'',162.0,1,0,'','Abarrotes La Güera','VEND01',162.0,0.0,0,'C0001',0,1),
  (3,'2013-04-22','10:21:39','CAJA1',1,0,'',539.4,1,0,'','María Ángeles Ruiz','VEND01',539.4,0.0,0,'C0004',0,1),
  (4,'2013-04-22','11:28:52','CAJA1',0,0,'',0,1,228.0,'BANAMEX','María Ángeles Ruiz','VEND01',228.0,17.38,0,'C0004',0,1),
  (5,'2013-04-23','11:35:05','ADMIN',0,0,'',228.0,1,0,'','Público en general','VEND01',228.0,24.0,0,'MOST',0,1),
  (6,'2013-04-23','12:42:18','CAJA2',0,0,'',99.0,1,0,'','Público en general','VEND01',99.0,13.66,0,'MOST',0,1),
  (7,'2013-04-23','12:49:31','ADMIN',0,0,'',686.5,1,0,'','Abarrotes La Güera','VEND01',686.5,72.35,0,'C0001',0,1),
  (8,'2013-04-23','13:56:44','CAJA1',0,0,'',0,1,201.0,'BANAMEX','Abarrotes La Güera','VEND01',201.0,27.72,0,'C0001',0,1),
  (9,'2013-04-23','13:03:57','CAJA2',1,0,'',364.5,1,0,'','José Peña Muñoz','VEND01',364.5,19.1,0,'C0002',0,1),
  (10,'2013-04-24','14:10:10','CAJA1',0,0,'',706.0,1,0,'','Distribuidora O''Higgins','VEND01',706.0,52.69,0,'C0003',0,1),
  (11,'2013-04-24','14:17:23','CAJA2',0,0,'',214.0,1,0,'','María Ángeles Ruiz','VEND01',214.0,29.51,0,'C0004',0,1),
  (12,'2013-04-24','15:24:36','ADMIN',1,0,'',0,1,175.5,'BANAMEX','Distribuidora O''Higgins','VEND01',175.5,13.73,0,'C0003',0,1),
  (13,'2013-04-24','15:31:49','ADMIN',0,0,'',422.7,1,0,'','Público en general','VEND01',422.7,5.38,0,'MOST',0,1),
  (14,'2013-04-24','16:38:02','CAJA1',0,0,'',122.0,1,0,'','Abarrotes La Güera','VEND01',122.0,11.59,0,'C0001',0,1);

INSERT INTO ticketsdetalle (Venta, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario, Descuento, CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Estatus, Suprimida, Devueltos, ClaveAlterna) VALUES
  (1,1,'2013-04-22','09:07:13','7501000111','Refresco de cola 600 ml',1,18.0,'CAJA1',0,12.1,18.0,16,0,2.48,0,'',0,0,'A0111'),
  (1,2,'2013-04-22','09:07:13','7501000777','Frijol negro 1 kg',3,38.0,'CAJA1',0,26.1,38.0,0,0,0.0,0,'',0,0,'A0777'),
  (2,1,'2013-04-22','10:14:26','7501000999','Aceite vegetal 1 l',3,54.0,'CAJA1',0,39.6,54.0,0,0,0.0,0,'',0,0,'A0999'),
  (3,1,'2013-04-22','10:21:39','7501000444','Café soluble 200 g',6,89.9,'CAJA1',0,61.0,89.9,0,0,0.0,0,'',0,0,'A0444'),
  (4,1,'2013-04-22','11:28:52','7501000111','Refresco de cola 600 ml',1,18.0,'CAJA1',0,12.1,18.0,16,0,2.48,0,'',0,0,'A0111'),
  (4,2,'2013-04-22','11:28:52','7501000111','Refresco de cola 600 ml',6,18.0,'CAJA1',0,12.1,18.0,16,0,14.9,0,'',0,0,'A0111'),
  (4,3,'2013-04-22','11:28:52','7501000333','Galletas de avena 300 g',2,32.0,'CAJA1',0,21.4,32.0,0,0,0.0,0,'',0,0,'A0333'),
  (4,4,'2013-04-22','11:28:52','7501000777','Frijol negro 1 kg',1,38.0,'CAJA1',0,26.1,38.0,0,0,0.0,0,'',0,0,'A0777'),
  (5,1,'2013-04-23','11:35:05','7501000999','Aceite vegetal 1 l',1,54.0,'ADMIN',0,39.6,54.0,0,0,0.0,0,'',0,0,'A0999'),
  (5,2,'2013-04-23','11:35:05','7501000222','Agua natural 1 l',6,12.5,'ADMIN',0,7.8,12.5,16,0,10.34,0,'',0,0,'A0222'),
  (5,3,'2013-04-23','11:35:05','7501001000','Pilas alcalinas AA (4)',1,99.0,'ADMIN',0,64.0,99.0,16,0,13.66,0,'',0,0,'A1000'),
  (6,1,'2013-04-23','12:42:18','7501001000','Pilas alcalinas AA (4)',1,99.0,'CAJA2',0,64.0,99.0,16,0,13.66,0,'',0,0,'A1000'),
  (7,1,'2013-04-23','12:49:31','7501000999','Aceite vegetal 1 l',3,54.0,'ADMIN',0,39.6,54.0,0,0,0.0,0,'',0,0,'A0999'),
  (7,2,'2013-04-23','12:49:31','7501000666','Papel higiénico 4 rollos',3,45.5,'ADMIN',0,30.75,45.5,16,0,18.83,0,'',0,0,'A0666'),
  (7,3,'2013-04-23','12:49:31','7501001000','Pilas alcalinas AA (4)',3,99.0,'ADMIN',0,64.0,99.0,16,0,40.97,0,'',0,0,'A1000'),
  (7,4,'2013-04-23','12:49:31','7501000666','Papel higiénico 4 rollos',2,45.5,'ADMIN',0,30.75,45.5,16,0,12.55,0,'',0,0,'A0666'),
  (8,1,'2013-04-23','13:56:44','7501000222','Agua natural 1 l',6,12.5,'CAJA1',0,7.8,12.5,16,0,10.34,0,'',0,0,'A0222'),
  (8,2,'2013-04-23','13:56:44','7501000555','Jabón de tocador 150 g',6,21.0,'CAJA1',0,13.2,21.0,16,0,17.38,0,'',0,0,'A0555'),
  (9,1,'2013-04-23','13:03:57','7501000555','Jabón de tocador 150 g',6,21.0,'CAJA2',0,13.2,21.0,16,0,17.38,0,'',0,0,'A0555'),
  (9,2,'2013-04-23','13:03:57','7501000222','Agua natural 1 l',1,12.5,'CAJA2',0,7.8,12.5,16,0,1.72,0,'',0,0,'A0222'),
  (9,3,'2013-04-23','13:03:57','7501000999','Aceite vegetal 1 l',3,54.0,'CAJA2',0,39.6,54.0,0,0,0.0,0,'',0,0,'A0999'),
  (9,4,'2013-04-23','13:03:57','7501000333','Galletas de avena 300 g',2,32.0,'CAJA2',0,21.4,32.0,0,0,0.0,0,'',0,0,'A0333'),
  (10,1,'2013-04-24','14:10:10','7501000111','Refresco de cola 600 ml',1,18.0,'CAJA1',0,12.1,18.0,16,0,2.48,0,'',0,0,'A0111'),
  (10,2,'2013-04-24','14:10:10','7501000999','Aceite vegetal 1 l',6,54.0,'CAJA1',0,39.6,54.0,0,0,0.0,0,'',0,0,'A0999'),
  (10,3,'2013-04-24','14:10:10','7501000666','Papel higiénico 4 rollos',2,45.5,'CAJA1',0,30.75,45.5,16,0,12.55,0,'',0,0,'A0666'),
  (10,4,'2013-04-24','14:10:10','7501000666','Papel higiénico 4 rollos',6,45.5,'CAJA1',0,30.75,45.5,16,0,37.66,0,'',0,0,'A0666'),
  (11,1,'2013-04-24','14:17:23','7501000222','Agua natural 1 l',1,12.5,'CAJA2',0,7.8,12.5,16,0,1.72,0,'',0,0,'A0222'),
  (11,2,'2013-04-24','14:17:23','7501000555','Jabón de tocador 150 g',3,21.0,'CAJA2',0,13.2,21.0,16,0,8.69,0,'',0,0,'A0555'),
  (11,3,'2013-04-24','14:17:23','7501000222','Agua natural 1 l',1,12.5,'CAJA2',0,7.8,12.5,16,0,1.72,0,'',0,0,'A0222'),
  (11,4,'2013-04-24','14:17:23','7501000555','Jabón de tocador 150 g',6,21.0,'CAJA2',0,13.2,21.0,16,0,17.38,0,'',0,0,'A0555'),
  (12,1,'2013-04-24','15:24:36','7501000777','Frijol negro 1 kg',2,38.0,'ADMIN',0,26.1,38.0,0,0,0.0,0,'',0,0,'A0777'),
  (12,2,'2013-04-24','15:24:36','7501000111','Refresco de cola 600 ml',3,18.0,'ADMIN',0,12.1,18.0,16,0,7.45,0,'',0,0,'A0111'),
  (12,3,'2013-04-24','15:24:36','7501000666','Papel higiénico 4 rollos',1,45.5,'ADMIN',0,30.75,45.5,16,0,6.28,0,'',0,0,'A0666'),
  (13,1,'2013-04-24','15:31:49','7501000111','Refresco de cola 600 ml',1,18.0,'ADMIN',0,12.1,18.0,16,0,2.48,0,'',0,0,'A0111'),
  (13,2,'2013-04-24','15:31:49','7501000555','Jabón de tocador 150 g',1,21.0,'ADMIN',0,13.2,21.0,16,0,2.9,0,'',0,0,'A0555'),
  (13,3,'2013-04-24','15:31:49','7501000444','Café soluble 200 g',3,89.9,'ADMIN',0,61.0,89.9,0,0,0.0,0,'',0,0,'A0444'),
  (13,4,'2013-04-24','15:31:49','7501000777','Frijol negro 1 kg',3,38.0,'ADMIN',0,26.1,38.0,0,0,0.0,0,'',0,0,'A0777'),
  (14,1,'2013-04-24','16:38:02','7501000777','Frijol negro 1 kg',0.5,38.0,'CAJA1',0,26.1,38.0,0,0,0.0,0,'',0,0,'A0777'),
  (14,2,'2013-04-24','16:38:02','7501000555','Jabón de tocador 150 g',1,21.0,'CAJA1',0,13.2,21.0,16,0,2.9,0,'',0,0,'A0555'),
  (14,3,'2013-04-24','16:38:02','7501000777','Frijol negro 1 kg',0.5,38.0,'CAJA1',0,26.1,38.0,0,0,0.0,0,'',0,0,'A0777'),
  (14,4,'2013-04-24','16:38:02','7501000555','Jabón de tocador 150 g',3,21.0,'CAJA1',0,13.2,21.0,16,0,8.69,0,'',0,0,'A0555');

INSERT INTO devolucionpdv (Devolucion, Fecha, Hora, Usuario, Descuento, Autorizo, Vendedor, Total, IVA, Adicional, Ticket, Devolucion2) VALUES
  (1,'2013-04-22','18:10:00','ADMIN',0,'GERENTE','VEND01',89.9,0.0,0,3,0),
  (2,'2013-04-23','18:20:00','ADMIN',0,'GERENTE','VEND01',54.0,0.0,0,7,0);

INSERT INTO devolucionpdvdet (Devolucion, Partida, Fecha, Hora, Producto, Descrip, Cantidad, Precio, Usuario, Descuento, CostoProm, Precio1, IVA, Adicional, ImpI, ImpA, Ticket, PartidaTicket) VALUES
  (1,1,'2013-04-22','18:10:00','7501000444','Café soluble 200 g',1,89.9,'ADMIN',0,61.0,89.9,0,0,0.0,0,3,1),
  (2,1,'2013-04-23','18:20:00','7501000999','Aceite vegetal 1 l',1,54.0,'ADMIN',0,39.6,54.0,0,0,0.0,0,7,1);

INSERT INTO ticketscomprobacion (Venta, Fecha, Total, Comprobada, Usuario) VALUES
  (1,'2013-04-22',132.00,1,'CAJA1'),
  (2,'2013-04-22',162.00,1,'CAJA1'),
  (3,'2013-04-22',539.40,1,'CAJA1'),
  (4,'2013-04-22',228.00,1,'CAJA1'),
  (5,'2013-04-23',228.00,1,'ADMIN'),
  (6,'2013-04-23',99.00,1,'CAJA2');

INSERT INTO tckpendientes (Pendiente, Partida, Fecha, Hora, Usuario, Producto, Cantidad, Precio, Nombre) VALUES
  (1,1,'2013-04-24','19:05:00','CAJA2','7501000111',2,18.00,'Público en general'),
  (1,2,'2013-04-24','19:05:00','CAJA2','7501000333',1,32.00,'Público en general');

INSERT INTO sistema (Dato, Contenido, Comentario) VALUES
  ('Venta','14','Último número de venta'),
  ('DevolucionPdV','2','Último número de devolución en punto de venta'),
  ('Pendiente','1','Último ticket pendiente'),
  ('Version','5.1.0','Versión de las tablas');

INSERT INTO configuracion (Dato, Contenido, Tipo, Comentario) VALUES
  ('EMPRESA','Comercializadora Demo, S.A. de C.V.','C','Razón social'),
  ('IVA',' 16','N','Tasa general de IVA'),
  ('FACTURAR','1','B','Emite facturas'),
  ('INICIO','01/ene/2013','F','Inicio de operaciones'),
  ('FOLIOFACTURA',' 120','N','Último folio de factura');
