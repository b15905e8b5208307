#pragma once

#include "widgets/bv_label.h"

#include <QStringList>
#include <QWidget>

// The texts of the labels under `root` that its window shows.
inline QStringList testi(const QWidget* root)
{
    QStringList out;
    if (root)
        for (const BvLabel* l : root->findChildren<BvLabel*>())
            if (l->isVisibleTo(root->window()))
                out << l->text();
    return out;
}
