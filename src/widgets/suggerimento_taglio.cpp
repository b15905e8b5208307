#include "widgets/suggerimento_taglio.h"

#include <QWidget>

void bvSuggerimentoSeTagliato(QWidget* widget, bool tagliato, const QString& intero, bool& nostro)
{
    if (tagliato && (nostro || widget->toolTip().isEmpty())) {
        if (widget->toolTip() != intero)
            widget->setToolTip(intero);
        nostro = true;
    } else if (!tagliato && nostro) {
        widget->setToolTip(QString());
        nostro = false;
    }
}
