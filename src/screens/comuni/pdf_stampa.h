#pragma once

#include <QByteArray>
#include <QMarginsF>
#include <QString>

class QPdfDocument;
class QWidget;

// Printing and sharing a PDF a screen shows.
namespace PdfStampa {

// Every page of a ready document through the print dialog, on A4 portrait with
// `margini` in millimetres, each page scaled to fit on white.
void stampa(QWidget* parent, QPdfDocument* documento, const QString& nome, const QMarginsF& margini);

// The bytes as `nome` in a temporary folder, handed to the system's share; `area`
// prefixes the log line of a file that cannot be written.
void condividi(QWidget* parent, const QByteArray& pdf, const QString& nome, const QString& area);

} // namespace PdfStampa
