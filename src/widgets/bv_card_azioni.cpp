/*
 * Lays out the icons at a row's right end as numbered squares and uses that one geometry for hit
 * testing, painting and the limit of the text, so the three stay in step. Zone z belongs to the
 * entry z - 1 of m_azioni.
 */
#include "widgets/bv_card_azioni.h"

#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QPainter>

namespace {
constexpr int kAzione = 40;
constexpr int kTraAzioni = 4;
constexpr int kSpazioFinale = 100; // room for the floating button
} // namespace

BvCardAzioni::BvCardAzioni(int altezzaCard, bool scegli, QList<Azione> azioni, QObject* parent)
    : BvCardLista(altezzaCard, kSpazioFinale, parent), m_scegli(scegli), m_azioni(std::move(azioni))
{}

QRect BvCardAzioni::rectAzione(const QRect& riga, int zona) const
{
    const QRect card = cardRect(riga);
    if (zona < 1 || zona > m_azioni.size())
        return card;
    const int dopo = int(m_azioni.size()) - zona; // actions on its right
    // Counted from the right end: with two actions and card.right() at 300, zone 2 starts at 250
    // and zone 1 at 206.
    const int destra = card.right() - 10 - dopo * (kAzione + kTraAzioni);
    return QRect(destra - kAzione, card.center().y() - kAzione / 2, kAzione, kAzione);
}

int BvCardAzioni::zonaAzione(const QRect& riga, const QPoint& punto) const
{
    // A point in the gap of 4 between two squares is in neither of them and counts as the card.
    if (!m_scegli)
        for (int z = 1; z <= m_azioni.size(); ++z)
            if (rectAzione(riga, z).contains(punto))
                return z;
    return 0;
}

QString BvCardAzioni::suggerimento(const QModelIndex&, int zona) const
{
    // The range test guards at(), as zone 0 has no entry in the list.
    return zona >= 1 && zona <= m_azioni.size() ? m_azioni.at(zona - 1).suggerimento : QString();
}

int BvCardAzioni::fineTesto(const QRect& card, const QRect& riga) const
{
    // The chevron's box starts 40 before the right edge, so 44 keeps the text 4 clear of it.
    return m_scegli || m_azioni.isEmpty() ? card.right() - 44 : rectAzione(riga, 1).left() - 8;
}

void BvCardAzioni::paintAzioni(QPainter& p, const QRect& card, const QRect& riga) const
{
    if (m_scegli) {
        BvIcon("chevron_right")
            .paint(p, QRectF(card.right() - 40, card.top(), 28, card.height()), 22, BvColors::textMut());
        return;
    }
    for (int z = 1; z <= m_azioni.size(); ++z)
        BvIcon(m_azioni.at(z - 1).icona).paint(p, rectAzione(riga, z), 21, m_azioni.at(z - 1).colore);
}
