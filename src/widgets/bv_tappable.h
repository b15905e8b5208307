#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// An action of the kit: no arguments, nothing back. Empty means a tap does nothing.
using BvAction = std::function<void()>;

// Base of every tappable piece of the kit: hover tint, an ink ripple clipped
// to the piece's shape, Space/Enter from the keyboard, and the action run on
// release. Without an action the look stays the same and taps do nothing.
class BvTappable : public QWidget
{
    Q_OBJECT
public:
    explicit BvTappable(QWidget* parent = nullptr);

    void setOnTap(BvAction action);
    bool hasAction() const { return bool(m_onTap); }
    // Corner radius of the ink's shape; < 0 means fully rounded ends.
    void setInkRadius(qreal radius);

protected:
    // The shape that clips the ink; a rounded rectangle by default.
    virtual QPainterPath inkShape() const;
    // Paints hover tint and ripple; subclasses call it after their background.
    void paintInk(QPainter& painter) const;
    // Runs the action. The action may delete this widget: nothing is touched after it.
    void tap();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void startRipple(const QPointF& at);

    BvAction m_onTap;
    qreal m_inkRadius = 12;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_keyFocus = false;
    QPointF m_rippleCentre;
    qreal m_ripple = -1; // 0..1 while a ripple runs
    QVariantAnimation* m_anim = nullptr;
};
