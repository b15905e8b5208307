/*
 * Lays out and paints table rows, each one a block that knows nothing of its neighbours.
 * PdfTabella::riga gives every row a copy of the column weights and style, and the row works out
 * its column widths again from the width passed to each call. Measuring, drawing and splitting
 * must therefore use the same padding and rule thickness, or text would overrun its cell. Header
 * rows differ from body rows in their fill and rule, and in never being split.
 */
#include "pdf/pdf_tabella.h"

#include <QPainter>

namespace {

// One row of a table: cells at the column widths, rules painted under or around.
class PdfTabellaRiga : public PdfBlocco
{
public:
    PdfTabellaRiga(QList<double> pesi, QList<PdfBloccoPtr> celle, PdfTabella::Stile stile, bool intest)
        : m_pesi(std::move(pesi)), m_celle(std::move(celle)), m_stile(stile), m_intest(intest)
    {}

    double altezza(double larghezza, const PdfContesto& ctx) override
    {
        const QList<double> w = larghezze(larghezza);
        double h = 0;
        // The loop stops at the shorter list: a surplus cell is ignored and a missing one leaves
        // its column blank.
        for (qsizetype i = 0; i < m_celle.size() && i < w.size(); ++i)
            h = std::max(h, m_celle[i]->altezza(w[i] - m_stile.cella.left() - m_stile.cella.right(), ctx));
        // The tallest cell sets the height. With cells 12 and 24 high, padding of 5 above and
        // below and no rule, the row is 34 high.
        return h + m_stile.cella.top() + m_stile.cella.bottom() + regola();
    }

    void disegna(QPainter& p, const QRectF& area, const PdfContesto& ctx) override
    {
        const QList<double> w = larghezze(area.width());
        // The rule's thickness is taken off the bottom, so fill and grid end where the rule
        // begins.
        const double corpo = area.height() - regola();
        if (m_intest && m_stile.fondoIntestazione.alpha() > 0)
            p.fillRect(QRectF(area.left(), area.top(), area.width(), corpo), m_stile.fondoIntestazione);
        double x = area.left();
        for (qsizetype i = 0; i < m_celle.size() && i < w.size(); ++i) {
            const double iw = w[i] - m_stile.cella.left() - m_stile.cella.right();
            const QRectF r(x + m_stile.cella.left(), area.top() + m_stile.cella.top(), iw,
                           m_celle[i]->altezza(iw, ctx));
            m_celle[i]->disegna(p, r, ctx);
            x += w[i];
        }
        if (m_stile.griglia > 0) {
            p.save();
            p.setPen(QPen(m_stile.coloreGriglia, m_stile.griglia));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(area.left(), area.top(), area.width(), corpo));
            double gx = area.left();
            // Only inner borders are drawn here, one fewer than the columns, as the rectangle
            // already gives the outer edges.
            for (qsizetype i = 0; i + 1 < w.size(); ++i) {
                gx += w[i];
                p.drawLine(QPointF(gx, area.top()), QPointF(gx, area.top() + corpo));
            }
            p.restore();
        }
        const double spessore = regola();
        if (spessore > 0)
            p.fillRect(QRectF(area.left(), area.top() + corpo, area.width(), spessore),
                       m_intest ? m_stile.coloreIntestazione : m_stile.coloreRiga);
    }

    // A row taller than what is left of a page goes on at a line boundary of its cells.
    PdfDivisione dividi(double larghezza, double spazio, const PdfContesto& ctx) override
    {
        // Room left for cell content once padding and rule are paid for: a space of 60 with
        // padding 5 and 5 and no rule leaves 50. With nothing left, or for a header, the empty
        // result means no split.
        const double dentro = spazio - m_stile.cella.top() - m_stile.cella.bottom() - regola();
        if (dentro <= 0 || m_intest)
            return {};
        const std::optional<PdfCelleDivise> d = pdfDividiCelle(m_celle, interne(larghezza), dentro, ctx);
        if (!d)
            return {};
        // Both halves are full body rows with their own padding, grid and rule, and the second can
        // be split again.
        return {std::make_shared<PdfTabellaRiga>(m_pesi, d->teste, m_stile, false),
                std::make_shared<PdfTabellaRiga>(m_pesi, d->resti, m_stile, false)};
    }

    double altezzaMinima(double larghezza, const PdfContesto& ctx) override
    {
        // A header cannot be split, so its minimum is its whole height.
        if (m_intest)
            return altezza(larghezza, ctx);
        const QList<double> w = interne(larghezza);
        double h = 0;
        for (qsizetype i = 0; i < m_celle.size() && i < w.size(); ++i)
            h = std::max(h, m_celle[i]->altezzaMinima(w[i], ctx));
        return h + m_stile.cella.top() + m_stile.cella.bottom() + regola();
    }

private:
    QList<double> interne(double larghezza) const
    {
        QList<double> w = larghezze(larghezza);
        for (double& v : w)
            v -= m_stile.cella.left() + m_stile.cella.right();
        return w;
    }
    double regola() const { return m_intest ? m_stile.regolaIntestazione : m_stile.regolaRiga; }
    // Shares the width in proportion to the weights: 1.4, 4.0 and 1.6 add up to 7, so a width of
    // 700 gives 140, 400 and 160. If the weights do not add up to more than zero, every column
    // gets width 0, which avoids a division by zero.
    QList<double> larghezze(double larghezza) const
    {
        double somma = 0;
        for (double v : m_pesi)
            somma += v;
        QList<double> w;
        for (double v : m_pesi)
            w.append(somma > 0 ? larghezza * v / somma : 0);
        return w;
    }

    QList<double> m_pesi;
    QList<PdfBloccoPtr> m_celle;
    PdfTabella::Stile m_stile;
    bool m_intest;
};

} // namespace

PdfBloccoPtr PdfTabella::riga(QList<PdfBloccoPtr> celle, bool intest) const
{
    return std::make_shared<PdfTabellaRiga>(m_pesi, std::move(celle), m_stile, intest);
}
