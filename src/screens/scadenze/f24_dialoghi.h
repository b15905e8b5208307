#pragma once

#include "core/models/f24_pagamento.h"
#include "widgets/bv_tappable.h"
#include "widgets/bv_icon.h"

#include <QDateTime>
#include <QString>
#include <QCoroTask>

#include <optional>

class QWidget;

// A payment seen in the bank, as the entry by hand gives it.
struct VersamentoAMano
{
    QString testoImporto;
    QDateTime data;
    QString categoria; // "inps", "imposta" or "iva"
};

// The dialogs the F24 flows share. Each keeps its editing state while open and
// gives its answer, or nothing when closed without one.
namespace F24Dialoghi {

// Paid (true) or still to pay (false).
QCoro::Task<std::optional<bool>> chiediSePagato(QWidget* contesto);
// The due date of a form still to pay; not dismissed by a tap outside.
QCoro::Task<std::optional<QDateTime>> confermaScadenza(QWidget* contesto, std::optional<QDateTime> letta,
                                                       double totale);
QCoro::Task<std::optional<QDateTime>> chiediDataVersamento(QWidget* contesto, F24Pagamento f24);
QCoro::Task<std::optional<VersamentoAMano>> aggiungiAMano(QWidget* contesto);
// "Annulla" and a red "Elimina": true only for "Elimina".
QCoro::Task<bool> confermaElimina(QWidget* contesto, QString titolo, QString testo);
QCoro::Task<bool> confermaEliminaF24(QWidget* contesto);

// The amount as every amount field reads it ("1.234,56", "1234,56", "1234.56"); none when empty or unreadable.
std::optional<double> leggiImportoSemplice(const QString& testo);

} // namespace F24Dialoghi

// A choice of the paid question: icon over a two-line label, tinted in its colour.
class PillolaScelta : public BvTappable
{
    Q_OBJECT
public:
    PillolaScelta(const QString& etichetta, BvIcon icona, const QColor& colore, BvAction azione,
                  QWidget* parent = nullptr);
    QString etichetta() const { return m_etichetta; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_etichetta;
    BvIcon m_icona;
    QColor m_colore;
};
