#pragma once
// The program's regional settings: Spanish month names, the short date
// pattern and the day/month/year date parser.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

namespace restaura::Regional {

// "enero" … "diciembre"; empty outside 1..12.
QString NombreMes(int mes);
// The short date pattern written with d, m and y ("dd/mm/yyyy").
QString PatronFechaCorta();
// The pattern read off the way a locale writes 3 February 2001
// ("03/02/2001" gives "dd/mm/yyyy", "3/2/01" gives "d/m/yy").
QString PatronDeEjemplo(QString ejemplo);
// Reads day/month/year: the month as a number or as a Spanish or English
// month name, full or abbreviated, any case, with or without a final point;
// two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999.
std::optional<QDate> LeeFecha(const QString& texto);
// Formats with the patterns of the program: "dd", "d", "mm", "m", "mmm"
// (abbreviated month name), "mmmm" (full month name), "yy", "yyyy";
// "/" stands for the date separator; text in double quotes is copied as it is.
QString FormateaFecha(const QDate& fecha, const QString& patron);

// Loads Qt's own Spanish texts: the buttons of message boxes and dialogs
// ("Sí", "Aceptar"), and the reasons Qt gives for a failure ("Permiso
// denegado"), for the windows and the console alike. False when they are not
// installed.
bool InstalaTraduccionQt();

// Text of files the product wrote in the Windows ANSI code page
// (Windows-1252); bytes that form valid UTF-8 are read as UTF-8.
QString DeAnsi(const QByteArray& bytes);
// Windows-1252 bytes of a text; characters it cannot hold become "?".
QByteArray AAnsi(const QString& texto);

}  // namespace restaura::Regional
