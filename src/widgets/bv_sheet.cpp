#include "widgets/bv_sheet.h"
#include "widgets/bv_animazioni.h"

#include "theme/bv_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
class SheetPanel : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        constexpr qreal k = 22;
        // Rounded top corners, square bottom ones.
        QPainterPath path;
        path.moveTo(r.left(), r.bottom() + 1);
        path.lineTo(r.left(), r.top() + k);
        path.arcTo(QRectF(r.left(), r.top(), 2 * k, 2 * k), 180, -90);
        path.lineTo(r.right() - k, r.top());
        path.arcTo(QRectF(r.right() - 2 * k, r.top(), 2 * k, 2 * k), 90, -90);
        path.lineTo(r.right(), r.bottom() + 1);
        path.closeSubpath();
        p.fillPath(path, BvColors::surface);
    }
};
} // namespace

BvSheet::BvSheet(QWidget* context, QWidget* content) : BvOverlay(context), m_content(content)
{
    m_panel = new SheetPanel;
    m_panel->setParent(this);
    auto* col = new QVBoxLayout(m_panel);
    col->setContentsMargins(0, 12, 0, 0);
    col->addWidget(content);
}

QRect BvSheet::panelGeometry() const
{
    const int w = std::min(width(), kMaxWidth);
    const int hint = m_panel->hasHeightForWidth() ? m_panel->heightForWidth(w) : m_panel->sizeHint().height();
    const int h = std::min(hint, int(height() * m_maxFraction));
    const int y = height() - int(h * m_rise);
    return QRect((width() - w) / 2, y, w, h);
}

void BvSheet::showEvent(QShowEvent* event)
{
    BvOverlay::showEvent(event);
    if (m_anim)
        return;
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(250);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_rise = v.toReal();
        layoutPanel();
    });
    m_rise = 0;
    layoutPanel();
    BvAnimazioni::avvia(m_anim);
}
