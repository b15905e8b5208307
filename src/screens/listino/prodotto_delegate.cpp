#include "screens/listino/prodotto_delegate.h"

#include "screens/listino/prodotti_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>

namespace {
constexpr int kAzione = 40;
constexpr int kMargine = 16;
} // namespace

ProdottoDelegate::ProdottoDelegate(bool scegli, QObject* parent)
    : BvCardDelegate(kAltezza, kSpazioFinale, parent), m_scegli(scegli)
{
}

QRect ProdottoDelegate::rectElimina(const QRect& riga) const
{
    const QRect card = cardRect(riga);
    return QRect(card.right() - 10 - kAzione, card.center().y() - kAzione / 2, kAzione, kAzione);
}

ProdottoDelegate::Zona ProdottoDelegate::zonaIn(const QRect& riga, const QPoint& punto) const
{
    return !m_scegli && rectElimina(riga).contains(punto) ? Zona::Elimina : Zona::Card;
}

QColor ProdottoDelegate::coloreCard(const QModelIndex& index) const
{
    return index.data(ProdottiModel::RuoloSelezionato).toBool() ? bvAlpha(BvColors::pink, 0.26)
                                                                 : BvColors::glassFill();
}

QStringList ProdottoDelegate::dueRighe(const QString& testo, const QFont& font, int larghezza)
{
    const QString semplice = testo.simplified();
    QTextLayout layout(semplice, font);
    layout.beginLayout();
    QStringList righe;
    int fine = 0;
    while (righe.size() < 2) {
        QTextLine riga = layout.createLine();
        if (!riga.isValid())
            break;
        riga.setLineWidth(larghezza);
        righe << semplice.mid(riga.textStart(), riga.textLength()).trimmed();
        fine = riga.textStart() + riga.textLength();
    }
    layout.endLayout();
    if (righe.size() == 2 && fine < semplice.size())
        righe[1] = QFontMetrics(font).elidedText(righe[1] + u' ' + semplice.mid(fine), Qt::ElideRight, larghezza);
    return righe;
}

void ProdottoDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QString codice = index.data(ProdottiModel::RuoloCodice).toString();
    const QString descrizione = index.data(Qt::DisplayRole).toString();
    const QString dettaglio = index.data(ProdottiModel::RuoloDettaglio).toString();

    // The code's badge.
    const QFont fCodice = bvFont(11.5, 800);
    const int badgeW = std::max(56, QFontMetrics(fCodice).horizontalAdvance(codice) + 16);
    const QRectF badge(card.left() + kMargine, card.center().y() - 13, badgeW, 26);
    p.setPen(QPen(bvAlpha(BvColors::pink, 0.55), 1));
    p.setBrush(bvAlpha(BvColors::pink, 0.18));
    p.drawRoundedRect(badge, 8, 8);
    p.setFont(fCodice);
    p.setPen(BvColors::white);
    p.drawText(badge, Qt::AlignCenter, codice.isEmpty() ? QStringLiteral("—") : codice);

    const int x = int(badge.right()) + 14;
    const int fine = m_scegli ? card.right() - 44 : rectElimina(option.rect).left() - 8;
    const int larghezza = std::max(0, fine - x);
    const QFont fDesc = bvFont(14.5, 700);
    const QFontMetrics mDesc(fDesc);
    const QStringList righe = dueRighe(descrizione, fDesc, larghezza);
    const QFont fDett = bvFont(12, 400);
    const QFontMetrics mDett(fDett);
    const int alto = int(righe.size()) * mDesc.height() + 4 + mDett.height();
    int y = card.center().y() - alto / 2;
    p.setFont(fDesc);
    p.setPen(BvColors::white);
    for (const QString& r : righe) {
        p.drawText(QRect(x, y, larghezza, mDesc.height()), Qt::AlignLeft | Qt::AlignVCenter, r);
        y += mDesc.height();
    }
    y += 4;
    p.setFont(fDett);
    p.setPen(BvColors::textMut());
    p.drawText(QRect(x, y, larghezza, mDett.height()), Qt::AlignLeft | Qt::AlignVCenter,
               mDett.elidedText(dettaglio, Qt::ElideRight, larghezza));

    if (m_scegli) {
        BvIcon("chevron_right").paint(p, QRectF(card.right() - 40, card.top(), 28, card.height()), 22,
                                      BvColors::textMut());
        return;
    }
    BvIcon("delete_outline").paint(p, rectElimina(option.rect), 21, bvAlpha(BvColors::red, 0.9));
}

bool ProdottoDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() == Qt::LeftButton && cardRect(option.rect).contains(m->position().toPoint())) {
            emit toccato(index, zonaIn(option.rect, m->position().toPoint()));
            return true;
        }
    }
    return BvCardDelegate::editorEvent(event, model, option, index);
}

bool ProdottoDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        if (zonaIn(option.rect, event->pos()) == Zona::Elimina)
            QToolTip::showText(event->globalPos(), QStringLiteral("Elimina"), view);
        else
            QToolTip::hideText();
        return true;
    }
    return BvCardDelegate::helpEvent(event, view, option, index);
}
