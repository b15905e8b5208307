#include "widgets/bv_segmenti.h"

#include "widgets/bv_chip.h"

#include <QHBoxLayout>
#include <QPainter>

BvSegmenti::BvSegmenti(const QStringList& labels, const QList<BvIcon>& icons, int selected,
                       std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), m_onChanged(std::move(onChanged))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(0);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* seg = new BvChip(icons.value(i), labels[i]);
        seg->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        seg->setOnTap([this, i] {
            if (m_onChanged)
                m_onChanged(int(i));
        });
        row->addWidget(seg, 1);
        m_segments << seg;
    }
    setSelected(selected);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void BvSegmenti::setSelected(int index)
{
    m_selected = index;
    int minWidth = 0;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const bool on = i == index;
        BvChip::Look l;
        l.fill = on ? bvAlpha(BvColors::pink, 0.22) : QColor(Qt::transparent);
        l.border = Qt::transparent;
        l.content = on ? QColor(BvColors::pink) : BvColors::textDim();
        l.textSize = 13.5;
        l.weight = 700;
        l.iconSize = 15;
        l.gap = 7;
        l.padH = 10;
        l.padV = 10;
        m_segments[i]->setLook(l);
        minWidth = std::max(minWidth, m_segments[i]->minimumSizeHint().width());
    }
    for (BvChip* seg : m_segments)
        seg->setMinimumWidth(minWidth);
}

void BvSegmenti::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(BvColors::glassBorder(), 1));
    p.setBrush(bvAlpha(BvColors::black, 0.20));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}
