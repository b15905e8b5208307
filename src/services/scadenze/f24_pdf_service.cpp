/*
 * Lays out the F24 summary of one year as a PDF in memory, then hands the bytes to `consegnaPdf`
 * with a title and a file name that both carry the year.
 */
#include "services/scadenze/f24_pdf_service.h"

#include "platform/clock.h"
#include "platform/platform.h"
#include "services/comuni/consegna_pdf.h"

F24PdfService& F24PdfService::instance()
{
    static F24PdfService service;
    return service;
}

QCoro::Task<> F24PdfService::condividi(int anno, QString contribuente, std::optional<QString> piva,
                                       QList<F24Riga> righe)
{
    // The date comes from the platform clock and is passed in.
    const QByteArray pdf = impaginaProspettoF24(anno, contribuente, piva, righe, Platform::clock().now().date());
    const QString anno4 = QString::number(anno);
    co_await consegnaPdf(pdf, QStringLiteral("Salva il prospetto ") + anno4,
                         QStringLiteral("Brivana_prospetto_") + anno4 + QStringLiteral(".pdf"));
}
