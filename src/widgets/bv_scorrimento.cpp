#include "widgets/bv_scorrimento.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>

QScrollArea* bvScorrimento(QWidget* dentro, Qt::Orientation verso)
{
    auto* scroll = new QScrollArea;
    if (dentro) {
        scroll->setWidget(dentro);
        dentro->setAutoFillBackground(false);
    }
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    if (verso == Qt::Vertical)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

void bvPortaInVista(QWidget* campo, QWidget* anche)
{
    if (!campo)
        return;
    // A message just shown has no place until its layout ran.
    for (QWidget* w = campo; w && !w->isWindow(); w = w->parentWidget())
        if (w->layout())
            w->layout()->activate();
    for (QWidget* w = campo->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w)) {
            if (anche && !anche->isHidden())
                area->ensureWidgetVisible(anche, 0, 12);
            area->ensureWidgetVisible(campo, 0, 24);
        }
    }
    campo->setFocus(Qt::OtherFocusReason);
}
