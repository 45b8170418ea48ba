#pragma once
// The program's regional settings: Spanish month names, the short date
// pattern and the day/month/year date parser.
#include <QDate>
#include <QString>
#include <optional>

namespace restaura::Regional {

// "enero" … "diciembre"; empty outside 1..12.
QString NombreMes(int mes);
// The short date pattern written with d, m and y ("dd/mm/yyyy").
QString PatronFechaCorta();
// Reads day/month/year: the month as a number or as a Spanish or English
// month name, full or abbreviated, any case, with or without a final point;
// two-digit years 00-29 are 2000-2029, 30-99 are 1930-1999.
std::optional<QDate> LeeFecha(const QString& texto);
// Formats with the patterns of the program: "dd", "d", "mm", "m", "mmm"
// (abbreviated month name), "mmmm" (full month name), "yy", "yyyy";
// "/" stands for the date separator.
QString FormateaFecha(const QDate& fecha, const QString& patron);

}  // namespace restaura::Regional
