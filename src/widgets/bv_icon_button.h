#pragma once

#include "widgets/bv_icon.h"
#include "widgets/bv_tappable.h"

// A round icon-only button (the toolkit's icon button): the icon with 8 of
// room around it, a tooltip that is also its accessible name.
class BvIconButton : public BvTappable
{
    Q_OBJECT
public:
    BvIconButton(BvIcon icon, qreal size, QColor color, const QString& tooltip, BvAction onTap,
                 QWidget* parent = nullptr);
    const BvIcon& icon() const { return m_icon; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BvIcon m_icon;
    qreal m_size;
    QColor m_color;
};
