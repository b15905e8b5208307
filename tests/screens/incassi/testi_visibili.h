#pragma once

#include "widgets/bv_label.h"

#include <QAbstractItemModel>
#include <QListView>
#include <QStringList>
#include <QWidget>

// The texts under `root` that its window shows: its labels, and the titles
// its painted lists give for their rows.
inline QStringList testi(const QWidget* root)
{
    QStringList out;
    if (!root)
        return out;
    for (const BvLabel* l : root->findChildren<BvLabel*>())
        if (l->isVisibleTo(root->window()))
            out << l->text();
    for (const QListView* v : root->findChildren<QListView*>())
        if (v->isVisibleTo(root->window()) && v->model())
            for (int r = 0; r < v->model()->rowCount(); ++r)
                out << v->model()->index(r, 0).data().toString();
    return out;
}
