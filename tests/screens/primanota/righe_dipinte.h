#pragma once

// Hands for the painted lists of the bookkeeping screens: the row of a record
// by its id, a click on it (or on a point of it), and the tooltip it shows.
#include "support/ui_test.h"
#include "widgets/bv_modello_lista.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QListView>
#include <QTest>
#include <QToolTip>

namespace RigheDipinte {

inline QModelIndex indice(const QListView* lista, const QString& id)
{
    const QAbstractItemModel* m = lista->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data(BvModelloLista::RuoloId).toString() == id)
            return m->index(r, 0);
    return {};
}

// A point of the row, `daDestra` from the row's right edge (its centre when negative).
inline QPoint punto(const QListView* lista, const QModelIndex& i, int daDestra = -1)
{
    const QRect r = lista->visualRect(i);
    const int y = r.top() + 30;
    return daDestra < 0 ? QPoint(r.center().x(), y) : QPoint(r.right() - daDestra, y);
}

inline void clic(QListView* lista, const QModelIndex& i, QPoint dove = QPoint(-1, -1))
{
    lista->scrollTo(i);
    TestUi::clic(lista->viewport(), dove.x() < 0 ? punto(lista, i) : dove);
}

// The tooltip the view shows when the pointer rests at `dove`.
inline QString suggerimento(QListView* lista, QPoint dove)
{
    QToolTip::hideText();
    QHelpEvent e(QEvent::ToolTip, dove, lista->viewport()->mapToGlobal(dove));
    QCoreApplication::sendEvent(lista->viewport(), &e);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace RigheDipinte
