/*
 * Lays out the year's F24 payments as a draft PDF and returns its bytes. One pass over the rows
 * adds up the totals, then the blocks go into the document in reading order: taxpayer, table,
 * total row and disclaimer. genera comes last, once every block has been added. Styles and page
 * furniture come from PdfSintesi.
 */
#include "pdf/prospetto_f24_pdf.h"

#include "core/euro_format.h"
#include "pdf/pdf_sintesi.h"

#include <algorithm>

QByteArray impaginaProspettoF24(int anno, const QString& contribuente, const std::optional<QString>& piva,
                                const QList<F24Riga>& righe, const QDate& oggi)
{
    double totale = 0;
    double totaleDaPagare = 0;
    for (const F24Riga& r : righe) {
        totale += r.importo;
        totaleDaPagare += r.daPagare();
    }

    const QString anno4 = QString::number(anno);
    PdfDocumento doc = PdfSintesi::documento(QStringLiteral("Prospetto versamenti ") + anno4,
                                             QStringLiteral("Prospetto versamenti ") + anno4 +
                                                 QStringLiteral(" — BOZZA"),
                                             oggi);
    doc.aggiungi(PdfSintesi::testo(contribuente, 13, true));
    // The VAT line is left out when the number is absent and also when it is present but empty.
    if (piva && !piva->isEmpty())
        doc.aggiungi(PdfSintesi::testo(QStringLiteral("P.IVA ") + *piva, 11));
    doc.aggiungi(std::make_shared<PdfSpazio>(14));

    using PdfSintesi::cella;
    // Kept in a variable because the table and the total row must share the same weights; five
    // weights match the five cells of each row.
    const QList<double> pesi{1.4, 3.0, 1.3, 1.5, 1.5};
    PdfTabella t = PdfSintesi::tabella(pesi);
    t.intestazione({cella(QStringLiteral("Scadenza"), true), cella(QStringLiteral("Descrizione"), true),
                    cella(QStringLiteral("Cod. trib."), true), cella(QStringLiteral("Importo"), true, Qt::AlignRight),
                    cella(QStringLiteral("Da pagare"), true, Qt::AlignRight)});
    for (const F24Riga& r : righe) {
        const double resta = r.daPagare();
        // A remainder of 0.01 or less prints as "pagato", so a rounding leftover such as 0.004
        // does not show as an amount due. The total still adds the unrounded remainders.
        t.aggiungi({cella(r.scadenza.date().toString(QStringLiteral("dd/MM/yyyy"))), cella(r.descrizione),
                    cella(r.codiceTributo), cella(euro2(r.importo), false, Qt::AlignRight),
                    cella(resta <= 0.01 ? QStringLiteral("pagato") : euro2(resta), false, Qt::AlignRight)});
    }
    doc.aggiungi(t);
    // Bound to the previous block so that the totals do not open a page alone, cut off from the
    // rows they sum.
    doc.aggiungi(PdfSintesi::rigaTotale(pesi, {cella(QString()), cella(QStringLiteral("TOTALE"), true),
                                               cella(QString()), cella(euro2(totale), true, Qt::AlignRight),
                                               cella(euro2(totaleDaPagare), true, Qt::AlignRight)}),
                 PdfDocumento::Legame::ConPrecedente);
    doc.aggiungi(std::make_shared<PdfSpazio>(18));
    doc.aggiungi(PdfSintesi::notaFinale(QStringLiteral(
        "Documento di sintesi generato da Brivana a scopo informativo. NON è un modello F24 ufficiale: i codici "
        "tributo e gli importi sono una stima da verificare e compilare con il proprio commercialista prima del "
        "versamento.")));
    return doc.genera();
}
