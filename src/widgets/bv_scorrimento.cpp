#include "widgets/bv_scorrimento.h"

#include <QScrollArea>

QScrollArea* bvScorrimento(QWidget* dentro)
{
    auto* scroll = new QScrollArea;
    scroll->setWidget(dentro);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    dentro->setAutoFillBackground(false);
    return scroll;
}
