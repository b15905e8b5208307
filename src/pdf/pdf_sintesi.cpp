/*
 * Builds the shared pieces of the yearly summaries: a configured A4 document, text and cell blocks
 * in fixed styles, a bordered table and a tinted total row. A caller starts with documento, which
 * installs the header and footer callbacks, then adds blocks made by the other functions in
 * reading order. Nothing is remembered between calls. The total row is built apart from the table
 * above it, so both need the same column weights for their columns to line up.
 */
#include "pdf/pdf_sintesi.h"

#include <QPainter>

namespace {

const QColor kSintesiAccento(0xff, 0x5e, 0x9c);
const QColor kSintesiScuro(0x1f, 0x15, 0x42);
const QColor kSintesiIntestazione(0xee, 0xe6, 0xfb);
const QColor kSintesiTotale(0xf6, 0xf2, 0xfc);

// A row painted over a fill: the table kit tints only its header rows.
class PdfRigaSuFondo : public PdfBlocco
{
public:
    PdfRigaSuFondo(PdfBloccoPtr riga, QColor fondo) : m_riga(std::move(riga)), m_fondo(fondo) {}
    // The fill takes no room, so the wrapper measures exactly like its row. Splitting and minimum
    // height are not forwarded and stay those of PdfBlocco.
    double altezza(double larghezza, const PdfContesto& ctx) override { return m_riga->altezza(larghezza, ctx); }
    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override
    {
        // The fill comes first, or it would cover the text and grid lines that the row draws.
        p.fillRect(area, m_fondo);
        m_riga->disegna(p, area, ctx);
    }

private:
    PdfBloccoPtr m_riga;
    QColor m_fondo;
};

} // namespace

namespace PdfSintesi {

PdfBloccoPtr testata(const QString& sottotitolo, const QDate& oggi)
{
    auto sinistra = std::make_shared<PdfColonna>();
    sinistra->aggiungi(PdfTesto::di(QStringLiteral("Brivana"), PdfStile().size(22).bold().color(kSintesiAccento)));
    sinistra->aggiungi(PdfTesto::di(sottotitolo, PdfStile().size(12).color(kSintesiScuro)));
    auto fila = std::make_shared<PdfFila>(12);
    fila->peso(sinistra);
    fila->naturale(PdfTesto::di(oggi.toString(QStringLiteral("dd/MM/yyyy")), PdfStile().size(10).color(Qt::black),
                                Qt::AlignRight));
    return std::make_shared<PdfColonna>(QList<PdfBloccoPtr>{fila, std::make_shared<PdfSpazio>(12)});
}

PdfDocumento documento(const QString& titolo, const QString& sottotitolo, const QDate& oggi)
{
    PdfDocumento doc(PdfCaratteri::predefiniti(), QPageSize::A4);
    doc.margini(QMarginsF(32, 32, 32, 24));
    doc.titolo(titolo);
    const PdfBloccoPtr prima = testata(sottotitolo, oggi);
    const QString data = oggi.toString(QStringLiteral("dd/MM/yyyy"));
    // The lambda captures copies because it leaves this function inside doc, when the reference
    // parameters may no longer exist. Pages count from 0: page 0 gets the full header, page 1 and
    // later the one-line continuation.
    doc.testata([prima, sottotitolo, data](int pagina) -> PdfBloccoPtr {
        if (pagina == 0)
            return prima;
        return pdfRigaContinuazione(QStringLiteral("Brivana · ") + sottotitolo, data,
                                    PdfStile().size(9).color(kSintesiScuro), kSintesiIntestazione, 12);
    });
    doc.piede([](int pagina, int pagine) {
        return pdfNumeroPagina(pagina, pagine, PdfStile().size(8).color(QColor::fromRgbF(0.38, 0.38, 0.38)));
    });
    return doc;
}

PdfBloccoPtr testo(const QString& t, double corpo, bool grassetto)
{
    PdfStile s = PdfStile().size(corpo).color(Qt::black);
    if (grassetto)
        s.bold();
    return PdfTesto::di(t, s);
}

PdfBloccoPtr cella(const QString& t, bool grassetto, Qt::Alignment allinea)
{
    PdfStile s = PdfStile().size(10).color(Qt::black);
    if (grassetto)
        s.bold();
    return PdfTesto::di(t, s, allinea);
}

PdfTabella tabella(QList<double> pesi)
{
    PdfTabella::Stile st;
    st.cella = QMarginsF(6, 5, 6, 5);
    st.griglia = 0.5;
    st.coloreGriglia = Qt::black;
    st.fondoIntestazione = kSintesiIntestazione;
    return PdfTabella(std::move(pesi), st);
}

PdfBloccoPtr rigaTotale(const QList<double>& pesi, QList<PdfBloccoPtr> celle)
{
    // A temporary table makes the row, so padding, grid and column widths match those of tabella.
    // The row holds its own copies of the weights and style and outlives the table.
    PdfTabella sola = tabella(pesi);
    sola.aggiungi(std::move(celle));
    return std::make_shared<PdfRigaSuFondo>(sola.righe().first(), kSintesiTotale);
}

PdfBloccoPtr notaFinale(const QString& t)
{
    return PdfTesto::di(t, PdfStile().size(9).color(QColor::fromRgbF(0.38, 0.38, 0.38)));
}

} // namespace PdfSintesi
