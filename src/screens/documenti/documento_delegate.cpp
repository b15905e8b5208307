#include "screens/documenti/documento_delegate.h"

#include "screens/documenti/documenti_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kMargine = 16;
constexpr int kChevron = 28;
} // namespace

DocumentoDelegate::DocumentoDelegate(QObject* parent) : BvCardDelegate(kAltezza, kSpazioFinale, parent) {}

QColor DocumentoDelegate::coloreCard(const QModelIndex& index) const
{
    return index.data(DocumentiModel::RuoloEvidenziato).toBool() ? bvAlpha(BvColors::pink, 0.26)
                                                                  : BvColors::glassFill();
}

void DocumentoDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem&,
                                       const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    int destra = card.right() - kMargine;
    if (m_chevron) {
        BvIcon("chevron_right").paint(p, QRectF(destra - kChevron + 8, card.top(), kChevron, card.height()), 22,
                                      BvColors::textMut());
        destra -= kChevron;
    }
    const QFont fTotale = bvFont(15, 800);
    const QString totale = index.data(DocumentiModel::RuoloTotale).toString();
    const int wTotale = QFontMetrics(fTotale).horizontalAdvance(totale);
    p.setFont(fTotale);
    p.setPen(BvColors::white);
    p.drawText(QRect(destra - wTotale, card.top(), wTotale, card.height()), Qt::AlignRight | Qt::AlignVCenter,
               totale);

    const int x = card.left() + kMargine;
    const int larghezza = std::max(0, destra - wTotale - 14 - x);
    const QFont fTitolo = bvFont(14.5, 600);
    const QFont fData = bvFont(12, 400);
    const QFontMetrics mTitolo(fTitolo);
    const QFontMetrics mData(fData);
    const int alto = mTitolo.height() + 4 + mData.height();
    int y = card.center().y() - alto / 2;
    p.setFont(fTitolo);
    p.drawText(QRect(x, y, larghezza, mTitolo.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mTitolo.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, larghezza));
    y += mTitolo.height() + 4;
    p.setFont(fData);
    p.setPen(BvColors::textMut());
    p.drawText(QRect(x, y, larghezza, mData.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mData.elidedText(index.data(DocumentiModel::RuoloRigaData).toString(), Qt::ElideRight, larghezza));
}

bool DocumentoDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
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
