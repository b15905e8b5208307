#pragma once

#include "widgets/bv_chip.h"

// A pill label: `text` in `color` over a faint fill of the same colour. Not tappable.
class BvPillola : public BvChip
{
    Q_OBJECT
public:
    BvPillola(const QString& text, const QColor& color, BvIcon icon = {}, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

private:
    QColor m_color;
};

// A state shown as a pill; it looks exactly like BvPillola.
class StatusPill : public BvPillola
{
    Q_OBJECT
public:
    using BvPillola::BvPillola;
};
