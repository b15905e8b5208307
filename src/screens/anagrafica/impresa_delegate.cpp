/*
 * Draws one search result as a card, with a name on up to two lines, an optional subtitle and a
 * chevron, and turns a left click on the card into the `toccato` signal. Painting reads everything
 * from the model index and keeps no state between rows. The text is measured first, because the
 * wrapped line count decides where the block starts.
 */
#include "screens/anagrafica/impresa_delegate.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace {
// Up to two lines, the second cut with an ellipsis.
QStringList dueRighe(const QString& testo, const QFontMetrics& m, int larghezza)
{
    QStringList righe;
    QString resto = testo;
    while (!resto.isEmpty() && righe.size() < 2) {
        // The second line takes all that remains and is elided, so the loop ends even when the
        // width is 0 and the first cut removed nothing.
        if (righe.size() == 1 || m.horizontalAdvance(resto) <= larghezza) {
            righe << m.elidedText(resto, Qt::ElideRight, larghezza);
            break;
        }
        int taglio = resto.size();
        while (taglio > 0 && m.horizontalAdvance(resto.left(taglio)) > larghezza)
            --taglio;
        // Looking one character past the fitting prefix keeps a word that ends exactly at the
        // limit: if 14 characters of "Rossi Impianti Srl" fit, the space at index 14 is found and
        // the line is "Rossi Impianti". With no space past index 0, the word itself is split.
        const int spazio = resto.left(taglio + 1).lastIndexOf(u' ');
        if (spazio > 0)
            taglio = spazio;
        righe << resto.left(taglio).trimmed();
        resto = resto.mid(taglio).trimmed();
    }
    return righe;
}
} // namespace

ImpresaDelegate::ImpresaDelegate(QObject* parent) : BvCardDelegate(kAltezza, 0, parent) {}

void ImpresaDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem&,
                                     const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QString nome = index.data(Qt::DisplayRole).toString();
    const QString sotto = index.data(RuoloSottotitolo).toString();
    const int x = card.left() + 16;
    // Text stops 48 px from the right edge, 6 px before the chevron's box; a very narrow card
    // gives 0, not a negative width.
    const int larghezza = std::max(0, card.right() - 48 - x);
    const QFont fNome = bvFont(14.5, 600);
    const QFontMetrics mNome(fNome);
    const QStringList righe = dueRighe(nome.isEmpty() ? QStringLiteral("(senza nome)") : nome, mNome, larghezza);
    const QFont fSotto = bvFont(12, 400);
    const QFontMetrics mSotto(fSotto);
    // The 3 px gap must match the subtitle's offset below, or the block is no longer centred.
    const int alto = int(righe.size()) * mNome.height() + (sotto.isEmpty() ? 0 : 3 + mSotto.height());
    int y = card.center().y() - alto / 2;
    p.setFont(fNome);
    p.setPen(BvColors::white);
    for (const QString& r : righe) {
        p.drawText(QRect(x, y, larghezza, mNome.height()), Qt::AlignLeft | Qt::AlignVCenter, r);
        y += mNome.height();
    }
    if (!sotto.isEmpty()) {
        p.setFont(fSotto);
        p.setPen(BvColors::textMut());
        p.drawText(QRect(x, y + 3, larghezza, mSotto.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   mSotto.elidedText(sotto, Qt::ElideRight, larghezza));
    }
    BvIcon("chevron_right").paint(p, QRectF(card.right() - 42, card.top(), 28, card.height()), 22, BvColors::textMut());
}

bool ImpresaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // Hits are tested against the card, not the whole row, so releases in the margin go to the
        // base class.
        if (m->button() == Qt::LeftButton && cardRect(option.rect).contains(m->position().toPoint())) {
            Q_EMIT toccato(index);
            return true;
        }
    }
    return BvCardDelegate::editorEvent(event, model, option, index);
}
