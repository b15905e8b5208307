#include "pdf/pdf_documento.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

PdfDocumento::PdfDocumento(PdfCaratteri caratteri, QPageSize::PageSizeId formato)
    : m_caratteri(std::move(caratteri)), m_formato(formato)
{
}

void PdfDocumento::aggiungi(PdfBloccoPtr b)
{
    if (b)
        m_pezzi.append({std::move(b), nullptr, false});
}

void PdfDocumento::aggiungi(const PdfTabella& t)
{
    if (t.intestazione())
        m_pezzi.append({t.intestazione(), nullptr, true});
    bool primo = !t.intestazione();
    for (const PdfBloccoPtr& r : t.righe()) {
        m_pezzi.append({r, t.intestazione(), primo});
        primo = false;
    }
}

double PdfDocumento::larghezzaUtile() const
{
    return m_formato.sizePoints().width() - m_margini.left() - m_margini.right();
}

QByteArray PdfDocumento::genera()
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(m_formato);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setCreator(QStringLiteral("Brivana"));
    writer.setTitle(m_titolo);
    const PdfContesto ctx{&writer, m_caratteri};

    const QSizeF foglio = m_formato.sizePoints();
    const double w = larghezzaUtile();
    const double x = m_margini.left();
    const PdfBloccoPtr piedeProva = m_piede ? m_piede(0, 1) : nullptr;
    const double hPiede = piedeProva ? piedeProva->altezza(w, ctx) : 0;
    const double fondo = foglio.height() - m_margini.bottom() - hPiede;

    // Layout: every piece gets a page and a place.
    QList<Posto> posti;
    QList<PdfBloccoPtr> testate;
    double y = 0, inizio = 0;
    int pagina = -1;
    auto nuovaPagina = [&]() {
        ++pagina;
        PdfBloccoPtr t = m_testata ? m_testata(pagina) : nullptr;
        testate.append(t);
        y = m_margini.top() + (t ? t->altezza(w, ctx) : 0);
        inizio = y;
    };
    nuovaPagina();
    for (qsizetype i = 0; i < m_pezzi.size(); ++i) {
        const Pezzo& pz = m_pezzi[i];
        double h = pz.blocco->altezza(w, ctx);
        // A header row never stays alone at the foot of a page.
        double insieme = h;
        if (pz.primoDellaTabella && i + 1 < m_pezzi.size() && m_pezzi[i + 1].intestazione == pz.blocco)
            insieme += m_pezzi[i + 1].blocco->altezza(w, ctx);
        if (y + insieme > fondo && y > inizio) {
            nuovaPagina();
            if (pz.intestazione) {
                const double hi = pz.intestazione->altezza(w, ctx);
                posti.append({pagina, pz.intestazione, QRectF(x, y, w, hi)});
                y += hi;
            }
        }
        posti.append({pagina, pz.blocco, QRectF(x, y, w, h)});
        y += h;
    }
    const int pagine = pagina + 1;

    // Painting, page by page.
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    qsizetype k = 0;
    for (int n = 0; n < pagine; ++n) {
        if (n > 0)
            writer.newPage();
        if (m_sfondo)
            m_sfondo(p, n, foglio);
        if (const PdfBloccoPtr& t = testate[n])
            t->disegna(p, QRectF(x, m_margini.top(), w, t->altezza(w, ctx)), ctx);
        for (; k < posti.size() && posti[k].pagina == n; ++k)
            posti[k].blocco->disegna(p, posti[k].area, ctx);
        if (m_piede) {
            const PdfBloccoPtr piede = m_piede(n, pagine);
            piede->disegna(p, QRectF(x, fondo, w, hPiede), ctx);
        }
    }
    p.end();
    return out;
}
