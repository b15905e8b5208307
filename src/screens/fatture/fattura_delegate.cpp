#include "screens/fatture/fattura_delegate.h"

#include "screens/fatture/fatture_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace {
constexpr int kMargine = 16;
constexpr int kBadge = 40;
} // namespace

FatturaDelegate::FatturaDelegate(QObject* parent) : BvCardLista(kAltezza, kSpazioFinale, parent) {}

QColor FatturaDelegate::coloreCard(const QModelIndex& index) const
{
    return duePannelli() ? BvCardLista::coloreCard(index) : BvColors::glassFill();
}

FatturaDelegate::Disposizione FatturaDelegate::disponi(const QRect& card, const QModelIndex& index) const
{
    Disposizione d;
    d.badge = QRectF(card.left() + kMargine, card.center().y() - kBadge / 2.0, kBadge, kBadge);
    int destra = card.right() - kMargine;
    if (!duePannelli()) {
        d.chevron = QRectF(destra - 22, card.top(), 22, card.height());
        destra -= 30;
    }
    const QString importo = index.data(FattureModel::RuoloImporto).toString();
    const int wImporto = QFontMetrics(fontImporto()).horizontalAdvance(importo);
    d.importo = QRect(destra - wImporto, card.top(), wImporto, card.height());
    destra -= wImporto + 12;
    const QString pillola = index.data(FattureModel::RuoloPillola).toString();
    if (!pillola.isEmpty()) {
        const int wTesto = QFontMetrics(fontPillola()).horizontalAdvance(pillola);
        d.pillola = QRectF(destra - (wTesto + 40), card.center().y() - 13, wTesto + 40, 26);
        destra = int(d.pillola.left()) - 12;
    }
    d.testoX = int(d.badge.right()) + 14;
    d.larghezzaTesto = destra - d.testoX;
    return d;
}

QFont FatturaDelegate::fontTitolo()
{
    return bvFont(14.5, 700);
}

QFont FatturaDelegate::fontImporto()
{
    return bvFont(14.5, 800);
}

QFont FatturaDelegate::fontPillola()
{
    return bvFont(12, 700);
}

bool FatturaDelegate::titoloTagliato(const QRect& riga, const QModelIndex& index) const
{
    const QString titolo = index.data(Qt::DisplayRole).toString();
    const int w = std::max(0, disponi(cardRect(riga), index).larghezzaTesto);
    return QFontMetrics(fontTitolo()).elidedText(titolo, Qt::ElideRight, w) != titolo;
}

bool FatturaDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    // A name cut with "…" is read whole on hover.
    if (event->type() == QEvent::ToolTip && index.isValid() && cardRect(option.rect).contains(event->pos()) &&
        titoloTagliato(option.rect, index)) {
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
        return true;
    }
    return BvCardLista::helpEvent(event, view, option, index);
}

void FatturaDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const bool nota = index.data(FattureModel::RuoloNotaCredito).toBool();
    const QColor tinta = nota ? BvColors::red : BvColors::pink;
    const Disposizione d = disponi(card, index);

    p.setPen(Qt::NoPen);
    p.setBrush(bvAlpha(tinta, 0.16));
    p.drawEllipse(d.badge);
    BvIcon(nota ? "assignment_return" : "receipt_long").paint(p, d.badge, 20, tinta);

    if (!d.chevron.isNull())
        BvIcon("chevron_right").paint(p, d.chevron, 22, BvColors::textMut());

    p.setFont(fontImporto());
    p.setPen(nota ? BvColors::red : BvColors::white);
    p.drawText(d.importo, Qt::AlignRight | Qt::AlignVCenter, index.data(FattureModel::RuoloImporto).toString());

    if (!d.pillola.isNull()) {
        const QRectF box = d.pillola;
        p.setPen(QPen(bvAlpha(BvColors::green, 0.45), 1));
        p.setBrush(bvAlpha(BvColors::green, 0.13));
        p.drawRoundedRect(box, 13, 13);
        BvIcon("check").paint(p, QRectF(box.left() + 8, box.top(), 16, box.height()), 14, BvColors::green);
        p.setFont(fontPillola());
        p.setPen(BvColors::green);
        p.drawText(box.adjusted(28, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   index.data(FattureModel::RuoloPillola).toString());
    }

    dipingiRighe(p, card, d.testoX, d.larghezzaTesto,
                 {{index.data(Qt::DisplayRole).toString(), fontTitolo(), BvColors::white},
                  {index.data(FattureModel::RuoloRiga).toString(), bvFont(12, 400), BvColors::textMut(), 3}});
}
