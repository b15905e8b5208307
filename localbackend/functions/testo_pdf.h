#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// What poppler gives of a PDF: its text layer, with the page layout kept so the
// columns of one printed line stay on one text line, and its first pages as
// grey images for text recognition when there is no text layer.
namespace TestoPdf {

// The text (empty for a scan without a text layer); nothing when the file cannot be read as a PDF.
std::optional<QString> estrai(const QByteArray& pdf);

// The first `maxPagine` pages as PGM images, the longer side scaled to `lato`
// pixels; nothing when the file cannot be rendered.
std::optional<QList<QByteArray>> pagine(const QByteArray& pdf, int maxPagine, int lato);

} // namespace TestoPdf
