#pragma once

#include "core/models/f24_pagamento.h"
#include "widgets/glass_card.h"

#include <QDate>
#include <QList>

class QPushButton;

// The F24 forms already paid, with the entry by hand and the import.
class F24PagatiCard : public GlassCard
{
    Q_OBJECT
public:
    F24PagatiCard(QWidget* schermo, const QList<F24Pagamento>& pagati, QWidget* parent = nullptr);
    QPushButton* aMano() const { return m_aMano; }
    QPushButton* importa() const { return m_importa; }

private:
    QPushButton* m_aMano;
    QPushButton* m_importa;
};

// The forms still to pay, red when one is overdue, amber otherwise.
class F24DaPagareCard : public GlassCard
{
    Q_OBJECT
public:
    F24DaPagareCard(QWidget* schermo, const QList<F24Pagamento>& daPagare, const QDate& oggi,
                    QWidget* parent = nullptr);
    bool inRitardo() const { return m_inRitardo; }

    // The due text of a form on `oggi`.
    static QString quando(const F24Pagamento& f24, const QDate& oggi);

private:
    bool m_inRitardo = false;
};
