/*
 * Draws three charts with QPainter from values handed over at construction and not changed
 * afterwards in this code. The bar and line charts share a layout: a left inset, a strip for month
 * names at the bottom, and a plotting height above it that every vertical position is measured
 * against. Their geometry comes from const methods that take an area, so the positions a caller
 * asks for are the ones painting uses at that size. The ring works out its geometry inside its own
 * paint handler.
 */
#include "screens/situazione/grafici_situazione.h"

#include "theme/bv_colors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr qreal kSinistra = 8;
// Height kept free under the plot. Month names use 20 of these pixels: a gap of 6 and a box of 14.
constexpr qreal kSpazioMesi = 22;

qreal altezzaUtile(QSizeF area)
{
    return area.height() - kSpazioMesi;
}

void griglia(QPainter& p, QSizeF area)
{
    const qreal h = altezzaUtile(area);
    p.setPen(QPen(bvAlpha(BvColors::white, 0.08), 1));
    // Five lines from the baseline up to the top edge: a plot 200 high gets them at 200, 150, 100,
    // 50 and 0.
    for (int i = 0; i <= 4; ++i) {
        const qreal y = h - i * h / 4;
        p.drawLine(QPointF(kSinistra, y), QPointF(area.width(), y));
    }
}

// Leaves its own font and text pen set on the painter, so a caller that draws more shapes must
// choose its pen again.
void nomeMese(QPainter& p, const QString& nome, qreal centro, QSizeF area)
{
    QFont f = p.font();
    f.setPixelSize(10);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    p.setPen(BvColors::textMut());
    const QRectF box(centro - 30, altezzaUtile(area) + 6, 60, 14);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, nome);
}

// The radius is at most 3 and never more than half the shorter side, so a bar 2 pixels high gets a
// radius of 1 and its curves stay inside the rectangle.
QPainterPath barraArrotondata(const QRectF& r)
{
    // Only the two upper corners are curved.
    const qreal raggio = std::min<qreal>(3, std::min(r.width(), r.height()) / 2);
    QPainterPath path;
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + raggio);
    path.quadTo(r.topLeft(), QPointF(r.left() + raggio, r.top()));
    path.lineTo(r.right() - raggio, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + raggio));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    return path;
}

} // namespace

BarsPainter::BarsPainter(QList<MeseCassa> mesi, double massimo, int altezza, QWidget* parent)
    : QWidget(parent), m_mesi(std::move(mesi)), m_massimo(massimo)
{
    setObjectName(QStringLiteral("graficoBarre"));
    setFixedHeight(altezza);
}

// Each month gets an equal slot, with its two bars 1 pixel either side of the slot's centre. In an
// area 308 by 222 with 6 months a slot is 50 wide and the first centre is at 33; bars are 14 wide,
// so they span 18 to 32 and 34 to 48. An amount of 50 with a maximum of 100 is 100 high, half of
// the 200 available.
QRectF BarsPainter::barra(int i, double importo, bool sinistra, QSizeF area) const
{
    if (m_mesi.isEmpty())
        return {};
    const qreal h = altezzaUtile(area);
    const qreal slot = (area.width() - kSinistra) / m_mesi.size();
    const qreal centro = kSinistra + i * slot + slot / 2;
    const qreal larga = std::min<qreal>(slot / 3, 14);
    // The maximum comes from the caller and amounts are not capped to it, so it has to be at least
    // the largest amount for the bars to stay inside the plot. A maximum of zero or less gives no
    // bars instead of a division by zero.
    const qreal alta = m_massimo > 0 ? importo / m_massimo * h : 0;
    // The negated test also turns away NaN, along with zero and negative amounts.
    if (!(alta > 0))
        return {};
    const qreal x = sinistra ? centro - larga - 1 : centro + 1;
    return QRectF(x, h - alta, larga, alta);
}

// i must be a valid month index, because at() has no fallback value.
QRectF BarsPainter::barraEntrate(int i, QSizeF area) const
{
    return barra(i, m_mesi.at(i).entrate, true, area);
}

QRectF BarsPainter::barraUscite(int i, QSizeF area) const
{
    return barra(i, m_mesi.at(i).uscite, false, area);
}

void BarsPainter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF area = size();
    griglia(p, area);
    if (m_mesi.isEmpty())
        return;
    // The same slot as in barra, so that the name sits centred under the pair of bars.
    const qreal slot = (area.width() - kSinistra) / m_mesi.size();
    for (int i = 0; i < m_mesi.size(); ++i) {
        p.setPen(Qt::NoPen);
        if (const QRectF r = barraEntrate(i, area); !r.isEmpty())
            p.fillPath(barraArrotondata(r), BvColors::green);
        if (const QRectF r = barraUscite(i, area); !r.isEmpty())
            p.fillPath(barraArrotondata(r), BvColors::red);
        nomeMese(p, m_mesi.at(i).etichetta, kSinistra + i * slot + slot / 2, area);
    }
}

LinePainter::LinePainter(QList<MeseCassa> mesi, int altezza, QWidget* parent) : QWidget(parent), m_mesi(std::move(mesi))
{
    setObjectName(QStringLiteral("graficoLinea"));
    setFixedHeight(altezza);
}

// Both ends start at 0, so the range always includes zero: balances of 50 and 80 give 0 to 80, not
// 50 to 80.
std::pair<double, double> LinePainter::intervallo() const
{
    double basso = 0, alto = 0;
    for (const MeseCassa& m : m_mesi) {
        basso = std::min(basso, m.saldo);
        alto = std::max(alto, m.saldo);
    }
    // The ends can be equal only when both are 0. Widening to -1 and 1 avoids dividing by zero in
    // punti and puts a flat line at mid height.
    if (basso == alto) {
        alto += 1;
        basso -= 1;
    }
    return {basso, alto};
}

// Maps the range onto the plot with the lowest value at the bottom. For a range of -100 to 300 and
// a plot 200 high, a balance of 100 lands at 100 and lineaZero gives 150.
QList<QPointF> LinePainter::punti(QSizeF area) const
{
    QList<QPointF> out;
    const auto [basso, alto] = intervallo();
    const qreal h = altezzaUtile(area);
    const qreal w = area.width() - kSinistra;
    const qsizetype n = m_mesi.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A single month is centred, since n - 1 would be a zero divisor.
        const qreal x = n == 1 ? kSinistra + w / 2 : kSinistra + i * w / (n - 1);
        out.append(QPointF(x, h - (m_mesi.at(i).saldo - basso) / (alto - basso) * h));
    }
    return out;
}

std::optional<qreal> LinePainter::lineaZero(QSizeF area) const
{
    const auto [basso, alto] = intervallo();
    if (!(basso < 0 && alto > 0))
        return std::nullopt;
    const qreal h = altezzaUtile(area);
    return h - (0 - basso) / (alto - basso) * h;
}

void LinePainter::paintEvent(QPaintEvent*)
{
    // Must come before first() and last() below, which need at least one point.
    if (m_mesi.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QSizeF area = size();
    griglia(p, area);
    if (const auto zero = lineaZero(area)) {
        p.setPen(QPen(bvAlpha(BvColors::white, 0.25), 1));
        p.drawLine(QPointF(kSinistra, *zero), QPointF(area.width(), *zero));
    }
    const QList<QPointF> pt = punti(area);
    const qreal fondo = altezzaUtile(area);
    QPainterPath sotto;
    // The filled area goes down to the bottom of the plot, not to the zero line, even when
    // balances are negative.
    sotto.moveTo(pt.first().x(), fondo);
    for (const QPointF& q : pt)
        sotto.lineTo(q);
    sotto.lineTo(pt.last().x(), fondo);
    sotto.closeSubpath();
    p.fillPath(sotto, bvAlpha(BvColors::indigo, 0.18));
    QPainterPath linea;
    linea.moveTo(pt.first());
    for (const QPointF& q : pt)
        linea.lineTo(q);
    p.setPen(QPen(BvColors::indigo, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this a brush would also fill the open line's path.
    p.setBrush(Qt::NoBrush);
    p.drawPath(linea);
    p.setPen(Qt::NoPen);
    p.setBrush(BvColors::indigo);
    for (qsizetype i = 0; i < pt.size(); ++i) {
        p.drawEllipse(pt.at(i), 2.6, 2.6);
        nomeMese(p, m_mesi.at(i).etichetta, pt.at(i).x(), area);
        // nomeMese has set a text pen; clearing it keeps an outline off the next dot.
        p.setPen(Qt::NoPen);
    }
}

DonutPainter::DonutPainter(double crediti, double debiti, int altezza, QWidget* parent)
    : QWidget(parent), m_crediti(crediti), m_debiti(debiti)
{
    setObjectName(QStringLiteral("graficoAnello"));
    setFixedHeight(altezza);
}

void DonutPainter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(width(), height());
    // The pen is centred on the circle, so half its width is taken off the radius. For a side of
    // 200 the pen is 39.48 wide and the radius 74.26, which puts the outer edge at 94, 6 pixels
    // inside the square.
    const qreal spessore = 0.42 * (s / 2 - 6);
    const qreal raggio = s / 2 - 6 - spessore / 2;
    const QPointF c = QRectF(rect()).center();
    const QRectF anello(c.x() - raggio, c.y() - raggio, 2 * raggio, 2 * raggio);
    const double somma = m_crediti + m_debiti;
    if (!(somma > 0)) {
        p.setPen(QPen(bvAlpha(BvColors::white, 0.08), spessore, Qt::SolidLine, Qt::FlatCap));
        p.drawEllipse(anello);
        return;
    }
    // Qt counts sixteenths of a degree, counter-clockwise from three o'clock.
    const int giro = 360 * 16;
    // Credits of 300 against debts of 100 give 4320 of the 5760 units. Red takes the remainder
    // instead of being rounded by itself, so the two arcs always close the ring.
    const int verdi = int(std::lround(m_crediti / somma * giro));
    p.setPen(QPen(BvColors::green, spessore, Qt::SolidLine, Qt::FlatCap));
    // Starts at twelve o'clock; the negative span runs clockwise.
    p.drawArc(anello, 90 * 16, -verdi);
    p.setPen(QPen(BvColors::red, spessore, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(anello, 90 * 16 - verdi, -(giro - verdi));
}
