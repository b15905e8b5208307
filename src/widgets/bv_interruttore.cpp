#include "widgets/bv_interruttore.h"

BvInterruttore::BvInterruttore(const QString& label, bool on, BvAction onTap, BvIcon icon, QWidget* parent)
    : BvChip(std::move(icon), label, parent)
{
    setOnTap(std::move(onTap));
    setOn(on);
}

void BvInterruttore::setOn(bool on)
{
    m_on = on;
    Look l;
    l.fill = on ? bvAlpha(BvColors::pink, 0.16) : bvAlpha(BvColors::white, 0.05);
    l.border = on ? bvAlpha(BvColors::pink, 0.55) : BvColors::glassBorder();
    l.content = on ? QColor(BvColors::pink) : BvColors::textDim();
    l.weight = on ? 700 : 600;
    l.textSize = 13;
    l.iconSize = 15;
    l.gap = 7;
    l.padH = 14;
    l.padV = 9;
    setLook(l);
    setAccessibleDescription(on ? QStringLiteral("attivo") : QStringLiteral("non attivo"));
}
