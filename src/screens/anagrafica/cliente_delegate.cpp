#include "screens/anagrafica/cliente_delegate.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"

#include <QPainter>

namespace {
constexpr int kMargine = 16;
} // namespace

ClienteDelegate::ClienteDelegate(bool scegli, QObject* parent)
    : BvCardAzioni(kAltezza, scegli,
                   {{"receipt_long", QStringLiteral("Crea fattura"), BvColors::pink},
                    {"delete_outline", QStringLiteral("Elimina"), bvAlpha(BvColors::red, 0.9)}},
                   parent)
{}

QString ClienteDelegate::iniziale(const QString& nome)
{
    const QString t = nome.trimmed();
    return t.isEmpty() ? QStringLiteral("?") : t.left(1).toUpper();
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
    const int fine = fineTesto(card, option.rect);
    const bool fic = index.data(RuoloFic).toBool();
    const QFont fNome = bvFont(14.5, 700);
    const QFont fBadge = bvFont(10.5, 800);
    const int badgeW = fic ? QFontMetrics(fBadge).horizontalAdvance(QStringLiteral("FiC")) + 14 : 0;
    const int larghezza = std::max(0, fine - testoX - (fic ? badgeW + 8 : 0));
    const QString nomeVisto = QFontMetrics(fNome).elidedText(nome, Qt::ElideRight, larghezza);
    QList<BvRigaCard> righe{{nomeVisto, fNome, BvColors::white, 0, larghezza}};
    if (!sotto.isEmpty())
        righe.append({sotto, bvFont(12, 400), BvColors::textMut(), 2});
    const QRect rNome = dipingiRighe(p, card, testoX, fine - testoX, righe).first();
    if (fic) {
        const QRectF badge(testoX + QFontMetrics(fNome).horizontalAdvance(nomeVisto) + 8, rNome.center().y() - 9,
                           badgeW, 18);
        p.setPen(QPen(bvAlpha(BvColors::indigo, 0.65), 1));
        p.setBrush(bvAlpha(BvColors::indigo, 0.22));
        p.drawRoundedRect(badge, 9, 9);
        p.setFont(fBadge);
        p.setPen(BvColors::white);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("FiC"));
    }

    paintAzioni(p, card, option.rect);
}
