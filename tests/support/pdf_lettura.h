#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QSizeF>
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
// The text in physical layout (a table row reads left to right), blanks squeezed.
QString testoImpaginato(const QString& path);

// One word where a viewer draws it, in points from the page's top left.
struct Parola
{
    QString testo;
    QRectF box;
};
struct Pagina
{
    QSizeF foglio;
    QList<Parola> parole;
    // Words whose boxes share a baseline, top to bottom, each left to right.
    QList<QList<Parola>> righe() const;
};
QList<Pagina> parole(const QString& path);

// First page, or every page, as PNG beside the PDF.
bool renderPng(const QString& path, bool tutte = false);

} // namespace PdfLettura
