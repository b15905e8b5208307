#pragma once

#include "core/models/f24_pagamento.h"

#include <QWidget>

class QPushButton;

// One form as it was when opened: its total, the lines read, the original
// file and, while still to pay, the paid mark.
class F24Dettaglio : public QWidget
{
    Q_OBJECT
public:
    F24Dettaglio(QWidget* schermo, F24Pagamento f24, QWidget* parent = nullptr);

    // Pushes the page over the window of `schermo`.
    static void apri(QWidget* schermo, const F24Pagamento& f24);

    QPushButton* segnaPagato() const { return m_segna; }
    QPushButton* apriModello() const { return m_modello; }

private:
    void segna();
    void apriOriginale();

    QWidget* m_schermo;
    F24Pagamento m_f24;
    QPushButton* m_segna = nullptr;
    QPushButton* m_modello = nullptr;
};
