/*
 * Draws a loaded PDF page by page onto a printer the user picks, or writes its bytes to a
 * temporary file for the system's share. Both return without a message to the user when they can't
 * go on.
 */
#include "screens/comuni/pdf_stampa.h"

#include "platform/platform.h"
#include "platform/share.h"

#include <QDebug>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>

namespace PdfStampa {

void stampa(QWidget* parent, QPdfDocument* documento, const QString& nome, const QMarginsF& margini)
{
    if (!documento || documento->status() != QPdfDocument::Status::Ready)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(nome);
    printer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margini, QPageLayout::Millimeter));
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    for (int i = 0; i < documento->pageCount(); ++i) {
        // The painter starts on a first page, so three pages need two calls.
        if (i > 0)
            printer.newPage();
        const QRect area = painter.viewport();
        QSizeF pagina = documento->pagePointSize(i);
        // A 600 by 800 page in a 4500 by 6500 area grows 7.5 times, to 4500 by 6000: the tighter
        // side decides.
        pagina.scale(area.size(), Qt::KeepAspectRatio);
        // The rendered page is transparent: white goes under it.
        QImage immagine(pagina.toSize(), QImage::Format_ARGB32_Premultiplied);
        immagine.fill(Qt::white);
        QPainter sopra(&immagine);
        sopra.drawImage(0, 0, documento->render(i, pagina.toSize()));
        sopra.end();
        painter.drawImage(area.topLeft(), immagine);
    }
}

void condividi(QWidget* parent, const QByteArray& pdf, const QString& nome, const QString& area)
{
    QTemporaryDir cartella;
    const QString file = cartella.filePath(nome);
    QFile out(file);
    // A failed write gives -1 and a partial one a smaller count, so both differ from the size.
    if (!cartella.isValid() || !out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) {
        qWarning().noquote() << area + QStringLiteral(": il file temporaneo non si scrive");
        return;
    }
    // Closing flushes buffered bytes before the file is read by its path.
    out.close();
    Platform::share().shareFile(parent, file, QStringLiteral("application/pdf"), nome);
}

} // namespace PdfStampa
