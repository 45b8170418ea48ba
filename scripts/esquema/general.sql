-- The general database and the reference definitions of every table of a
-- company. Company tables are built from these rows (see empresa.sql), so the
-- two cannot disagree. Index rows hold the whole index clause in Campo.
CREATE DATABASE IF NOT EXISTS duruzerivorar;
USE duruzerivorar;
DROP TABLE IF EXISTS estructuras;
CREATE TABLE estructuras (
  NombreTabla varchar(64) NOT NULL default '',
  Numero int(11) NOT NULL default 0,
  Campo varchar(255) NOT NULL default '',
  Tipo varchar(64) NOT NULL default '',
  Defaulti varchar(64) NOT NULL default '',
  PRIMARY KEY (NombreTabla, Numero)
) ENGINE=MyISAM DEFAULT CHARSET=latin1;

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('tickets', 1, 'Venta', 'int(11)', '0'),
  ('tickets', 2, 'Fecha', 'date', '''0000-00-00'''),
  ('tickets', 3, 'Hora', 'time', '''00:00:00'''),
  ('tickets', 4, 'Usuario', 'varchar(20)', ''''''),
  ('tickets', 5, 'Facturada', 'tinyint(4)', '0'),
  ('tickets', 6, 'Descuento', 'double', '0'),
  ('tickets', 7, 'Autorizo', 'varchar(20)', ''''''),
  ('tickets', 8, 'Efectivo', 'decimal(12,2)', '0'),
  ('tickets', 9, 'TC', 'double', '0'),
  ('tickets', 10, 'Tarjeta', 'decimal(12,2)', '0'),
  ('tickets', 11, 'Banco', 'varchar(30)', ''''''),
  ('tickets', 12, 'Nombre', 'varchar(60)', ''''''),
  ('tickets', 13, 'Vendedor', 'varchar(20)', ''''''),
  ('tickets', 14, 'Total', 'decimal(12,2)', '0'),
  ('tickets', 15, 'IVA', 'decimal(12,2)', '0'),
  ('tickets', 16, 'Adicional', 'decimal(12,2)', '0'),
  ('tickets', 17, 'Cliente', 'varchar(15)', ''''''),
  ('tickets', 18, 'Venta2', 'int(11)', '0'),
  ('tickets', 19, 'Caja', 'smallint(6)', '1'),
  ('tickets', 20, 'PRIMARY KEY (Venta)', '', ''),
  ('tickets', 21, 'KEY Fecha (Fecha)', '', ''),
  ('tickets', 22, 'KEY Venta2 (Venta2)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('ticketsdetalle', 1, 'Venta', 'int(11)', '0'),
  ('ticketsdetalle', 2, 'Partida', 'int(11)', '0'),
  ('ticketsdetalle', 3, 'Fecha', 'date', '''0000-00-00'''),
  ('ticketsdetalle', 4, 'Hora', 'time', '''00:00:00'''),
  ('ticketsdetalle', 5, 'Producto', 'varchar(20)', ''''''),
  ('ticketsdetalle', 6, 'Descrip', 'varchar(60)', ''''''),
  ('ticketsdetalle', 7, 'Cantidad', 'double', '0'),
  ('ticketsdetalle', 8, 'Precio', 'decimal(12,2)', '0'),
  ('ticketsdetalle', 9, 'Usuario', 'varchar(20)', ''''''),
  ('ticketsdetalle', 10, 'Descuento', 'double', '0'),
  ('ticketsdetalle', 11, 'CostoProm', 'double', '0'),
  ('ticketsdetalle', 12, 'Precio1', 'decimal(12,2)', '0'),
  ('ticketsdetalle', 13, 'IVA', 'double', '0'),
  ('ticketsdetalle', 14, 'Adicional', 'double', '0'),
  ('ticketsdetalle', 15, 'ImpI', 'double', '0'),
  ('ticketsdetalle', 16, 'ImpA', 'double', '0'),
  ('ticketsdetalle', 17, 'Estatus', 'char(1)', ''''''),
  ('ticketsdetalle', 18, 'Suprimida', 'tinyint(4)', '0'),
  ('ticketsdetalle', 19, 'Devueltos', 'double', '0'),
  ('ticketsdetalle', 20, 'ClaveAlterna', 'varchar(20)', ''''''),
  ('ticketsdetalle', 21, 'PRIMARY KEY (Venta,Partida)', '', ''),
  ('ticketsdetalle', 22, 'KEY Producto (Producto)', '', ''),
  ('ticketsdetalle', 23, 'KEY Fecha (Fecha)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('devolucionpdv', 1, 'Devolucion', 'int(11)', '0'),
  ('devolucionpdv', 2, 'Fecha', 'date', '''0000-00-00'''),
  ('devolucionpdv', 3, 'Hora', 'time', '''00:00:00'''),
  ('devolucionpdv', 4, 'Usuario', 'varchar(20)', ''''''),
  ('devolucionpdv', 5, 'Descuento', 'double', '0'),
  ('devolucionpdv', 6, 'Autorizo', 'varchar(20)', ''''''),
  ('devolucionpdv', 7, 'Vendedor', 'varchar(20)', ''''''),
  ('devolucionpdv', 8, 'Total', 'decimal(12,2)', '0'),
  ('devolucionpdv', 9, 'IVA', 'decimal(12,2)', '0'),
  ('devolucionpdv', 10, 'Adicional', 'decimal(12,2)', '0'),
  ('devolucionpdv', 11, 'Ticket', 'int(11)', '0'),
  ('devolucionpdv', 12, 'Devolucion2', 'int(11)', '0'),
  ('devolucionpdv', 13, 'PRIMARY KEY (Devolucion)', '', ''),
  ('devolucionpdv', 14, 'KEY Ticket (Ticket)', '', ''),
  ('devolucionpdv', 15, 'KEY Devolucion2 (Devolucion2)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('devolucionpdvdet', 1, 'Devolucion', 'int(11)', '0'),
  ('devolucionpdvdet', 2, 'Partida', 'int(11)', '0'),
  ('devolucionpdvdet', 3, 'Fecha', 'date', '''0000-00-00'''),
  ('devolucionpdvdet', 4, 'Hora', 'time', '''00:00:00'''),
  ('devolucionpdvdet', 5, 'Producto', 'varchar(20)', ''''''),
  ('devolucionpdvdet', 6, 'Descrip', 'varchar(60)', ''''''),
  ('devolucionpdvdet', 7, 'Cantidad', 'double', '0'),
  ('devolucionpdvdet', 8, 'Precio', 'decimal(12,2)', '0'),
  ('devolucionpdvdet', 9, 'Usuario', 'varchar(20)', ''''''),
  ('devolucionpdvdet', 10, 'Descuento', 'double', '0'),
  ('devolucionpdvdet', 11, 'CostoProm', 'double', '0'),
  ('devolucionpdvdet', 12, 'Precio1', 'decimal(12,2)', '0'),
  ('devolucionpdvdet', 13, 'IVA', 'double', '0'),
  ('devolucionpdvdet', 14, 'Adicional', 'double', '0'),
  ('devolucionpdvdet', 15, 'ImpI', 'double', '0'),
  ('devolucionpdvdet', 16, 'ImpA', 'double', '0'),
  ('devolucionpdvdet', 17, 'Ticket', 'int(11)', '0'),
  ('devolucionpdvdet', 18, 'PartidaTicket', 'int(11)', '0'),
  ('devolucionpdvdet', 19, 'PRIMARY KEY (Devolucion,Partida)', '', ''),
  ('devolucionpdvdet', 20, 'KEY Ticket (Ticket,PartidaTicket)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('ticketscomprobacion', 1, 'Venta', 'int(11)', '0'),
  ('ticketscomprobacion', 2, 'Fecha', 'date', '''0000-00-00'''),
  ('ticketscomprobacion', 3, 'Total', 'decimal(12,2)', '0'),
  ('ticketscomprobacion', 4, 'Comprobada', 'tinyint(4)', '0'),
  ('ticketscomprobacion', 5, 'Usuario', 'varchar(20)', ''''''),
  ('ticketscomprobacion', 6, 'PRIMARY KEY (Venta)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('tckpendientes', 1, 'Pendiente', 'int(11)', '0'),
  ('tckpendientes', 2, 'Partida', 'int(11)', '0'),
  ('tckpendientes', 3, 'Fecha', 'date', '''0000-00-00'''),
  ('tckpendientes', 4, 'Hora', 'time', '''00:00:00'''),
  ('tckpendientes', 5, 'Usuario', 'varchar(20)', ''''''),
  ('tckpendientes', 6, 'Producto', 'varchar(20)', ''''''),
  ('tckpendientes', 7, 'Cantidad', 'double', '0'),
  ('tckpendientes', 8, 'Precio', 'decimal(12,2)', '0'),
  ('tckpendientes', 9, 'Nombre', 'varchar(60)', ''''''),
  ('tckpendientes', 10, 'PRIMARY KEY (Pendiente,Partida)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('sistema', 1, 'Dato', 'varchar(30)', ''''''),
  ('sistema', 2, 'Contenido', 'varchar(255)', ''''''),
  ('sistema', 3, 'Comentario', 'varchar(100)', ''''''),
  ('sistema', 4, 'PRIMARY KEY (Dato)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('configuracion', 1, 'Dato', 'varchar(30)', ''''''),
  ('configuracion', 2, 'Contenido', 'varchar(255)', ''''''),
  ('configuracion', 3, 'Tipo', 'char(1)', '''C'''),
  ('configuracion', 4, 'Comentario', 'varchar(100)', ''''''),
  ('configuracion', 5, 'PRIMARY KEY (Dato)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('clientes', 1, 'Cliente', 'varchar(15)', ''''''),
  ('clientes', 2, 'Nombre', 'varchar(60)', ''''''),
  ('clientes', 3, 'RFC', 'varchar(15)', ''''''),
  ('clientes', 4, 'Direccion', 'varchar(80)', ''''''),
  ('clientes', 5, 'Telefono', 'varchar(20)', ''''''),
  ('clientes', 6, 'Correo', 'varchar(60)', ''''''),
  ('clientes', 7, 'Credito', 'decimal(12,2)', '0'),
  ('clientes', 8, 'Saldo', 'decimal(12,2)', '0'),
  ('clientes', 9, 'Alta', 'date', '''0000-00-00'''),
  ('clientes', 10, 'PRIMARY KEY (Cliente)', '', ''),
  ('clientes', 11, 'KEY Nombre (Nombre)', '', '');

INSERT INTO estructuras (NombreTabla, Numero, Campo, Tipo, Defaulti) VALUES
  ('productos', 1, 'Producto', 'varchar(20)', ''''''),
  ('productos', 2, 'Descrip', 'varchar(60)', ''''''),
  ('productos', 3, 'Linea', 'varchar(10)', ''''''),
  ('productos', 4, 'Unidad', 'varchar(10)', ''''''),
  ('productos', 5, 'Precio1', 'decimal(12,2)', '0'),
  ('productos', 6, 'Precio2', 'decimal(12,2)', '0'),
  ('productos', 7, 'CostoProm', 'double', '0'),
  ('productos', 8, 'Existencia', 'double', '0'),
  ('productos', 9, 'IVA', 'double', '0'),
  ('productos', 10, 'ClaveAlterna', 'varchar(20)', ''''''),
  ('productos', 11, 'Inventariable', 'tinyint(4)', '1'),
  ('productos', 12, 'PRIMARY KEY (Producto)', '', ''),
  ('productos', 13, 'KEY Descrip (Descrip)', '', ''),
  ('productos', 14, 'KEY ClaveAlterna (ClaveAlterna)', '', '');
