#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// Italian number and date texts, as every screen and PDF writes them.
namespace ItalianFormat {

// 1234.5 with 2 decimals -> "1.234,50"; halves away from zero.
QString numero(double value, int decimals);
// Thousands grouped with ".", no decimals: 1234.5 -> "1.235".
QString intero(double value);
// "12,5 %" style percentage with up to the decimals needed (max 2).
QString percentuale(double value);

QString data(const QDate& d);         // 05/03/2026
QString dataOra(const QDateTime& dt); // 05/03/2026 14:07
QString dataEstesa(const QDate& d);   // 5 marzo 2026
QString nomeMese(int month);          // gennaio … dicembre
QString nomeMeseBreve(int month);     // gen … dic

// Reads an amount typed the Italian way: "1.234,50", "52.000", "12,5", "12.5"
// (the reading of ImportoDigitato::importo); none when empty or unreadable.
std::optional<double> leggiImporto(QString text);
// Reads "gg/mm/aaaa" (also with "-" or "."), or ISO "aaaa-mm-gg".
std::optional<QDate> leggiData(const QString& text);

} // namespace ItalianFormat
