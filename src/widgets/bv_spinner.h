#pragma once

#include "theme/bv_colors.h"

#include <QElapsedTimer>
#include <QWidget>

class QTimer;

// The indeterminate circular progress indicator: an arc that turns and
// breathes while it is shown.
class BvSpinner : public QWidget
{
    Q_OBJECT
public:
    explicit BvSpinner(qreal diameter = 36, qreal stroke = 3.5, QColor color = BvColors::pink,
                       QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal m_diameter;
    qreal m_stroke;
    QColor m_color;
    QTimer* m_tick;
    QElapsedTimer m_clock;
};
