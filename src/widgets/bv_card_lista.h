#pragma once

#include "widgets/bv_card_delegate.h"

#include <QColor>
#include <QFont>
#include <QList>

// One line of text on a card.
struct BvRigaCard
{
    QString testo;
    QFont font;
    QColor colore;
    int spazioSopra = 0; // from the line above
    int larghezza = -1;  // -1: the width the card gives
};

// A card of a tappable list: a release on the card says which row and which
// zone of it was tapped, the selected row (BvModelloLista::RuoloSelezionato)
// is tinted, and the zones may have tooltips. `duePannelli` tells whether the
// list stands beside a detail; cards that show a chevron only in one pane read it.
class BvCardLista : public BvCardDelegate
{
    Q_OBJECT
public:
    BvCardLista(int altezzaCard, int spazioFinale, QObject* parent = nullptr);

    void setDuePannelli(bool due) { m_duePannelli = due; }
    bool duePannelli() const { return m_duePannelli; }

    // Lines stacked and centred on the card's height from `x`, each cut with
    // "…" to its width; where each was drawn.
    static QList<QRect> dipingiRighe(QPainter& p, const QRect& card, int x, int larghezza,
                                     const QList<BvRigaCard>& righe);

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    // `zona` is 0 for the card itself, else what zonaTocco answers.
    void toccato(const QModelIndex& index, int zona);

protected:
    virtual int zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const;
    // The tooltip of a zone; none by default.
    virtual QString suggerimento(const QModelIndex& index, int zona) const;
    QColor coloreCard(const QModelIndex& index) const override;

private:
    bool m_duePannelli = false;
};
