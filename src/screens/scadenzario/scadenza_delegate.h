#pragma once

#include "widgets/bv_card_lista.h"

class ScadenzeModel;

// One row of the schedule: an invoice's card (state bar, counterparty, number
// and date, total and what remains, state line, reminder bell, paid button),
// the "all settled" line, or the button that shows the settled invoices.
class ScadenzaDelegate : public BvCardLista
{
    Q_OBJECT
public:
    enum class Zona { Nessuna, Card, Sollecita, Pagata, MostraPagate };

    static constexpr int kAltezza = 100;
    static constexpr int kAltezzaRiga = 44;

    explicit ScadenzaDelegate(QObject* parent = nullptr);

    Zona zonaIn(const QRect& riga, const QModelIndex& index, const QPoint& punto) const;
    // Where a zone of a row lies (empty when the row has no such zone).
    QRect rectZona(const QRect& riga, const QModelIndex& index, Zona zona) const;
    // Where a row's status line ("Scaduta da …") is drawn, its text and its font.
    QRect rectStato(const QRect& riga, const QModelIndex& index) const;
    static QString testoStato(const QModelIndex& index);
    static QFont fontStato();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
    QColor coloreCard(const QModelIndex& index) const override;
    int zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const override;
    QString suggerimento(const QModelIndex& index, int zona) const override;

private:
    static const ScadenzeModel* modello(const QModelIndex& index);
    QString etichettaPagata(const QModelIndex& index) const;
    // The pill's label as drawn on `card`: none when it would leave the status line no room.
    QString etichettaMostrata(const QRect& card, const QModelIndex& index) const;
};
