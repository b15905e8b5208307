#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Produced PDFs read back with poppler-utils, the way any viewer would see them.
namespace PdfLettura {

// Writes the bytes under the build folder's pdf-output/ and gives the path.
QString salva(const QByteArray& pdf, const QString& nome);
// The text of every page, pages apart; blanks (no-break ones too) squeezed to one space.
QStringList pagine(const QString& path);
QString testo(const QString& path);
QStringList fonts(const QString& path);
// First page, or every page, as PNG beside the PDF.
bool renderPng(const QString& path, bool tutte = false);

} // namespace PdfLettura
