/*
 * Adds taps, tooltips, a selection tint and stacked text lines to the card. Releases and tooltip
 * requests both go through zonaTocco, so a subclass that overrides it changes the zone toccato
 * reports and the one suggerimento is asked about. dipingiRighe keeps no state of its own.
 */
#include "widgets/bv_card_lista.h"

#include "theme/bv_colors.h"
#include "widgets/bv_modello_lista.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

BvCardLista::BvCardLista(int altezzaCard, int spazioFinale, QObject* parent)
    : BvCardDelegate(altezzaCard, spazioFinale, parent)
{}

QList<QRect> BvCardLista::dipingiRighe(QPainter& p, const QRect& card, int x, int larghezza,
                                       const QList<BvRigaCard>& righe)
{
    // The whole height is needed before the first line can be placed: lines of 16 and 14 with 4
    // between them take 34, so y starts 17 above the centre.
    int alto = 0;
    for (const BvRigaCard& r : righe)
        alto += r.spazioSopra + QFontMetrics(r.font).height();
    int y = card.center().y() - alto / 2;
    QList<QRect> fatte;
    for (const BvRigaCard& r : righe) {
        const QFontMetrics m(r.font);
        // A narrow card can leave a negative width for the text, which becomes 0.
        const int w = std::max(0, r.larghezza < 0 ? larghezza : r.larghezza);
        y += r.spazioSopra;
        const QRect dove(x, y, w, m.height());
        p.setFont(r.font);
        p.setPen(r.colore);
        p.drawText(dove, Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(r.testo, Qt::ElideRight, w));
        // Records the full width given to the line, not the width of the text drawn in it.
        fatte << dove;
        y += m.height();
    }
    return fatte;
}

int BvCardLista::zonaTocco(const QRect&, const QModelIndex&, const QPoint&) const
{
    return 0;
}

QString BvCardLista::suggerimento(const QModelIndex&, int) const
{
    return {};
}

QColor BvCardLista::coloreCard(const QModelIndex& index) const
{
    // A model that does not know the role answers an invalid QVariant, which reads as false and
    // gives the plain fill.
    return index.data(BvModelloLista::RuoloSelezionato).toBool() ? bvAlpha(BvColors::pink, 0.26)
                                                                 : BvColors::glassFill();
}

bool BvCardLista::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // A release in the space below the card, or of another button, emits nothing and goes on
        // to the base class.
        if (m->button() == Qt::LeftButton && cardRect(option.rect).contains(m->position().toPoint())) {
            Q_EMIT toccato(index, zonaTocco(option.rect, index, m->position().toPoint()));
            return true;
        }
    }
    return BvCardDelegate::editorEvent(event, model, option, index);
}

bool BvCardLista::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                            const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        const QString testo = suggerimento(index, zonaTocco(option.rect, index, event->pos()));
        // Taking the old tooltip down keeps one zone's text from lingering over a zone that has
        // none.
        if (testo.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(event->globalPos(), testo, view);
        // True even without a text, so the base class does not show the item's own ToolTipRole
        // instead.
        return true;
    }
    return BvCardDelegate::helpEvent(event, view, option, index);
}
