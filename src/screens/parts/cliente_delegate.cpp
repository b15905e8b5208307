/*
 * Draws one client row as a card and turns clicks and hovers on it into a zone: the card itself,
 * the invoice button or the delete button. Painting, clicks and tooltips all take the button
 * positions from rectAzione, so what is drawn and what responds stay aligned. m_scegli selects
 * between two forms of the row: a picking list, with a chevron and the whole card as one target,
 * and a managing list with the two buttons.
 */
#include "screens/parts/cliente_delegate.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
// Side of each square button in pixels; it sets both the painted area and the clickable one.
constexpr int kAzione = 40;
constexpr int kMargine = 16;
} // namespace

ClienteDelegate::ClienteDelegate(bool scegli, QObject* parent)
    : BvCardDelegate(kAltezza, kSpazioFinale, parent), m_scegli(scegli)
{
}

// Trims first, so " anna" gives "A"; a blank name gives "?" and the avatar is never left without a
// character.
QString ClienteDelegate::iniziale(const QString& nome)
{
    const QString t = nome.trimmed();
    return t.isEmpty() ? QStringLiteral("?") : t.left(1).toUpper();
}

// Takes the full row rectangle and applies cardRect itself, so a caller must not pass the card.
// With card.right() at 500, the delete button covers x 450 to 489 and the invoice button 406 to
// 445, leaving 4 pixels between them. Zona::Card returns the whole card.
QRect ClienteDelegate::rectAzione(const QRect& riga, Zona zona) const
{
    const QRect card = cardRect(riga);
    const int y = card.center().y() - kAzione / 2;
    const int destra = card.right() - 10;
    if (zona == Zona::Elimina)
        return QRect(destra - kAzione, y, kAzione, kAzione);
    if (zona == Zona::CreaFattura)
        return QRect(destra - 2 * kAzione - 4, y, kAzione, kAzione);
    return card;
}

ClienteDelegate::Zona ClienteDelegate::zonaIn(const QRect& riga, const QPoint& punto) const
{
    // In picking mode the buttons are not painted, so their areas must count as card.
    if (!m_scegli) {
        if (rectAzione(riga, Zona::Elimina).contains(punto))
            return Zona::Elimina;
        if (rectAzione(riga, Zona::CreaFattura).contains(punto))
            return Zona::CreaFattura;
    }
    // A point outside the card also ends here, which is why editorEvent tests cardRect before
    // asking for the zone.
    return Zona::Card;
}

QColor ClienteDelegate::coloreCard(const QModelIndex& index) const
{
    return index.data(RuoloSelezionato).toBool() ? bvAlpha(BvColors::pink, 0.26) : BvColors::glassFill();
}

void ClienteDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QString nome = index.data(Qt::DisplayRole).toString();
    const QString sotto = index.data(RuoloSottotitolo).toString();

    // Avatar.
    const QRectF avatar(card.left() + kMargine, card.center().y() - 20, 40, 40);
    QLinearGradient g(avatar.topLeft(), avatar.bottomRight());
    g.setColorAt(0, bvAlpha(BvColors::pink, 0.85));
    g.setColorAt(1, bvAlpha(BvColors::violet, 0.85));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(avatar);
    p.setPen(BvColors::white);
    p.setFont(bvFont(16, 800));
    p.drawText(avatar, Qt::AlignCenter, iniziale(nome));

    const int testoX = int(avatar.right()) + 14;
    // Right limit of the text: 4 pixels before the chevron's box when picking, otherwise 8 pixels
    // before the invoice button.
    const int fine = m_scegli ? card.right() - 44 : rectAzione(option.rect, Zona::CreaFattura).left() - 8;
    const bool fic = index.data(RuoloFic).toBool();
    const QFont fNome = bvFont(14.5, 700);
    const QFont fBadge = bvFont(10.5, 800);
    const int badgeW = fic ? QFontMetrics(fBadge).horizontalAdvance(QStringLiteral("FiC")) + 14 : 0;
    // Room for the badge is taken off before the name is shortened, so a long name loses letters
    // instead of pushing the badge under the buttons. With 200 pixels available and a 36-pixel
    // badge the name gets 156. The floor of 0 covers very narrow rows.
    const int larghezza = std::max(0, fine - testoX - (fic ? badgeW + 8 : 0));
    const QFontMetrics mNome(fNome);
    const QString nomeVisto = mNome.elidedText(nome, Qt::ElideRight, larghezza);
    // A name on its own is centred in the card; with a subtitle it moves up to leave space for the
    // second line.
    const int yNome = sotto.isEmpty() ? card.center().y() - mNome.height() / 2 : card.top() + 16;
    p.setFont(fNome);
    p.setPen(BvColors::white);
    const QRect rNome(testoX, yNome, larghezza, mNome.height());
    p.drawText(rNome, Qt::AlignLeft | Qt::AlignVCenter, nomeVisto);
    if (fic) {
        // Placed after the text as drawn, not after the reserved width, so the badge stays close
        // to a short name.
        const QRectF badge(testoX + mNome.horizontalAdvance(nomeVisto) + 8, rNome.center().y() - 9, badgeW, 18);
        p.setPen(QPen(bvAlpha(BvColors::indigo, 0.65), 1));
        p.setBrush(bvAlpha(BvColors::indigo, 0.22));
        p.drawRoundedRect(badge, 9, 9);
        p.setFont(fBadge);
        p.setPen(BvColors::white);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("FiC"));
    }
    if (!sotto.isEmpty()) {
        const QFont fSotto = bvFont(12, 400);
        const QFontMetrics mSotto(fSotto);
        p.setFont(fSotto);
        p.setPen(BvColors::textMut());
        // The subtitle may use the full width, since the badge sits on the line above.
        p.drawText(QRect(testoX, rNome.bottom() + 3, std::max(0, fine - testoX), mSotto.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, mSotto.elidedText(sotto, Qt::ElideRight, fine - testoX));
    }

    if (m_scegli) {
        BvIcon("chevron_right").paint(p, QRectF(card.right() - 40, card.top(), 28, card.height()), 22,
                                      BvColors::textMut());
        // Leaves before the buttons, matching zonaIn, which does not report them in this mode.
        return;
    }
    BvIcon("receipt_long").paint(p, rectAzione(option.rect, Zona::CreaFattura), 21, BvColors::pink);
    BvIcon("delete_outline").paint(p, rectAzione(option.rect, Zona::Elimina), 21, bvAlpha(BvColors::red, 0.9));
}

bool ClienteDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        // option.rect is the whole row; a release in the space around the card, or with another
        // mouse button, goes on to the base class.
        if (m->button() == Qt::LeftButton && cardRect(option.rect).contains(m->position().toPoint())) {
            emit toccato(index, zonaIn(option.rect, m->position().toPoint()));
            return true;
        }
    }
    return BvCardDelegate::editorEvent(event, model, option, index);
}

bool ClienteDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        switch (zonaIn(option.rect, event->pos())) {
        case Zona::CreaFattura:
            QToolTip::showText(event->globalPos(), QStringLiteral("Crea fattura"), view);
            return true;
        case Zona::Elimina:
            QToolTip::showText(event->globalPos(), QStringLiteral("Elimina"), view);
            return true;
        case Zona::Card:
            // Clears a tooltip left by a button when the pointer has moved onto the card.
            QToolTip::hideText();
            return true;
        }
    }
    return BvCardDelegate::helpEvent(event, view, option, index);
}
