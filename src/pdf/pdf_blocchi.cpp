/*
 * Measures, splits and paints the blocks that make up a PDF page: text, rules, pictures, and
 * containers that stack, line up or frame other blocks. A block gives its height for a width, and
 * dividi cuts it into a part that fits the space left and a rest. Containers answer by asking
 * their children, so measuring, splitting and drawing one block must use the same width. Pieces of
 * a text share one line layout and differ only in their range of lines. Sizes are in points, while
 * text is laid out at kPdfUnitaPerPunto units to the point.
 */
#include "pdf/pdf_blocchi.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace {

// Slack in points when heights are compared, so that rounding in a sum does not turn away a line
// or block that exactly fits.
constexpr double kPdfTolleranza = 0.01;

} // namespace

// State shared by a text and the pieces cut from it. Their ranges are line numbers of this one
// layout, so pieces must be measured and drawn at the width they were split at: another width lays
// the text out again and changes what the numbers mean.
struct PdfTesto::Impaginato
{
    QList<PdfSpan> spans;
    Qt::Alignment allinea;
    // Zero means no limit on the lines, and then the text is neither shrunk nor cut.
    int maxRighe = 0;
    // Floor in points for the largest run; smaller runs shrink by the same factor and may end
    // below it.
    double corpoMinimo = 0;
    std::unique_ptr<QTextLayout> layout;
    // Width in points of the finished layout, which impagina compares to decide whether it can be
    // reused.
    double larghezza = -1;
    QList<double> cime; // top of each line in points, then the bottom of the last
    // Natural width in points once computed, negative until then.
    double naturale = -1;
    bool unaCorsa = false;

    // Valid only after componi, which leaves one entry more than there are lines: three lines give
    // four entries.
    int righe() const { return int(cime.size()) - 1; }

    // Laid out at `fattore` of every run's size, the text cut to `lunghezza` characters and "…" when shorter.
    void componi(double larghezzaPunti, const PdfContesto& ctx, double fattore, qsizetype lunghezza)
    {
        QString tutto;
        QList<QTextLayout::FormatRange> formati;
        double corpo = 0, interlinea = 0;
        for (const PdfSpan& sp : spans) {
            if (tutto.size() >= lunghezza)
                break;
            // With lunghezza 10 and runs of 6 and 8 characters, the first is taken whole and the
            // second gives 4.
            const QString pezzo = sp.testo.left(lunghezza - tutto.size());
            PdfStile st = sp.stile;
            st.corpo *= fattore;
            if (spans.size() > 1) {
                QTextLayout::FormatRange r;
                r.start = int(tutto.size());
                r.length = int(pezzo.size());
                r.format.setFont(ctx.caratteri.font(st));
                r.format.setForeground(st.colore);
                formati.append(r);
            }
            tutto += pezzo;
            // The largest size and the largest spacing among the runs set one pitch for all lines,
            // even if they come from different runs.
            corpo = std::max(corpo, st.corpo);
            interlinea = std::max(interlinea, st.interlinea);
        }
        const qsizetype intero = [&] {
            qsizetype n = 0;
            for (const PdfSpan& sp : spans)
                n += sp.testo.size();
            return n;
        }();
        if (lunghezza < intero) {
            // The ellipsis comes on top of lunghezza, so the last format grows by one to give it
            // the font and colour of the run it ends.
            tutto += QChar(0x2026);
            if (!formati.isEmpty())
                formati.last().length += 1;
        }
        PdfStile base = spans.isEmpty() ? PdfStile() : spans.first().stile;
        base.corpo *= fattore;
        layout = std::make_unique<QTextLayout>(tutto, ctx.caratteri.font(base), ctx.device);
        QTextOption opzione(allinea);
        // A word longer than the line is broken inside instead of running past the edge.
        opzione.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(opzione);
        // One run needs no formats: its font is the layout's and its colour the pen's, which is cheaper to lay out.
        unaCorsa = spans.size() == 1;
        if (!unaCorsa)
            layout->setFormats(formati);
        // Keeps the shaped text after endLayout, because the layout is drawn later and possibly in
        // several pieces.
        layout->setCacheEnabled(true);
        layout->beginLayout();
        cime.clear();
        double y = 0;
        // A size of 10 with spacing 1.2 gives a pitch of 12 points; without spacing, each line
        // uses its own font height.
        const double passo = interlinea > 0 ? corpo * interlinea * kPdfUnitaPerPunto : 0;
        for (;;) {
            QTextLine riga = layout->createLine();
            if (!riga.isValid())
                break;
            // At least one unit wide, so that a zero or negative width still gives a usable line.
            riga.setLineWidth(std::max(1.0, larghezzaPunti * kPdfUnitaPerPunto));
            const double h = passo > 0 ? passo : riga.height();
            // Centres the line in its pitch. The shift is negative when the font is taller than
            // the pitch, so tight spacing overlaps evenly above and below.
            riga.setPosition(QPointF(0, y + (h - riga.height()) / 2));
            cime.append(y / kPdfUnitaPerPunto);
            y += h;
        }
        layout->endLayout();
        // QTextLayout makes one line even for an empty text; dropping it here gives such a text no
        // lines and no height.
        if (tutto.isEmpty())
            cime.clear();
        cime.append(cime.isEmpty() ? 0 : y / kPdfUnitaPerPunto);
    }

    // Lays the text out for a width and, with a line limit, first shrinks it and then cuts it. A
    // new width starts again from full size and full text, so nothing shrunk or cut for a narrow
    // width carries over.
    void impagina(double larghezzaPunti, const PdfContesto& ctx)
    {
        if (layout && larghezza == larghezzaPunti)
            return;
        qsizetype intero = 0;
        double corpo = 0;
        for (const PdfSpan& sp : spans) {
            intero += sp.testo.size();
            corpo = std::max(corpo, sp.stile.corpo);
        }
        double fattore = 1;
        componi(larghezzaPunti, ctx, fattore, intero);
        // The size must be positive because the factor is found by dividing by it.
        if (maxRighe > 0 && corpo > 0) {
            // Half a point at a time down to the floor, then the end of the text gives way.
            while (righe() > maxRighe && corpo * fattore - 0.5 >= corpoMinimo - kPdfTolleranza) {
                // The factor is relative to the largest run: from 10 points the first step gives
                // 9.5 / 10 = 0.95. With a floor of 8 the sizes tried are 9.5, 9, 8.5 and 8, as 7.5
                // is below the floor.
                fattore = (corpo * fattore - 0.5) / corpo;
                componi(larghezzaPunti, ctx, fattore, intero);
            }
            qsizetype lunghezza = intero;
            while (righe() > maxRighe && lunghezza > 1) {
                const QTextLine ultima = layout->lineAt(maxRighe - 1);
                // Cuts one character before the end of the last line allowed, to make room for the
                // ellipsis: a line starting at 40 with 38 characters gives 77. Taking at least one
                // off the previous length makes the loop end even when the ellipsis still wraps.
                lunghezza = std::min<qsizetype>(lunghezza - 1, ultima.textStart() + ultima.textLength() - 1);
                componi(larghezzaPunti, ctx, fattore, lunghezza);
            }
        }
        larghezza = larghezzaPunti;
    }
};

PdfTesto::PdfTesto(QList<PdfSpan> spans, Qt::Alignment allinea) : m_s(std::make_shared<Impaginato>())
{
    m_s->spans = std::move(spans);
    m_s->allinea = allinea;
}

// A piece of an existing layout, from line da up to but not including line a.
PdfTesto::PdfTesto(std::shared_ptr<Impaginato> s, int da, int a) : m_s(std::move(s)), m_da(da), m_a(a) {}

PdfBloccoPtr PdfTesto::di(const QString& testo, const PdfStile& stile, Qt::Alignment allinea)
{
    return std::make_shared<PdfTesto>(QList<PdfSpan>{PdfSpan{testo, stile}}, allinea);
}

// Dropping the layout makes the next measurement apply the new limits. The state is shared, so
// call this before the text is split: pieces already cut would see their lines change.
PdfTesto& PdfTesto::adatta(int maxRighe, double corpoMinimo)
{
    m_s->maxRighe = maxRighe;
    m_s->corpoMinimo = corpoMinimo;
    m_s->layout.reset();
    m_s->naturale = -1;
    return *this;
}

void PdfTesto::impagina(double larghezza, const PdfContesto& ctx)
{
    m_s->impagina(larghezza, ctx);
}

// One past the last line of this piece. A negative m_a stands for the end of the text, which is
// known only after layout, so impagina must run first.
int PdfTesto::fine() const
{
    return m_a < 0 ? m_s->righe() : std::min(m_a, m_s->righe());
}

int PdfTesto::righe(double larghezza, const PdfContesto& ctx)
{
    impagina(larghezza, ctx);
    return std::max(0, fine() - m_da);
}

double PdfTesto::altezza(double larghezza, const PdfContesto& ctx)
{
    impagina(larghezza, ctx);
    const int f = fine();
    return f > m_da ? m_s->cime[f] - m_s->cime[m_da] : 0;
}

// The height of the piece's first line, the least that dividi can place.
double PdfTesto::altezzaMinima(double larghezza, const PdfContesto& ctx)
{
    impagina(larghezza, ctx);
    return fine() > m_da ? m_s->cime[m_da + 1] - m_s->cime[m_da] : 0;
}

// Keeps the whole lines that fit: with 12-point lines and 30 points of space, two go in the head
// and the others in the rest. Nothing is laid out again, since both pieces point to the same
// layout.
PdfDivisione PdfTesto::dividi(double larghezza, double spazio, const PdfContesto& ctx)
{
    impagina(larghezza, ctx);
    const int f = fine();
    int k = m_da;
    while (k < f && m_s->cime[k + 1] - m_s->cime[m_da] <= spazio + kPdfTolleranza)
        ++k;
    // Not even one line fits, and the empty result tells the caller that nothing can be placed
    // here.
    if (k == m_da)
        return {};
    if (k == f)
        return {std::shared_ptr<PdfTesto>(new PdfTesto(m_s, m_da, f)), nullptr};
    return {std::shared_ptr<PdfTesto>(new PdfTesto(m_s, m_da, k)), std::shared_ptr<PdfTesto>(new PdfTesto(m_s, k, f))};
}

void PdfTesto::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    impagina(area.width(), ctx);
    const int f = fine();
    if (f <= m_da)
        return;
    // Lines keep their position in the whole text, so this offset brings the piece's first line to
    // the top of the area.
    const double su = m_s->cime[m_da];
    // A line that would fall outside the region being painted is left out and reported, never drawn under a footer.
    QList<int> fuori;
    if (ctx.verifica) {
        // Half a point of tolerance on each side before a line counts as outside.
        const QRectF limite = ctx.verifica->limite.adjusted(-0.5, -0.5, 0.5, 0.5);
        for (int i = m_da; i < f; ++i) {
            const QTextLine riga = m_s->layout->lineAt(i);
            if (riga.textLength() == 0)
                continue;
            const QRectF r = riga.naturalTextRect();
            const QRectF punti(area.left() + r.left() / kPdfUnitaPerPunto,
                               area.top() - su + riga.y() / kPdfUnitaPerPunto, r.width() / kPdfUnitaPerPunto,
                               riga.height() / kPdfUnitaPerPunto);
            if (limite.contains(punti))
                continue;
            ctx.verifica->fuori.append(m_s->layout->text().mid(riga.textStart(), riga.textLength()).trimmed());
            // A line that is only too wide is reported but still drawn; one too high or too low is
            // left out as well.
            if (punti.top() < limite.top() || punti.bottom() > limite.bottom())
                fuori.append(i);
        }
    }
    p.save();
    p.translate(area.left(), area.top() - su);
    // The layout is in finer-grained units than the painter's points, so the painter is scaled for
    // the drawing and restored afterwards.
    p.scale(1 / kPdfUnitaPerPunto, 1 / kPdfUnitaPerPunto);
    if (m_s->unaCorsa)
        p.setPen(m_s->spans.first().stile.colore);
    // The whole layout can be drawn at once only if this piece covers all of it and no line is
    // left out.
    if (m_da == 0 && f == m_s->righe() && fuori.isEmpty()) {
        m_s->layout->draw(&p, QPointF(0, 0));
    } else {
        for (int i = m_da; i < f; ++i)
            if (!fuori.contains(i))
                m_s->layout->lineAt(i).draw(&p, QPointF(0, 0));
    }
    p.restore();
}

// Width of the widest line when nothing wraps, at the runs' full size whatever limits adatta has
// set. The result is kept, since rows ask for it each time they are measured or drawn.
double PdfTesto::larghezzaNaturale(const PdfContesto& ctx)
{
    if (m_s->naturale >= 0)
        return m_s->naturale;
    QString tutto;
    QList<QTextLayout::FormatRange> formati;
    for (const PdfSpan& sp : m_s->spans) {
        if (m_s->spans.size() > 1) {
            QTextLayout::FormatRange r;
            r.start = int(tutto.size());
            r.length = int(sp.testo.size());
            r.format.setFont(ctx.caratteri.font(sp.stile));
            formati.append(r);
        }
        tutto += sp.testo;
    }
    QTextLayout l(tutto, ctx.caratteri.font(m_s->spans.isEmpty() ? PdfStile() : m_s->spans.first().stile), ctx.device);
    if (!formati.isEmpty())
        l.setFormats(formati);
    l.beginLayout();
    double w = 0;
    for (QTextLine riga = l.createLine(); riga.isValid(); riga = l.createLine()) {
        // Wide enough that only breaks in the text itself end a line.
        riga.setLineWidth(1e7);
        w = std::max(w, riga.naturalTextWidth());
    }
    l.endLayout();
    // Rounding up with half a point to spare keeps the text from wrapping when laid out at exactly
    // this width: 40.2 becomes 41.
    m_s->naturale = std::ceil(w / kPdfUnitaPerPunto + 0.5);
    return m_s->naturale;
}

void PdfRiga::disegna(QPainter& p, const QRectF& area, const PdfContesto&)
{
    p.fillRect(QRectF(area.left(), area.top(), area.width(), m_spessore), m_colore);
}

PdfImmagine::PdfImmagine(QImage immagine, double maxLarghezza, double maxAltezza, Qt::Alignment allinea)
    : m_immagine(std::move(immagine)), m_maxL(maxLarghezza), m_maxA(maxAltezza), m_allinea(allinea)
{}

// Size in points: the largest that fits the maximum box in proportion, then held down by the
// picture's resolution.
QSizeF PdfImmagine::misura() const
{
    if (m_immagine.isNull())
        return {};
    QSizeF s(m_immagine.width(), m_immagine.height());
    s.scale(m_maxL, m_maxA, Qt::KeepAspectRatio);
    // A small picture stays sharp in print: at least 150 of its pixels per inch.
    const double tetto = m_immagine.width() * 72.0 / 150.0;
    // A picture 300 pixels wide is held to 144 points; height shrinks by the same ratio.
    if (s.width() > tetto)
        s *= tetto / s.width();
    return s;
}

double PdfImmagine::altezza(double, const PdfContesto&)
{
    return misura().height();
}

double PdfImmagine::larghezzaNaturale(const PdfContesto&)
{
    return misura().width();
}

// Drawn at its measured size from the top of the area; only the horizontal place depends on the
// alignment, and extra height stays empty.
void PdfImmagine::disegna(QPainter& p, const QRectF& area, const PdfContesto&)
{
    const QSizeF s = misura();
    double x = area.left();
    if (m_allinea & Qt::AlignHCenter)
        x += (area.width() - s.width()) / 2;
    else if (m_allinea & Qt::AlignRight)
        x += area.width() - s.width();
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(QPointF(x, area.top()), s), m_immagine);
    p.restore();
}

void PdfDisegno::disegna(QPainter& p, const QRectF& area, const PdfContesto&)
{
    // Whatever the callback changes on the painter is undone before the next block is drawn.
    p.save();
    m_pittore(p, area);
    p.restore();
}

double PdfColonna::altezza(double larghezza, const PdfContesto& ctx)
{
    // A negative m_fissa means the height follows the children.
    if (m_fissa >= 0)
        return m_fissa;
    double h = 0;
    for (const PdfBloccoPtr& b : m_figli)
        h += b->altezza(larghezza, ctx);
    // Gaps lie only between children, so three have two; the lower bound keeps an empty column
    // from counting minus one.
    return h + m_spazio * std::max<qsizetype>(0, m_figli.size() - 1);
}

// Places the children from the top down. With a fixed height, what they leave over goes in equal
// parts to the flexible spaces: 100 points with 70 used and two such spaces adds 15 to each.
void PdfColonna::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    double resto = 0;
    int flessibili = 0;
    if (m_fissa >= 0) {
        double usata = m_spazio * std::max<qsizetype>(0, m_figli.size() - 1);
        for (const PdfBloccoPtr& b : m_figli) {
            usata += b->altezza(area.width(), ctx);
            if (auto* s = dynamic_cast<PdfSpazio*>(b.get()); s && s->flessibile())
                ++flessibili;
        }
        resto = std::max(0.0, m_fissa - usata);
    }
    double y = area.top();
    for (const PdfBloccoPtr& b : m_figli) {
        double h = b->altezza(area.width(), ctx);
        // The share is added to the space's own height, which is already counted in usata.
        if (auto* s = dynamic_cast<PdfSpazio*>(b.get()); s && s->flessibile() && flessibili > 0)
            h += resto / flessibili;
        b->disegna(p, QRectF(area.left(), y, area.width(), h), ctx);
        y += h + m_spazio;
    }
}

PdfDivisione PdfColonna::dividi(double larghezza, double spazio, const PdfContesto& ctx)
{
    // A column of fixed height is placed whole or not at all.
    if (m_fissa >= 0)
        return {};
    double usata = 0;
    for (qsizetype i = 0; i < m_figli.size(); ++i) {
        const double gap = i > 0 ? m_spazio : 0;
        const double h = m_figli[i]->altezza(larghezza, ctx);
        if (usata + gap + h <= spazio + kPdfTolleranza) {
            usata += gap + h;
            continue;
        }
        // With children of 40, 30 and 50, gaps of 5 and a space of 100, the first two use 75 and
        // the third is offered 100 - 75 - 5 = 20 to split.
        const double resta = spazio - usata - gap;
        const PdfDivisione d = resta > 0 ? m_figli[i]->dividi(larghezza, resta, ctx) : PdfDivisione{};
        QList<PdfBloccoPtr> testa = m_figli.mid(0, i);
        QList<PdfBloccoPtr> resto;
        if (d.testa) {
            testa.append(d.testa);
            if (d.resto)
                resto.append(d.resto);
            resto += m_figli.mid(i + 1);
        } else {
            // The child cannot be cut, so the break falls before it; if it is the first one, the
            // head would be empty and the split is refused.
            if (i == 0)
                return {};
            resto = m_figli.mid(i);
        }
        // Space that opened the rest would only push it down the next page.
        while (!resto.isEmpty() && dynamic_cast<PdfSpazio*>(resto.first().get()))
            resto.removeFirst();
        auto t = std::make_shared<PdfColonna>(testa, m_spazio);
        // Only space was left over, so the column ends here and no rest is needed.
        if (resto.isEmpty())
            return {t, nullptr};
        return {t, std::make_shared<PdfColonna>(resto, m_spazio)};
    }
    return {std::make_shared<PdfColonna>(m_figli, m_spazio), nullptr};
}

// A column that can split needs only the start of its first child; a fixed one needs its full
// height.
double PdfColonna::altezzaMinima(double larghezza, const PdfContesto& ctx)
{
    if (m_fissa >= 0 || m_figli.isEmpty())
        return altezza(larghezza, ctx);
    return m_figli.first()->altezzaMinima(larghezza, ctx);
}

double PdfColonna::larghezzaNaturale(const PdfContesto& ctx)
{
    double w = 0;
    for (const PdfBloccoPtr& b : m_figli)
        w = std::max(w, b->larghezzaNaturale(ctx));
    return w;
}

// Fixed and natural cells take their width first, and weighted cells share what remains. In 520
// points with gaps of 10, a fixed cell of 100 and weights 1 and 3 leave 400, shared as 100 and
// 300.
QList<double> PdfFila::larghezze(double larghezza, const PdfContesto& ctx)
{
    QList<double> out(m_celle.size(), 0);
    double libera = larghezza - m_spazio * std::max<qsizetype>(0, m_celle.size() - 1);
    double pesi = 0;
    for (qsizetype i = 0; i < m_celle.size(); ++i) {
        const Cella& c = m_celle[i];
        // The value means something different for each kind: a width for a fixed cell, an upper
        // limit for a natural one when positive, and a share for a weighted one.
        if (c.misura == Misura::Fissa)
            out[i] = c.valore;
        else if (c.misura == Misura::Naturale)
            out[i] = c.valore > 0 ? std::min(c.valore, c.blocco->larghezzaNaturale(ctx))
                                  : c.blocco->larghezzaNaturale(ctx);
        else
            pesi += c.valore;
        if (c.misura != Misura::Peso)
            libera -= out[i];
    }
    // When the other cells already fill the row, weighted cells get zero width, not a negative
    // one.
    libera = std::max(0.0, libera);
    for (qsizetype i = 0; i < m_celle.size(); ++i)
        if (m_celle[i].misura == Misura::Peso && pesi > 0)
            out[i] = libera * m_celle[i].valore / pesi;
    return out;
}

// Greatest result over the cells, each at its own width. The measure is passed as a member
// pointer, so the full and minimum heights share this loop, and the call still reaches each
// block's override.
double PdfFila::piuAlta(double larghezza, const PdfContesto& ctx,
                        double (PdfBlocco::*misura)(double, const PdfContesto&))
{
    const QList<double> w = larghezze(larghezza, ctx);
    double h = 0;
    for (qsizetype i = 0; i < m_celle.size(); ++i)
        h = std::max(h, (m_celle[i].blocco.get()->*misura)(w[i], ctx));
    return h;
}

double PdfFila::altezza(double larghezza, const PdfContesto& ctx)
{
    return piuAlta(larghezza, ctx, &PdfBlocco::altezza);
}

void PdfFila::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    const QList<double> w = larghezze(area.width(), ctx);
    double x = area.left();
    for (qsizetype i = 0; i < m_celle.size(); ++i) {
        const double h = m_celle[i].blocco->altezza(w[i], ctx);
        double y = area.top();
        if (m_verticale & Qt::AlignBottom)
            y += area.height() - h;
        else if (m_verticale & Qt::AlignVCenter)
            y += (area.height() - h) / 2;
        // A cell stretches to the row's height, so boxes side by side line up.
        const double hh = (m_verticale & Qt::AlignTop) ? area.height() : h;
        m_celle[i].blocco->disegna(p, QRectF(x, y, w[i], hh), ctx);
        x += w[i] + m_spazio;
    }
}

PdfDivisione PdfFila::dividi(double larghezza, double spazio, const PdfContesto& ctx)
{
    const QList<double> w = larghezze(larghezza, ctx);
    QList<PdfBloccoPtr> celle;
    for (const Cella& c : m_celle)
        celle.append(c.blocco);
    // Without a value the row cannot be cut at this height and has to move as a whole.
    const std::optional<PdfCelleDivise> d = pdfDividiCelle(celle, w, spazio, ctx);
    if (!d)
        return {};
    // Both parts keep the widths the whole row had.
    auto parte = [&](const QList<PdfBloccoPtr>& bb) {
        auto f = std::make_shared<PdfFila>(m_spazio, m_verticale);
        // Fixed widths matter because natural cells measured again on part of their content would
        // get narrower and the columns would no longer line up.
        for (qsizetype i = 0; i < bb.size(); ++i)
            f->fissa(bb[i], w[i]);
        return f;
    };
    return {parte(d->teste), parte(d->resti)};
}

// The largest of the cells' minimums, because one cell that can place nothing stops the whole row
// from splitting.
double PdfFila::altezzaMinima(double larghezza, const PdfContesto& ctx)
{
    return piuAlta(larghezza, ctx, &PdfBlocco::altezzaMinima);
}

double PdfFila::larghezzaNaturale(const PdfContesto& ctx)
{
    double w = m_spazio * std::max<qsizetype>(0, m_celle.size() - 1);
    // A weighted cell counts with its block's natural width, as its value is only a share.
    for (const Cella& c : m_celle)
        w += c.misura == Misura::Fissa                      ? c.valore
             : c.misura == Misura::Naturale && c.valore > 0 ? std::min(c.valore, c.blocco->larghezzaNaturale(ctx))
                                                            : c.blocco->larghezzaNaturale(ctx);
    return w;
}

double PdfRiquadro::altezza(double larghezza, const PdfContesto& ctx)
{
    const double interna = larghezza - m_interno.left() - m_interno.right();
    return m_figlio->altezza(interna, ctx) + m_interno.top() + m_interno.bottom();
}

void PdfRiquadro::disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the outline moves in by half its width: a 2-point border
    // moves in by 1 and stays inside the area.
    const double mezzo = m_bordo.style() == Qt::NoPen ? 0 : m_bordo.widthF() / 2;
    const QRectF r = area.adjusted(mezzo, mezzo, -mezzo, -mezzo);
    p.setPen(m_bordo);
    p.setBrush(m_fondo ? m_fondo(area) : QBrush(Qt::NoBrush));
    if (m_raggio > 0)
        p.drawRoundedRect(r, m_raggio, m_raggio);
    else
        p.drawRect(r);
    p.restore();
    const QRectF dentro = area.marginsRemoved(m_interno);
    // The child keeps its own height even when a row has stretched the box, so extra room stays
    // below it. It is drawn after the restore and does not inherit the frame's pen and brush.
    m_figlio->disegna(p, QRectF(dentro.topLeft(), QSizeF(dentro.width(), m_figlio->altezza(dentro.width(), ctx))), ctx);
}

PdfDivisione PdfRiquadro::dividi(double larghezza, double spazio, const PdfContesto& ctx)
{
    // Padding is taken off before the child is split, because each part is a full box with its own
    // top and bottom padding.
    const double dentro = spazio - m_interno.top() - m_interno.bottom();
    if (dentro <= 0)
        return {};
    const PdfDivisione d = m_figlio->dividi(larghezza - m_interno.left() - m_interno.right(), dentro, ctx);
    if (!d.testa)
        return {};
    // Background, border and corner radius are copied, so the head and the rest each look like a
    // complete box.
    auto parte = [&](PdfBloccoPtr figlio) {
        auto r = std::make_shared<PdfRiquadro>(std::move(figlio), m_interno);
        r->m_fondo = m_fondo;
        r->m_bordo = m_bordo;
        r->m_raggio = m_raggio;
        return r;
    };
    return {parte(d.testa), d.resto ? parte(d.resto) : nullptr};
}

double PdfRiquadro::altezzaMinima(double larghezza, const PdfContesto& ctx)
{
    return m_figlio->altezzaMinima(larghezza - m_interno.left() - m_interno.right(), ctx) + m_interno.top() +
           m_interno.bottom();
}

double PdfRiquadro::larghezzaNaturale(const PdfContesto& ctx)
{
    return m_figlio->larghezzaNaturale(ctx) + m_interno.left() + m_interno.right();
}

// Splits cells side by side at one height. Both lists stay matched by index to the cells, so a
// cell that fits whole leaves an empty space in the rest. There is no result if a cell neither
// fits nor splits, or if no cell leaves a rest.
std::optional<PdfCelleDivise> pdfDividiCelle(const QList<PdfBloccoPtr>& celle, const QList<double>& larghezze,
                                             double spazio, const PdfContesto& ctx)
{
    PdfCelleDivise out;
    bool taglio = false;
    for (qsizetype i = 0; i < celle.size() && i < larghezze.size(); ++i) {
        const double h = celle[i]->altezza(larghezze[i], ctx);
        if (h <= spazio + kPdfTolleranza) {
            out.teste.append(celle[i]);
            out.resti.append(std::make_shared<PdfSpazio>(0));
            continue;
        }
        const PdfDivisione d = celle[i]->dividi(larghezze[i], spazio, ctx);
        // One cell that can place nothing rejects the cut for all, since a row has to break at the
        // same place across its cells.
        if (!d.testa)
            return std::nullopt;
        taglio = taglio || d.resto;
        out.teste.append(d.testa);
        out.resti.append(d.resto ? d.resto : std::make_shared<PdfSpazio>(0));
    }
    if (!taglio)
        return std::nullopt;
    return out;
}

// The painter is scaled down and the rectangle up by the same factor, so the text is centred in r
// while the font is read in layout units, as in PdfTesto.
void pdfScriviCentrato(QPainter& p, const QRectF& r, const QString& testo, const QFont& font, const QColor& colore)
{
    p.save();
    p.translate(r.topLeft());
    p.scale(1 / kPdfUnitaPerPunto, 1 / kPdfUnitaPerPunto);
    p.setFont(font);
    p.setPen(colore);
    p.drawText(QRectF(0, 0, r.width() * kPdfUnitaPerPunto, r.height() * kPdfUnitaPerPunto), Qt::AlignCenter, testo);
    p.restore();
}

// The points da and a are fractions of the rectangle, so (0, 0) to (1, 0) runs from left to right
// at any size. Each stop pairs a position from 0 to 1 along that line with its colour.
QBrush pdfGradiente(const QRectF& r, QPointF da, QPointF a, const QList<std::pair<double, QColor>>& fermate)
{
    QLinearGradient g(r.left() + da.x() * r.width(), r.top() + da.y() * r.height(), r.left() + a.x() * r.width(),
                      r.top() + a.y() * r.height());
    for (const auto& [pos, colore] : fermate)
        g.setColorAt(pos, colore);
    return QBrush(g);
}
