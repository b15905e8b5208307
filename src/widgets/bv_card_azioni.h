#pragma once

#include "widgets/bv_card_lista.h"

#include <QColor>
#include <QList>

// The card of a list that keeps records or picks one: keeping, icon actions in
// a row at its right end, each a zone of its own with a tooltip (zone 1 for
// the leftmost); picking, a chevron there and no zones.
class BvCardAzioni : public BvCardLista
{
    Q_OBJECT
public:
    struct Azione
    {
        const char* icona;
        QString suggerimento;
        QColor colore;
    };

    BvCardAzioni(int altezzaCard, bool scegli, QList<Azione> azioni, QObject* parent = nullptr);

    bool scegli() const { return m_scegli; }
    // The zone a point of a row falls in; 0 for the card itself.
    int zonaAzione(const QRect& riga, const QPoint& punto) const;
    // The square of the action of `zona`; the card for 0.
    QRect rectAzione(const QRect& riga, int zona) const;

protected:
    // Where the card's text must end: before the actions, or the chevron.
    int fineTesto(const QRect& card, const QRect& riga) const;
    void paintAzioni(QPainter& p, const QRect& card, const QRect& riga) const;
    int zonaTocco(const QRect& riga, const QModelIndex&, const QPoint& punto) const override
    {
        return zonaAzione(riga, punto);
    }
    QString suggerimento(const QModelIndex& index, int zona) const override;

private:
    bool m_scegli;
    QList<Azione> m_azioni;
};
