#pragma once

#include "widgets/bv_icon.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

// One entry of the shell's sidebar and the screen it shows in the content column.
struct Destinazione
{
    BvIcon icona;
    QString etichetta;
    QString sezione; // upper-case heading; empty for none
    // Builds the screen each time the shell shows it; `contesto` is the shell.
    std::function<QWidget*(QWidget* contesto)> builder;
};

// The twenty destinations in sidebar order, made once for the whole run.
const QList<Destinazione>& destinazioni();
