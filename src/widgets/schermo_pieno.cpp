#include "widgets/schermo_pieno.h"

#include "utils/foldable.h"

#include <QEvent>
#include <QVBoxLayout>
#include <cmath>

SchermoPieno::SchermoPieno(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    if (child)
        col->addWidget(child);
}

void SchermoPieno::showEvent(QShowEvent* event)
{
    QWidget* w = window();
    if (w != m_watched) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = w;
        if (w != this)
            w->installEventFilter(this);
    }
    apply();
    QWidget::showEvent(event);
}

bool SchermoPieno::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && (event->type() == QEvent::Resize || event->type() == QEvent::DynamicPropertyChange))
        apply();
    return QWidget::eventFilter(watched, event);
}

void SchermoPieno::apply()
{
    const QMarginsF in = windowInsets(this);
    auto px = [](qreal v) { return int(std::ceil(v)); };
    if (isDuoClosed(this))
        layout()->setContentsMargins(px(in.left()), 16, px(in.right()), 0);
    else
        layout()->setContentsMargins(px(in.left()), px(in.top()), px(in.right()), px(in.bottom()));
}
