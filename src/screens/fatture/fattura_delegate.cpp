#include "screens/fatture/fattura_delegate.h"

#include "screens/fatture/fatture_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargine = 16;
constexpr int kBadge = 40;
} // namespace

FatturaDelegate::FatturaDelegate(QObject* parent) : BvCardDelegate(kAltezza, kSpazioFinale, parent) {}

QColor FatturaDelegate::coloreCard(const QModelIndex& index) const
{
    return m_duePannelli && index.data(FattureModel::RuoloSelezionato).toBool() ? bvAlpha(BvColors::pink, 0.26)
                                                                                 : BvColors::glassFill();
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
    if (!m_duePannelli) {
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
    const int larghezza = std::max(0, destra - x);
    const QFont fTitolo = bvFont(14.5, 700);
    const QFontMetrics mTitolo(fTitolo);
    const QFont fRiga = bvFont(12, 400);
    const QFontMetrics mRiga(fRiga);
    int y = card.center().y() - (mTitolo.height() + 3 + mRiga.height()) / 2;
    p.setFont(fTitolo);
    p.setPen(BvColors::white);
    p.drawText(QRect(x, y, larghezza, mTitolo.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mTitolo.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, larghezza));
    y += mTitolo.height() + 3;
    p.setFont(fRiga);
    p.setPen(BvColors::textMut());
    p.drawText(QRect(x, y, larghezza, mRiga.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mRiga.elidedText(index.data(FattureModel::RuoloRiga).toString(), Qt::ElideRight, larghezza));
}

bool FatturaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton && cardRect(option.rect).contains(m->position().toPoint())) {
            emit toccato(index);
            return true;
        }
    }
    return BvCardDelegate::editorEvent(event, model, option, index);
}
