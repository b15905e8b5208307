#pragma once

#include <QColor>
#include <QWidget>

// A thin progress bar with rounded ends; the value is clamped to 0..1.
class BvBarraProgresso : public QWidget
{
    Q_OBJECT
public:
    BvBarraProgresso(qreal height, qreal radius, QColor track, QColor fill, QWidget* parent = nullptr);
    void setValue(qreal value);
    qreal value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_height;
    qreal m_radius;
    QColor m_track;
    QColor m_fill;
    qreal m_value = 0;
};
