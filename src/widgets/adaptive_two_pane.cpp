#include "widgets/adaptive_two_pane.h"

#include "utils/foldable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QResizeEvent>

AdaptiveTwoPane::AdaptiveTwoPane(QWidget* primary, QWidget* secondary, QWidget* placeholder, qreal minWidth,
                                 QWidget* parent)
    : QWidget(parent), m_primary(primary), m_secondary(secondary), m_placeholder(placeholder), m_minWidth(minWidth)
{
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_row->addWidget(primary, 5);
    if (placeholder)
        m_row->addWidget(placeholder, 5);
    if (secondary)
        m_row->addWidget(secondary, 5);
    decide();
}

void AdaptiveTwoPane::setSecondary(QWidget* secondary)
{
    if (secondary == m_secondary)
        return;
    if (m_secondary) {
        // Gone from the pane at once: until the deferred delete it must neither show nor take room.
        m_secondary->hide();
        m_row->removeWidget(m_secondary);
        m_secondary->deleteLater();
    }
    m_secondary = secondary;
    if (secondary)
        m_row->addWidget(secondary, 5);
    decide();
}

void AdaptiveTwoPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    decide();
}

void AdaptiveTwoPane::showEvent(QShowEvent* event)
{
    if (window() != m_watched && window() != this) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = window();
        m_watched->installEventFilter(this);
    }
    decide();
    QWidget::showEvent(event);
}

bool AdaptiveTwoPane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && event->type() == QEvent::Resize)
        decide();
    return QWidget::eventFilter(watched, event);
}

void AdaptiveTwoPane::decide()
{
    const bool two = width() >= m_minWidth && isTwoPane(this);
    m_two = two;
    m_primary->setVisible(true);
    if (m_secondary)
        m_secondary->setVisible(two);
    if (m_placeholder)
        m_placeholder->setVisible(two && !m_secondary);
}
