/*
 * Lays out and paints a rounded box with an optional icon and one line of text. The look and the
 * text drive both the size hints and the painting, so changing either one asks for a new layout
 * and a repaint. Painting runs from background to ink to icon and text, with the text first cut to
 * the room left by the padding and the icon. Subclasses can swap the background alone.
 */
#include "widgets/bv_chip.h"

#include "theme/brivana_theme.h"
#include "widgets/suggerimento_taglio.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

BvChip::BvChip(BvIcon icon, QString text, QWidget* parent)
    : BvTappable(parent), m_icon(std::move(icon)), m_text(std::move(text))
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAccessibleName(m_text);
    setInkRadius(-1);
}

void BvChip::setText(const QString& text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void BvChip::setLook(const Look& look)
{
    m_look = look;
    setFont(bvFont(look.textSize, look.weight));
    setInkRadius(look.radius);
    updateGeometry();
    update();
}

qreal BvChip::textWidth() const
{
    // Rounding up keeps a fractional advance from making the text wider than the room the size
    // hint asks for: 61.3 becomes 62.
    return std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text));
}

qreal BvChip::contentHeight() const
{
    const qreal text = m_text.isEmpty() ? 0 : QFontMetricsF(font()).height();
    return std::max(text, m_icon.isNull() ? 0 : m_look.iconSize);
}

QSize BvChip::sizeHint() const
{
    qreal w = 2 * m_look.padH + textWidth();
    if (!m_icon.isNull())
        w += m_look.iconSize + (m_text.isEmpty() ? 0 : m_look.gap);
    return QSize(int(std::ceil(w)), int(std::ceil(contentHeight() + 2 * m_look.padV)));
}

QSize BvChip::minimumSizeHint() const
{
    // A text narrower than "M…" sets the minimum by its own width; a longer one may shrink until
    // little more than one letter and the ellipsis fit.
    qreal w = 2 * m_look.padH + std::min(textWidth(), QFontMetricsF(font()).horizontalAdvance(QStringLiteral("M…")));
    if (!m_icon.isNull())
        w += m_look.iconSize + m_look.gap;
    return QSize(int(std::ceil(w)), sizeHint().height());
}

qreal BvChip::radiusFor(const QRectF& box) const
{
    // A negative radius gives half the shorter side, so a 120 by 36 box gets 18.
    return m_look.radius < 0 ? std::min(box.width(), box.height()) / 2 : m_look.radius;
}

QPainterPath BvChip::inkShape() const
{
    QPainterPath path;
    const QRectF box = rect();
    path.addRoundedRect(box, radiusFor(box), radiusFor(box));
    return path;
}

QRectF BvChip::contentBox() const
{
    return QRectF(rect()).adjusted(m_look.padH, m_look.padV, -m_look.padH, -m_look.padV);
}

QString BvChip::shownText() const
{
    qreal room = contentBox().width();
    if (!m_icon.isNull())
        room -= m_look.iconSize + m_look.gap;
    return QFontMetricsF(font()).elidedText(m_text, Qt::ElideRight, std::max<qreal>(0, room));
}

void BvChip::paintBackground(QPainter& p, const QRectF& box)
{
    // A fully transparent border counts as zero width, so the fill then reaches the edge of the
    // box.
    const qreal bw = m_look.border.alpha() > 0 ? m_look.borderWidth : 0;
    // The pen is centred on the outline, so half its width must be pulled in or the border would
    // be clipped by the widget.
    const QRectF r = box.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    p.setPen(bw > 0 ? QPen(m_look.border, bw) : Qt::NoPen);
    p.setBrush(m_look.fill);
    const qreal radius = radiusFor(r);
    p.drawRoundedRect(r, radius, radius);
}

void BvChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintBackground(p, rect());
    paintInk(p);

    const QRectF box = contentBox();
    const QString shown = shownText();
    // The cut depends on the current width, so it is found out here at each paint by comparing the
    // drawn text with the full one.
    bvSuggerimentoSeTagliato(this, shown != m_text, m_text, m_suggerimentoNostro);
    const QFontMetricsF fm(font());
    qreal w = shown.isEmpty() ? 0 : fm.horizontalAdvance(shown);
    if (!m_icon.isNull())
        w += m_look.iconSize + (shown.isEmpty() ? 0 : m_look.gap);
    // Content wider than the box starts at the left padding instead of sliding out past it.
    qreal x = box.left() + std::max<qreal>(0, (box.width() - w) / 2);
    const qreal cy = box.center().y();
    if (!m_icon.isNull()) {
        m_icon.paint(p, QRectF(x, cy - m_look.iconSize / 2, m_look.iconSize, m_look.iconSize), m_look.iconSize,
                     m_look.content);
        x += m_look.iconSize + m_look.gap;
    }
    if (!shown.isEmpty()) {
        p.setFont(font());
        p.setPen(m_look.content);
        // Centres the line's ascent and descent on cy: with cy 18, ascent 12 and descent 4 the
        // line spans 10 to 26 and the baseline is 22.
        const qreal baseline = cy - (fm.ascent() + fm.descent()) / 2 + fm.ascent();
        p.drawText(QPointF(x, baseline), shown);
    }
}
