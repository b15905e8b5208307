#include "screens/fatture/fattura_delegate.h"

#include "screens/fatture/fatture_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QPainter>

namespace {
constexpr int kMargine = 16;
constexpr int kBadge = 40;
} // namespace

FatturaDelegate::FatturaDelegate(QObject* parent) : BvCardLista(kAltezza, kSpazioFinale, parent) {}

QColor FatturaDelegate::coloreCard(const QModelIndex& index) const
{
    return duePannelli() ? BvCardLista::coloreCard(index) : BvColors::glassFill();
}

void FatturaDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const bool nota = index.data(FattureModel::RuoloNotaCredito).toBool();
    const QColor tinta = nota ? BvColors::red : BvColors::pink;

    const QRectF badge(card.left() + kMargine, card.center().y() - kBadge / 2.0, kBadge, kBadge);
    p.setPen(Qt::NoPen);
    p.setBrush(bvAlpha(tinta, 0.16));
    p.drawEllipse(badge);
    BvIcon(nota ? "assignment_return" : "receipt_long").paint(p, badge, 20, tinta);

    int destra = card.right() - kMargine;
    if (!duePannelli()) {
        BvIcon("chevron_right").paint(p, QRectF(destra - 22, card.top(), 22, card.height()), 22, BvColors::textMut());
        destra -= 30;
    }

    const QFont fImporto = bvFont(14.5, 800);
    const QString importo = index.data(FattureModel::RuoloImporto).toString();
    const int wImporto = QFontMetrics(fImporto).horizontalAdvance(importo);
    p.setFont(fImporto);
    p.setPen(nota ? BvColors::red : BvColors::white);
    p.drawText(QRect(destra - wImporto, card.top(), wImporto, card.height()), Qt::AlignRight | Qt::AlignVCenter,
               importo);
    destra -= wImporto + 12;

    const QString pillola = index.data(FattureModel::RuoloPillola).toString();
    if (!pillola.isEmpty()) {
        const QFont fPillola = bvFont(12, 700);
        const int wTesto = QFontMetrics(fPillola).horizontalAdvance(pillola);
        const QRectF box(destra - (wTesto + 40), card.center().y() - 13, wTesto + 40, 26);
        p.setPen(QPen(bvAlpha(BvColors::green, 0.45), 1));
        p.setBrush(bvAlpha(BvColors::green, 0.13));
        p.drawRoundedRect(box, 13, 13);
        BvIcon("check").paint(p, QRectF(box.left() + 8, box.top(), 16, box.height()), 14, BvColors::green);
        p.setFont(fPillola);
        p.setPen(BvColors::green);
        p.drawText(box.adjusted(28, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, pillola);
        destra = int(box.left()) - 12;
    }

    const int x = int(badge.right()) + 14;
    dipingiRighe(p, card, x, destra - x,
                 {{index.data(Qt::DisplayRole).toString(), bvFont(14.5, 700), BvColors::white},
                  {index.data(FattureModel::RuoloRiga).toString(), bvFont(12, 400), BvColors::textMut(), 3}});
}
