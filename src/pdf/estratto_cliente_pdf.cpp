/*
 * Builds a client's statement of account as an A4 PDF and returns its bytes: a header with name
 * and date, a band of three figures, a table of invoices and a closing disclaimer. Small helpers
 * wrap styled text into blocks, and the table takes its last column from the status function. The
 * two amounts in the band come ready from the caller and are not recomputed from the rows, so the
 * caller has to keep them in step with the list. The slug function stands apart and works on plain
 * text.
 */
#include "pdf/estratto_cliente_pdf.h"

#include "core/euro_format.h"
#include "pdf/pdf_documento.h"

#include <QRegularExpression>

namespace {

const QColor kEcScuro(0x1f, 0x15, 0x42);
const QColor kEcAccento(0xff, 0x5e, 0x9c);
const QColor kEcGrigio(0x75, 0x75, 0x75);

PdfBloccoPtr ecTesto(const QString& t, const PdfStile& s, Qt::Alignment a = Qt::AlignLeft)
{
    return PdfTesto::di(t, s, a);
}

PdfBloccoPtr ecKv(const QString& etichetta, const QString& valore, const QColor& colore)
{
    auto col = std::make_shared<PdfColonna>();
    col->aggiungi(ecTesto(etichetta, PdfStile().size(8).color(QColor(0x61, 0x61, 0x61))));
    col->aggiungi(std::make_shared<PdfSpazio>(2));
    col->aggiungi(ecTesto(valore, PdfStile().size(14).bold().color(colore)));
    return col;
}

PdfBloccoPtr ecCella(const QString& t, bool bold = false, Qt::Alignment a = Qt::AlignLeft)
{
    PdfStile s = PdfStile().size(10).color(Qt::black);
    if (bold)
        s.bold();
    return ecTesto(t, s, a);
}

} // namespace

QString statoLabelEstratto(const ScadenzaFattura& f, const QDate& oggi)
{
    // The order of the tests decides the word: a settled invoice past its due date still reads
    // Incassata, and an overdue one with a part payment reads Scaduta, not Acconto.
    if (f.stornata())
        return f.testoStornata(false);
    if (f.saldata())
        return QStringLiteral("Incassata");
    if (f.giorni(oggi) < 0)
        return QStringLiteral("Scaduta");
    if (f.parziale())
        return QStringLiteral("Acconto");
    return QStringLiteral("Da incassare");
}

QString slugEstratto(const QString& testo)
{
    static const QRegularExpression fuori(QStringLiteral("[^A-Za-z0-9]+"));
    QString s = testo;
    s.replace(fuori, QStringLiteral("_"));
    // The replacement leaves no two underscores in a row, so taking one off each end is enough: "
    // Alfa & C. " becomes "_Alfa_C_" and then "Alfa_C". A text without a single plain letter or
    // digit ends up empty.
    if (s.startsWith(u'_'))
        s.remove(0, 1);
    if (s.endsWith(u'_'))
        s.chop(1);
    return s;
}

QByteArray impaginaEstrattoCliente(const DatiEstrattoCliente& d)
{
    PdfDocumento doc(PdfCaratteri::predefiniti(), QPageSize::A4);
    // 2 cm in points: 2 / 2.54 * 72 = 56.69.
    const double cm2 = 56.69;
    doc.margini(QMarginsF(cm2, cm2, cm2, cm2 - 16));
    doc.piede(
        [](int pagina, int pagine) { return pdfNumeroPagina(pagina, pagine, PdfStile().size(8).color(kEcGrigio)); });
    doc.titolo(QStringLiteral("Estratto conto ") + d.nome);

    auto testata = std::make_shared<PdfColonna>();
    testata->aggiungi(ecTesto(QStringLiteral("Estratto conto"), PdfStile().size(22).bold().color(kEcScuro)));
    testata->aggiungi(std::make_shared<PdfSpazio>(4));
    testata->aggiungi(ecTesto(d.nome, PdfStile().size(14).bold().color(Qt::black)));
    if (d.piva && !d.piva->isEmpty())
        testata->aggiungi(ecTesto(QStringLiteral("P.IVA ") + *d.piva, PdfStile().size(10).color(Qt::black)));
    testata->aggiungi(ecTesto(QStringLiteral("Generato il ") + d.oggi.toString(QStringLiteral("dd/MM/yyyy")),
                              PdfStile().size(9).color(kEcGrigio)));
    testata->aggiungi(std::make_shared<PdfSpazio>(16));
    // The callback ignores the page number and hands back the same shared block, so each page
    // repeats the full header.
    doc.testata([testata](int) -> PdfBloccoPtr { return testata; });

    auto fila = std::make_shared<PdfFila>(12);
    fila->peso(ecKv(QStringLiteral("Ti deve ancora"), euro2(d.daIncassare), kEcAccento));
    fila->peso(ecKv(QStringLiteral("Già incassato"), euro2(d.incassato), kEcScuro));
    fila->peso(ecKv(QStringLiteral("Fatture"), QString::number(d.fatture.size()), kEcScuro));
    auto banda = std::make_shared<PdfRiquadro>(fila, QMarginsF(12, 12, 12, 12));
    banda->fondo(QColor(0xfb, 0xea, 0xf1)).raggio(8);
    doc.aggiungi(banda);
    doc.aggiungi(std::make_shared<PdfSpazio>(18));

    PdfTabella::Stile st;
    st.cella = QMarginsF(6, 5, 6, 5);
    st.griglia = 0.5;
    st.coloreGriglia = Qt::black;
    st.fondoIntestazione = QColor(0xee, 0xea, 0xf5);
    // Four weights, one per column; the header and the rows below must pass four cells in the same
    // order.
    PdfTabella t({1.4, 1.4, 1.4, 1.6}, st);
    t.intestazione({ecCella(QStringLiteral("N."), true), ecCella(QStringLiteral("Data"), true),
                    ecCella(QStringLiteral("Importo"), true, Qt::AlignRight), ecCella(QStringLiteral("Stato"), true)});
    for (const ScadenzaFattura& f : d.fatture) {
        // A date is printed only when the flag is set and the value is valid; otherwise the cell
        // shows a dash, as it does for a missing or empty number.
        const bool dataNota = f.hasData && f.data.isValid();
        t.aggiungi({ecCella(f.numero() && !f.numero()->isEmpty() ? *f.numero() : QStringLiteral("—")),
                    ecCella(dataNota ? f.data.date().toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("—")),
                    ecCella(euro2(f.totale), false, Qt::AlignRight), ecCella(statoLabelEstratto(f, d.oggi))});
    }
    doc.aggiungi(t);
    doc.aggiungi(std::make_shared<PdfSpazio>(20));
    doc.aggiungi(
        ecTesto(QStringLiteral("Documento informativo generato da Brivana. Non è una fattura né un sollecito formale."),
                PdfStile().size(8).color(kEcGrigio)));
    return doc.genera();
}
