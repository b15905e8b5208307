/*
 * Lays out the accountant's yearly summary as a PDF and returns its bytes. The totals are added up
 * first, then the sections follow in reading order: personal data, takings, the tax estimate if
 * there is one, payments into the tax fund and a disclaimer. Everything printed comes from the
 * DatiRiepilogo argument, including the date, so the function reads no clock or storage itself.
 * The small helpers above it fix the look of titles and label-value lines and put a dash where a
 * value is missing.
 */
#include "pdf/riepilogo_commercialista_pdf.h"

#include "core/euro_format.h"
#include "pdf/pdf_sintesi.h"

namespace {

const QColor kRiepilogoScuro(0x1f, 0x15, 0x42);

// Title and gap form one column, so binding the title to the next block carries the gap along with
// it.
PdfBloccoPtr riepilogoTitolo(const QString& t)
{
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(PdfTesto::di(t, PdfStile().size(13).bold().color(kRiepilogoScuro)));
    col->aggiungi(std::make_shared<PdfSpazio>(8));
    return col;
}

// The label takes the weighted share of the line and the value its natural width at the right. The
// spacers of 3 above and below put 6 between the texts of two consecutive lines.
PdfBloccoPtr riepilogoKv(const QString& etichetta, const QString& valore, bool grassetto = false)
{
    auto fila = std::make_shared<PdfFila>(12);
    fila->peso(PdfSintesi::testo(etichetta, 11));
    PdfStile s = PdfStile().size(11).color(Qt::black);
    if (grassetto)
        s.bold();
    fila->naturale(PdfTesto::di(valore, s, Qt::AlignRight));
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(std::make_shared<PdfSpazio>(3));
    col->aggiungi(fila);
    col->aggiungi(std::make_shared<PdfSpazio>(3));
    return col;
}

// The date prints only when it is both flagged as known and valid; an unknown date gives a dash
// even if d holds some value.
QString riepilogoData(const QDateTime& d, bool nota)
{
    return nota && d.isValid() ? d.date().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—");
}

// Absent and empty texts look the same in print: both become a dash.
QString oTrattino(const std::optional<QString>& t)
{
    return t && !t->isEmpty() ? *t : QStringLiteral("—");
}

} // namespace

QByteArray impaginaRiepilogoCommercialista(const DatiRiepilogo& d)
{
    using PdfSintesi::cella;
    const QString anno = QString::number(d.anno);
    // Sums every entry, including those whose date prints as a dash, so the total matches the rows
    // listed.
    double totaleIncassi = 0;
    for (const Incasso& i : d.incassi)
        totaleIncassi += i.importo;
    double totaleVersamenti = 0;
    for (const Versamento& v : d.versamenti)
        totaleVersamenti += v.importo;

    PdfDocumento doc = PdfSintesi::documento(QStringLiteral("Riepilogo ") + anno,
                                             QStringLiteral("Riepilogo per il commercialista — ") + anno, d.oggi);
    doc.aggiungi(PdfSintesi::testo(d.nome, 13, true));
    doc.aggiungi(PdfSintesi::testo(d.rigaAnagrafica, 11));
    doc.aggiungi(std::make_shared<PdfSpazio>(16));

    // Short names for the two bindings: a title stays with the block after it, so it is not
    // stranded at the foot of a page, and a total row stays with the block before it.
    constexpr auto titolo = PdfDocumento::Legame::ConSeguente;
    constexpr auto totale = PdfDocumento::Legame::ConPrecedente;
    doc.aggiungi(riepilogoTitolo(QStringLiteral("Incassi ") + anno), titolo);
    // Shared by the table and its total row so that the amounts stand in one column. The weights
    // add up to 7.6, so the description takes 3.0/7.6, about 39% of the width.
    const QList<double> pesiIncassi{1.4, 3.0, 1.6, 1.6};
    PdfTabella incassi = PdfSintesi::tabella(pesiIncassi);
    incassi.intestazione({cella(QStringLiteral("Data"), true), cella(QStringLiteral("Descrizione"), true),
                          cella(QStringLiteral("Fonte"), true),
                          cella(QStringLiteral("Importo"), true, Qt::AlignRight)});
    for (const Incasso& i : d.incassi) {
        incassi.aggiungi({cella(riepilogoData(i.data, i.dataNota)), cella(oTrattino(i.descrizione)),
                          cella(FonteIncassoX::etichetta(i.fonte)), cella(euro2(i.importo), false, Qt::AlignRight)});
    }
    doc.aggiungi(incassi);
    // This section has no special case for an empty list: it then shows the header row and a total
    // of zero.
    doc.aggiungi(PdfSintesi::rigaTotale(pesiIncassi,
                                        {cella(QString()), cella(QStringLiteral("TOTALE INCASSI"), true),
                                         cella(QString()), cella(euro2(totaleIncassi), true, Qt::AlignRight)}),
                 totale);
    doc.aggiungi(std::make_shared<PdfSpazio>(16));

    // Without an estimate the section disappears together with its trailing spacer, so no double
    // gap remains.
    if (d.stima) {
        // The estimate is read as one: it never splits over a page.
        auto stima = std::make_shared<PdfColonna>();
        stima->aggiungi(riepilogoTitolo(QStringLiteral("Stima imposte forfettario")));
        stima->aggiungi(riepilogoKv(QStringLiteral("Reddito imponibile lordo (coeff.)"), euro2(d.stima->redditoLordo)));
        // The label comes from the caller, unlike the fixed ones around it, so the name of the
        // contribution can vary with the data.
        stima->aggiungi(riepilogoKv(d.etichettaContributi, euro2(d.stima->inps)));
        stima->aggiungi(riepilogoKv(QStringLiteral("Imposta sostitutiva"), euro2(d.stima->imposta)));
        stima->aggiungi(riepilogoKv(QStringLiteral("Totale da versare (stima)"), euro2(d.stima->totale), true));
        doc.aggiungi(stima);
        doc.aggiungi(std::make_shared<PdfSpazio>(16));
    }

    doc.aggiungi(riepilogoTitolo(QStringLiteral("Versamenti al fondo tasse ") + anno), titolo);
    // An empty list gives a sentence instead of a table, and no total row, as there would be no
    // rows for it to follow.
    if (d.versamenti.isEmpty()) {
        doc.aggiungi(PdfSintesi::testo(QStringLiteral("Nessun versamento registrato."), 10));
    } else {
        // Three columns here, against four for the takings, so the total row below also needs
        // exactly three cells.
        const QList<double> pesi{1.4, 4.0, 1.6};
        PdfTabella t = PdfSintesi::tabella(pesi);
        t.intestazione({cella(QStringLiteral("Data"), true), cella(QStringLiteral("Nota"), true),
                        cella(QStringLiteral("Importo"), true, Qt::AlignRight)});
        for (const Versamento& v : d.versamenti)
            t.aggiungi({cella(riepilogoData(v.data, v.dataNota)), cella(oTrattino(v.nota)),
                        cella(euro2(v.importo), false, Qt::AlignRight)});
        doc.aggiungi(t);
        doc.aggiungi(PdfSintesi::rigaTotale(pesi, {cella(QString()), cella(QStringLiteral("TOTALE ACCANTONATO"), true),
                                                   cella(euro2(totaleVersamenti), true, Qt::AlignRight)}),
                     totale);
    }
    doc.aggiungi(std::make_shared<PdfSpazio>(18));
    doc.aggiungi(PdfSintesi::notaFinale(QStringLiteral(
        "Documento di sintesi generato da Brivana a scopo informativo. Gli importi delle imposte sono una stima da "
        "verificare con il commercialista. I dati sugli incassi sono quelli registrati nell'app dall'utente.")));
    // Must stay last: the bytes returned are those of the blocks added so far.
    return doc.genera();
}
