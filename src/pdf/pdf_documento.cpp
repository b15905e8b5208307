/*
 * Lays out the added pieces and paints them as a PDF held in memory. The pieces wait in one
 * ordered list until genera() runs two passes over them: the first gives each piece, or each part
 * of a cut one, a page and a rectangle, the second paints those placements page by page, when the
 * page count is known. Both passes measure against the same writer and width, so heights agree.
 * Margins, header, footer and pieces must be set before genera(). An author, if given, is appended
 * to the finished bytes.
 */
#include "pdf/pdf_documento.h"

#include "core/memoria_heap.h"

#include <QBuffer>
#include <QDebug>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

namespace {

// In points: absorbs the rounding of summed heights, so a block ending at 800.004 still fits a
// limit of 800.
constexpr double kPdfDocTolleranza = 0.01;

bool pdfDocSpazio(const PdfBloccoPtr& b)
{
    return dynamic_cast<PdfSpazio*>(b.get()) != nullptr;
}

// A PDF string any reader decodes: UTF-16 big-endian with its byte-order mark, in hex.
QByteArray pdfDocStringa(const QString& s)
{
    QByteArray out = "<FEFF";
    // Adding 0x10000 and dropping the leading 1 pads each unit to four digits: 'A' is 0x41,
    // becomes 10041, and is written 0041.
    for (const QChar c : s)
        out += QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper();
    return out + '>';
}

// The writer has no author field: an incremental update gives the information
// dictionary a new version with it, and leaves every byte before it as written.
QByteArray pdfDocConAutore(const QByteArray& pdf, const QString& autore)
{
    static const QRegularExpression infoRe(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression rootRe(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R"));
    static const QRegularExpression sizeRe(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression idRe(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])"));
    static const QRegularExpression xrefRe(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const qsizetype t = pdf.lastIndexOf("trailer");
    if (t < 0)
        return pdf;
    const QString coda = QString::fromLatin1(pdf.mid(t));
    const auto info = infoRe.match(coda), root = rootRe.match(coda), size = sizeRe.match(coda),
               xref = xrefRe.match(coda);
    // The update needs all four values, so if one is missing the PDF is returned unchanged,
    // without an author. The /ID is optional and only copied when found.
    if (!info.hasMatch() || !root.hasMatch() || !size.hasMatch() || !xref.hasMatch())
        return pdf;
    const QByteArray numero = info.captured(1).toLatin1();
    // The leading newline keeps a search for object 2 from matching inside "12 0 obj"; searching
    // back from the trailer finds the latest copy.
    const qsizetype inizio = pdf.lastIndexOf(QByteArray("\n" + numero + " 0 obj"), t);
    const qsizetype apre = inizio < 0 ? -1 : pdf.indexOf("<<", inizio);
    const qsizetype fine = apre < 0 ? -1 : pdf.indexOf("endobj", apre);
    const qsizetype chiude = fine < 0 ? -1 : pdf.lastIndexOf(">>", fine);
    // A failed search leaves -1, which carries through the steps after it and ends here, since
    // chiude is then below apre + 2.
    if (chiude < apre + 2)
        return pdf;
    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out += '\n';
    const qsizetype posto = out.size();
    // Copies the dictionary from its "<<" up to, but without, its closing ">>", so the author
    // joins the existing entries before it is closed again.
    out += numero + " 0 obj\n" + pdf.mid(apre, chiude - apre) + "/Author " + pdfDocStringa(autore) + "\n>>\nendobj\n";
    const qsizetype tabella = out.size();
    // A table with one entry, for the rewritten object. Entries have a fixed 20-byte width, so the
    // offset is padded to ten digits: 5321 becomes 0000005321.
    out += "xref\n" + numero + " 1\n" + QByteArray::number(posto).rightJustified(10, '0') + " 00000 n \n";
    // /Size stays as it was because the object number is reused, and /Prev leads readers to the
    // earlier table for all other objects.
    out += "trailer\n<<\n/Size " + size.captured(1).toLatin1() + "\n/Info " + numero + " 0 R\n/Root " +
           root.captured(1).toLatin1() + " 0 R\n/Prev " + xref.captured(1).toLatin1() + '\n';
    if (const auto id = idRe.match(coda); id.hasMatch())
        out += "/ID " + id.captured(1).toLatin1() + '\n';
    out += ">>\nstartxref\n" + QByteArray::number(tabella) + "\n%%EOF\n";
    return out;
}

} // namespace

PdfDocumento::PdfDocumento(PdfCaratteri caratteri, QPageSize::PageSizeId formato)
    : m_caratteri(std::move(caratteri)), m_formato(formato)
{}

void PdfDocumento::aggiungi(PdfBloccoPtr b, Legame legame)
{
    if (b)
        m_pezzi.append({std::move(b), nullptr, legame});
}

void PdfDocumento::aggiungi(const PdfTabella& t)
{
    // A header row never stays alone at the foot of a page.
    if (t.intestazione())
        m_pezzi.append({t.intestazione(), nullptr, Legame::ConSeguente});
    // Each row carries the header for the pages it opens; the first header is a piece of its own,
    // added above. Unbound rows let the table break between any two of them.
    for (const PdfBloccoPtr& r : t.righe())
        m_pezzi.append({r, t.intestazione(), Legame::Nessuno});
}

double PdfDocumento::larghezzaUtile() const
{
    // In points: an A4 sheet is 595 wide, so the default margins of 40 leave 515.
    return m_formato.sizePoints().width() - m_margini.left() - m_margini.right();
}

QByteArray PdfDocumento::genera()
{
    // The writer's 16 MB page buffers are then reused from one document to the next.
    MemoriaHeap::trattieni();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // Matches the scale set on the painter below, so that one unit in block coordinates is one
    // point.
    writer.setResolution(int(72 * kPdfUnitaPerPunto));
    writer.setPageSize(m_formato);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setCreator(QStringLiteral("Brivana"));
    writer.setTitle(m_titolo);
    m_verifica = PdfVerifica();
    const PdfContesto ctx{&writer, m_caratteri, &m_verifica};

    const QSizeF foglio = m_formato.sizePoints();
    const double w = larghezzaUtile();
    const double x = m_margini.left();
    // Measured with made-up page numbers, because the count is not known yet. This one height is
    // reserved on every page, so a footer must be equally tall whatever numbers it is given.
    const PdfBloccoPtr piedeProva = m_piede ? m_piede(0, 1) : nullptr;
    const double hPiede = piedeProva ? piedeProva->altezza(w, ctx) : 0;
    const double fondo = foglio.height() - m_margini.bottom() - hPiede;
    // The header of the second page stands for those of all later pages when capacity is
    // estimated.
    const PdfBloccoPtr testataSeguente = m_testata ? m_testata(1) : nullptr;
    // What a page after the first holds under its header.
    const double capienzaBase = fondo - m_margini.top() - (testataSeguente ? testataSeguente->altezza(w, ctx) : 0);

    // Layout: every piece gets a page and a place.
    struct Collocato
    {
        Posto posto;
        bool ritaglia = false;
    };
    QList<Collocato> posti;
    QList<PdfBloccoPtr> testate;
    double y = 0, inizio = 0;
    int pagina = -1;
    auto metti = [&](const PdfBloccoPtr& b, double h) {
        posti.append({{pagina, b, QRectF(x, y, w, h)}, false});
        y += h;
    };
    // Leaves `inizio` below the header and any repeated table row: y still at `inizio` means that
    // the page holds no body content of its own yet.
    auto nuovaPagina = [&](const PdfBloccoPtr& intestazione) {
        ++pagina;
        PdfBloccoPtr t = m_testata ? m_testata(pagina) : nullptr;
        testate.append(t);
        y = m_margini.top() + (t ? t->altezza(w, ctx) : 0);
        if (intestazione)
            metti(intestazione, intestazione->altezza(w, ctx));
        inizio = y;
    };
    const qsizetype n = m_pezzi.size();
    // A piece is bound forward by its own mark or by that of the next piece that is not a space.
    auto legatoAvanti = [&](qsizetype j) {
        if (m_pezzi[j].legame == Legame::ConSeguente)
            return true;
        qsizetype k = j + 1;
        while (k < n && pdfDocSpazio(m_pezzi[k].blocco))
            ++k;
        return k < n && m_pezzi[k].legame == Legame::ConPrecedente;
    };
    auto capienza = [&](qsizetype j) {
        const PdfBloccoPtr& i = m_pezzi[j].intestazione;
        return capienzaBase - (i ? i->altezza(w, ctx) : 0);
    };

    nuovaPagina(nullptr);
    for (qsizetype i = 0; i < n; ++i) {
        const Pezzo& pz = m_pezzi[i];
        if (pdfDocSpazio(pz.blocco)) {
            // A space neither opens a page nor pushes anything onto the next.
            const double h = pz.blocco->altezza(w, ctx);
            if (y > inizio + kPdfDocTolleranza && y + h <= fondo + kPdfDocTolleranza)
                metti(pz.blocco, h);
            continue;
        }
        const bool legato = legatoAvanti(i);
        if (legato && y > inizio + kPdfDocTolleranza) {
            // The chain of bound pieces, and at least the opening of what ends it, on one page.
            double serve = 0;
            // With a heading of 20, a space of 6 and a last piece of 900 that no page can hold but
            // whose minimum is 14, 40 points are required. A last piece that fits a page counts at
            // full height.
            qsizetype j = i;
            for (; j < n && (legatoAvanti(j) || pdfDocSpazio(m_pezzi[j].blocco)); ++j)
                serve += m_pezzi[j].blocco->altezza(w, ctx);
            if (j < n) {
                const double hj = m_pezzi[j].blocco->altezza(w, ctx);
                serve += hj <= capienza(j) + kPdfDocTolleranza ? hj : m_pezzi[j].blocco->altezzaMinima(w, ctx);
            }
            // A chain too tall even for a fresh page stays here, as moving it would only waste the
            // space left.
            if (y + serve > fondo + kPdfDocTolleranza && serve <= capienza(i) + kPdfDocTolleranza)
                nuovaPagina(pz.intestazione);
        }
        // Paragraphs run on over the break; other blocks move whole when a page can hold them.
        const bool scorre = !legato && pz.legame == Legame::Nessuno && dynamic_cast<PdfTesto*>(pz.blocco.get());
        PdfBloccoPtr b = pz.blocco;
        // Each turn places the block, opens a page or cuts it and carries on with the rest. The
        // order matters: moving whole is tried before cutting, and clipping is reached only on a
        // page still empty.
        for (;;) {
            const double h = b->altezza(w, ctx);
            if (y + h <= fondo + kPdfDocTolleranza) {
                metti(b, h);
                break;
            }
            const bool vuota = y <= inizio + kPdfDocTolleranza;
            if (!vuota && !scorre && h <= capienza(i) + kPdfDocTolleranza) {
                nuovaPagina(pz.intestazione);
                continue;
            }
            const PdfDivisione d = b->dividi(w, fondo - y, ctx);
            if (d.testa) {
                metti(d.testa, d.testa->altezza(w, ctx));
                if (!d.resto)
                    break;
                b = d.resto;
                nuovaPagina(pz.intestazione);
                continue;
            }
            if (!vuota) {
                nuovaPagina(pz.intestazione);
                continue;
            }
            // Taller than a page and nothing in it to cut at: kept inside the body, and reported.
            posti.append({{pagina, b, QRectF(x, y, w, h)}, true});
            // Marks the page as full, so the next piece that takes up height opens a new one.
            y = fondo;
            break;
        }
    }
    const int pagine = pagina + 1;

    // Painting, page by page.
    QPainter p(&writer);
    // Placements were appended in page order, so one index running through them serves all pages.
    qsizetype k = 0;
    const QRectF corpo(x, m_margini.top(), w, fondo - m_margini.top());
    for (int pg = 0; pg < pagine; ++pg) {
        if (pg > 0)
            writer.newPage();
        // The transform outlives newPage(), so without the reset the scale would multiply on each
        // page.
        p.resetTransform();
        p.scale(kPdfUnitaPerPunto, kPdfUnitaPerPunto);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (m_sfondo)
            m_sfondo(p, pg, foglio);
        // Text painted from here on is checked against the body; the footer sets its own band
        // further down.
        m_verifica.limite = corpo;
        if (const PdfBloccoPtr& t = testate[pg])
            t->disegna(p, QRectF(x, m_margini.top(), w, t->altezza(w, ctx)), ctx);
        for (; k < posti.size() && posti[k].posto.pagina == pg; ++k) {
            const Collocato& c = posti[k];
            if (c.ritaglia) {
                p.save();
                p.setClipRect(corpo);
            }
            c.posto.blocco->disegna(p, c.posto.area, ctx);
            if (c.ritaglia)
                p.restore();
        }
        if (m_piede) {
            m_verifica.limite = QRectF(x, fondo, w, hPiede);
            const PdfBloccoPtr piede = m_piede(pg, pagine);
            piede->disegna(p, QRectF(x, fondo, w, hPiede), ctx);
        }
    }
    // Ending the painter makes the writer finish the file; the author update needs the trailer
    // written at that point.
    p.end();
    if (!m_verifica.fuori.isEmpty())
        qWarning().noquote() << "[pdf]" << m_titolo
                             << "- testo fuori dall'area stampabile:" << m_verifica.fuori.first();
    return m_autore.isEmpty() ? out : pdfDocConAutore(out, m_autore);
}

// The document name takes the width the date leaves. `sotto` counts in the block's height, so as a
// page header it pushes the body down by that much.
PdfBloccoPtr pdfRigaContinuazione(const QString& documento, const QString& data, const PdfStile& stile,
                                  const QColor& regola, double sotto)
{
    auto fila = std::make_shared<PdfFila>(12, Qt::AlignBottom);
    fila->peso(PdfTesto::di(documento, stile));
    fila->naturale(PdfTesto::di(data, stile, Qt::AlignRight));
    return std::make_shared<PdfColonna>(QList<PdfBloccoPtr>{fila, std::make_shared<PdfSpazio>(4),
                                                            std::make_shared<PdfRiga>(0.6, regola),
                                                            std::make_shared<PdfSpazio>(sotto)});
}

PdfBloccoPtr pdfNumeroPagina(int pagina, int pagine, const PdfStile& stile)
{
    auto col = std::make_shared<PdfColonna>();
    // Fixed so that the column is as tall with no number in it as with one: genera() measures the
    // footer as page 0 of 1, where this stays empty.
    col->fissaAltezza(stile.corpo * 2);
    if (pagine > 1)
        col->aggiungi(PdfTesto::di(QString::number(pagina + 1) + QLatin1Char('/') + QString::number(pagine), stile,
                                   Qt::AlignRight));
    return col;
}
