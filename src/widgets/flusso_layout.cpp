/*
 * Wraps items from left to right into rows as wide as the given rectangle. Measuring and placing
 * share one pass, so the height reported for a width is the height the placed rows take.
 */
#include "widgets/flusso_layout.h"

#include <QWidget>

FlussoLayout::FlussoLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlussoLayout::~FlussoLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlussoLayout::addItem(QLayoutItem* item)
{
    m_items << item;
}

QLayoutItem* FlussoLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int FlussoLayout::heightForWidth(int width) const
{
    return disponi(QRect(0, 0, width, 0), true);
}

QSize FlussoLayout::minimumSize() const
{
    QSize s;
    for (const QLayoutItem* item : m_items)
        s = s.expandedTo(item->minimumSize());
    return s;
}

void FlussoLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    disponi(rect, false);
}

int FlussoLayout::disponi(const QRect& rect, bool prova) const
{
    int x = rect.x();
    int y = rect.y();
    int riga = 0;
    for (QLayoutItem* item : m_items) {
        // Hidden widgets take neither room nor a gap.
        if (item->widget() && item->widget()->isHidden())
            continue;
        const QSize s = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
        // right() + 1 is the exclusive edge, so an exact fit stays: in width 100 with spacing 8,
        // two 46-wide items end at 100, while two 47-wide ones end at 102 and wrap. The first test
        // keeps a row's first item from wrapping.
        if (x > rect.x() && x + s.width() > rect.right() + 1) {
            x = rect.x();
            y += riga + m_spacing;
            riga = 0;
        }
        if (!prova)
            item->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + m_spacing;
        riga = std::max(riga, s.height());
    }
    return y + riga - rect.y();
}
