#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The text layer of a PDF, through poppler's pdftotext with the page layout kept,
// so the columns of one printed line stay on one text line.
namespace TestoPdf {

// The text (empty for a scan without a text layer); nothing when the file cannot be read as a PDF.
std::optional<QString> estrai(const QByteArray& pdf);

} // namespace TestoPdf
