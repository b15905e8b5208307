#pragma once

#include "widgets/bv_icon.h"

#include <QWidget>

// The empty state: an icon in a faint circle, a title, a text and an action.
class BvVuoto : public QWidget
{
    Q_OBJECT
public:
    BvVuoto(BvIcon icon, const QString& title, const QString& text = {}, QWidget* action = nullptr,
            QWidget* parent = nullptr);
};
