#pragma once

#include "widgets/bv_overlay.h"

class QVariantAnimation;

// The modal bottom sheet of the theme: the surface colour, rounded top
// corners, never wider than 640, rising from the bottom edge.
class BvSheet : public BvOverlay
{
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 640;

    BvSheet(QWidget* context, QWidget* content);
    QWidget* content() const { return m_content; }
    // At most this share of the window's height (9/16 unless told).
    void setMaxHeightFraction(qreal fraction) { m_maxFraction = fraction; }

public:
    QWidget* panel() const override { return m_panel; }

protected:
    QRect panelGeometry() const override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_panel;
    QWidget* m_content;
    qreal m_maxFraction = 9.0 / 16.0;
    qreal m_rise = 1; // 0: below the edge, 1: in place
    QVariantAnimation* m_anim = nullptr;
};
