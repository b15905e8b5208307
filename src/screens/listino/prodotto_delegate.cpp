/*
 * Paints a price list row as a card, taking its texts from the roles of ProdottiModel. The badge
 * with the code is measured first, because its right edge decides where the text column starts and
 * how wide it may be. dueRighe() then cuts the description to that width, and the base class draws
 * the lines and the action area.
 */
#include "screens/listino/prodotto_delegate.h"

#include "screens/listino/prodotti_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"

#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int kMargine = 16;
} // namespace

ProdottoDelegate::ProdottoDelegate(bool scegli, QObject* parent)
    : BvCardAzioni(kAltezza, scegli, {{"delete_outline", QStringLiteral("Elimina"), bvAlpha(BvColors::red, 0.9)}},
                   parent)
{}

QStringList ProdottoDelegate::dueRighe(const QString& testo, const QFont& font, int larghezza)
{
    // Line breaks and repeated spaces collapse first, so a description typed on several lines
    // wraps by width alone.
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
    // Text left after the second line is joined back to it, so that elidedText() sees an overflow
    // and adds the ellipsis. The space replaces the one trimmed at the wrap point.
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
    // The badge grows with the code but keeps a minimum width: 30 px of text gives 46 and so 56,
    // while 50 px gives 66.
    const int badgeW = std::max(56, QFontMetrics(fCodice).horizontalAdvance(codice) + 16);
    const QRectF badge(card.left() + kMargine, card.center().y() - 13, badgeW, 26);
    p.setPen(QPen(bvAlpha(BvColors::pink, 0.55), 1));
    p.setBrush(bvAlpha(BvColors::pink, 0.18));
    p.drawRoundedRect(badge, 8, 8);
    p.setFont(fCodice);
    p.setPen(BvColors::white);
    p.drawText(badge, Qt::AlignCenter, codice.isEmpty() ? QStringLiteral("—") : codice);

    const int x = int(badge.right()) + 14;
    const int fine = fineTesto(card, option.rect);
    // A long code on a narrow card can push x past the end of the text area; the width then stops
    // at 0 instead of going negative.
    const int larghezza = std::max(0, fine - x);
    const QFont fDesc = bvFont(14.5, 700);
    QList<BvRigaCard> righe;
    for (const QString& r : dueRighe(descrizione, fDesc, larghezza))
        righe.append({r, fDesc, BvColors::white});
    righe.append({dettaglio, bvFont(12, 400), BvColors::textMut(), 4});
    dipingiRighe(p, card, x, larghezza, righe);

    paintAzioni(p, card, option.rect);
}
