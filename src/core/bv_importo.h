#pragma once

#include <QString>
#include <optional>

// Amounts typed in Italian or English style: the last "." or "," followed by
// one or two characters is the decimal mark, every other separator groups
// thousands. "1.234,56" -> 1234.56, "12.50" -> 12.5, "1.500" -> 1500.

// 0 when there is nothing to read, or nothing readable.
double bvImporto(const QString& testo);
// The same reading, but a text that does not read is none; an empty one is 0.
std::optional<double> bvImportoLetto(const QString& testo);
// The two filters of an amount field in one step: characters other than the
// digits, "." and "," are dropped, and an edit that would leave separators
// the field cannot show (a second comma, a point after the comma) keeps the
// previous text, so "1.234.567,50" can be typed and shown.
QString bvImportoFiltra(const QString& nuovo, const QString& precedente);
// Whether the points and commas of a text are ones an amount field keeps.
bool bvImportoSeparatoriAmmessi(const QString& testo);
// What an amount field starts with: two decimals, a decimal comma and no
// thousands separator (1234,50, -80,00, 0,00); it reads back unchanged.
QString bvImportoCampo(double valore);
