#pragma once

#include "widgets/bv_chip.h"

// The blurred pink-violet call to action, as wide as its content.
class LiquidGlassButton : public BvChip
{
    Q_OBJECT
public:
    LiquidGlassButton(BvAction onTap, BvIcon icon, const QString& label, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintBackground(QPainter& painter, const QRectF& box) override;

private:
    // Renders the backdrop again once the paint is over; a changed one asks for another paint.
    void refreshBackdrop();

    QPixmap m_backdrop;
    QImage m_backdropImage;
    bool m_refreshQueued = false;
};
