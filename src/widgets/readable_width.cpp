/*
 * Centres one child horizontally and caps its width. The width hint and height-for-width go
 * through the same cap as the placement, so a surrounding layout can reserve the height the child
 * needs at its real width. The child is placed by hand, so both resizes and its own layout
 * requests trigger placing.
 */
#include "widgets/readable_width.h"

#include <QEvent>
#include <cmath>

ReadableWidth::ReadableWidth(QWidget* child, qreal maxWidth, QWidget* parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth)
{
    if (child) {
        child->setParent(this);
        child->installEventFilter(this);
    }
}

void ReadableWidth::setMaxWidth(qreal maxWidth)
{
    if (maxWidth == m_maxWidth)
        return;
    m_maxWidth = maxWidth;
    updateGeometry();
    place();
}

int ReadableWidth::childWidth(int available) const
{
    // An infinite maximum means no cap.
    if (!std::isfinite(m_maxWidth))
        return available;
    return std::min(available, int(std::floor(m_maxWidth)));
}

QSize ReadableWidth::sizeHint() const
{
    if (!m_child)
        return {};
    const QSize s = m_child->sizeHint();
    return QSize(childWidth(s.width()), s.height());
}

QSize ReadableWidth::minimumSizeHint() const
{
    return m_child ? m_child->minimumSizeHint() : QSize();
}

bool ReadableWidth::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int ReadableWidth::heightForWidth(int width) const
{
    return m_child ? m_child->heightForWidth(childWidth(width)) : -1;
}

void ReadableWidth::resizeEvent(QResizeEvent*)
{
    place();
}

bool ReadableWidth::eventFilter(QObject* watched, QEvent* event)
{
    // No layout manages the child, so its changed hints must be passed up and applied here.
    if (watched == m_child && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ReadableWidth::place()
{
    if (!m_child)
        return;
    const int w = childWidth(width());
    int h = height();
    // A child that does not ask for more keeps its own height, at the top.
    if (!(m_child->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)) {
        const int want = m_child->hasHeightForWidth() ? m_child->heightForWidth(w) : m_child->sizeHint().height();
        // The wanted height, at least the child's minimum but at most this widget's own: within
        // 300 px, a wish of 40 with a minimum of 60 gives 60.
        if (want > 0)
            h = std::min(h, std::max(want, m_child->minimumSizeHint().height()));
    }
    // A cap of 720 in 1000 px leaves 140 on each side.
    m_child->setGeometry((width() - w) / 2, 0, w, h);
}
