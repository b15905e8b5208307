/*
 * Lays out table rows and their header from the same kind of cell list, through addCells(), so
 * that equal widths and flexes give aligned columns. The row paints its own box, ink and marker,
 * and keeps an empty strip under the box as the gap to the next row.
 */
#include "widgets/bv_riga.h"

#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int kBelow = 6; // empty space under each row

// A fixed width wins over flex, and a cell with neither keeps its natural size. The row's layout
// takes over cell widgets, so a list holding widgets serves one row only. `alignment` affects
// texts alone.
void addCells(QHBoxLayout* row, const QList<BvCella>& cells, const BvTextStyle& textStyle)
{
    for (const BvCella& c : cells) {
        QWidget* w = c.widget;
        if (!w) {
            if (c.text.isEmpty() && c.width > 0) {
                row->addSpacing(c.width);
                continue;
            }
            auto* l = new BvLabel(c.text, textStyle);
            l->setElided(true);
            l->setContentsMargins(0, 0, 10, 0); // texts never touch the next cell
            l->setAlignment(c.alignment | Qt::AlignVCenter);
            w = l;
        }
        // With Ignored the content's own width no longer counts and the stretch factors alone
        // share the room: flex 2 and 1 over 300 px give 200 and 100.
        if (c.width > 0)
            w->setFixedWidth(c.width);
        else if (c.flex > 0)
            w->setSizePolicy(QSizePolicy::Ignored, w->sizePolicy().verticalPolicy());
        row->addWidget(w, c.width > 0 ? 0 : c.flex, Qt::AlignVCenter);
    }
}
} // namespace

BvCella BvCella::testo(const QString& text, int flex, int width, Qt::Alignment alignment)
{
    BvCella c;
    c.text = text;
    c.flex = flex;
    c.width = width;
    c.alignment = alignment;
    return c;
}

BvCella BvCella::spazio(int width)
{
    BvCella c;
    c.width = width;
    return c;
}

BvRiga::BvRiga(const QList<BvCella>& cells, const QColor& accent, BvAction onTap, QWidget* parent)
    : BvTappable(parent), m_accent(accent)
{
    auto* row = new QHBoxLayout(this);
    // The marker starts at 14 and is 3 wide, with 14 more before the cells, which therefore begin
    // at 31. A header's margin of 14 plus a 17 px spazio() reaches the same place.
    row->setContentsMargins(14 + 3 + 14, 12, 14, 12 + kBelow);
    row->setSpacing(0);
    addCells(row, cells, {13.5, 500});
    setMinimumHeight(12 + 34 + 12 + kBelow);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setInkRadius(14);
    setOnTap(std::move(onTap));
}

QRectF BvRiga::box() const
{
    return QRectF(0, 0, width(), height() - kBelow);
}

QPainterPath BvRiga::inkShape() const
{
    QPainterPath path;
    path.addRoundedRect(box(), 14, 14);
    return path;
}

void BvRiga::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF b = box();
    // The half-pixel inset keeps the 1 px border inside the box. Ink goes over the fill and the
    // marker over the ink; at the minimum height of 64 the box is 58 tall and the marker runs from
    // 12 to 46.
    p.setPen(QPen(bvAlpha(m_accent, 0.28), 1));
    p.setBrush(bvAlpha(BvColors::white, 0.03));
    p.drawRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    paintInk(p);
    p.setPen(Qt::NoPen);
    p.setBrush(m_accent);
    p.drawRoundedRect(QRectF(14, b.center().y() - 17, 3, 34), 2, 2);
}

BvTestata::BvTestata(const QList<BvCella>& cells, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 11);
    row->setSpacing(0);
    addCells(row, cells, {10.5, 700, BvColors::textMut(), 0, 1.4});
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void BvTestata::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 1, width(), 1), BvColors::glassBorder());
}
