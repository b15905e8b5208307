/*
 * Paints one row of the collections list and resolves a point in that row to the bin, the card or
 * nothing. Painting and hit testing both take the bin's place from rectZona, so it is touched
 * exactly where it is drawn. The delegate holds no row data: every call reads the entry again
 * through the index. An entry that is not modificabile() gets empty zones, and with them a lock in
 * place of the bin.
 */
#include "screens/incassi/incasso_delegate.h"

#include "core/euro_format.h"
#include "screens/comuni/pittura_riga.h"
#include "screens/incassi/incassi_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QLocale>
#include <QPainter>

namespace {

constexpr int kBin = 36;

// The index must come straight from an IncassiModel; with a proxy model in between, the cast would
// give null.
const Incasso& incassoDi(const QModelIndex& index)
{
    return qobject_cast<const IncassiModel*>(index.model())->incasso(index.row());
}

} // namespace

IncassoDelegate::IncassoDelegate(QObject* parent) : BvCardLista(kAltezza, 0, parent) {}

QString IncassoDelegate::linea(const QModelIndex& index)
{
    const Incasso& i = incassoDi(index);
    QString l = i.dataNota ? QLocale(QLocale::Italian).toString(i.data.date(), QStringLiteral("d MMM"))
                           : QStringLiteral("data da indicare");
    // A description can be present but empty, and then no separator is added. With one, the line
    // reads like "data da indicare · Acconto".
    if (i.descrizione && !i.descrizione->isEmpty())
        l += QStringLiteral(" · ") + *i.descrizione;
    return l;
}

QRect IncassoDelegate::rectZona(const QRect& riga, const QModelIndex& index, Zona zona) const
{
    const QRect card = cardRect(riga);
    const bool editabile = incassoDi(index).modificabile();
    switch (zona) {
    case Zona::Elimina:
        // With card.right() at 300 and a vertical centre of 40, the square starts at x 256, y 22.
        return editabile ? QRect(card.right() - 8 - kBin, card.center().y() - kBin / 2, kBin, kBin) : QRect();
    case Zona::Card:
        return editabile ? card : QRect();
    case Zona::Nessuna:
        break;
    }
    return {};
}

IncassoDelegate::Zona IncassoDelegate::zonaIn(const QRect& riga, const QModelIndex& index, const QPoint& punto) const
{
    // The bin lies inside the card, so it must be tried first or Card would win every touch. An
    // empty QRect contains no point, so a locked entry falls through to Nessuna.
    for (Zona z : {Zona::Elimina, Zona::Card})
        if (rectZona(riga, index, z).contains(punto))
            return z;
    return Zona::Nessuna;
}

int IncassoDelegate::zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const
{
    return int(zonaIn(riga, index, punto));
}

QString IncassoDelegate::suggerimento(const QModelIndex&, int zona) const
{
    return Zona(zona) == Zona::Elimina ? QStringLiteral("Elimina incasso") : QString();
}

void IncassoDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const Incasso& i = incassoDi(index);
    p.setRenderHint(QPainter::Antialiasing);
    PitturaRiga::barra(p, QRectF(card.left() + 2, card.top() + 12, 4, card.height() - 24), BvColors::green);

    // From the right: bin, source pill, lock.
    int destra = card.right() - 10;
    // Takes the whole row, not `card`: rectZona applies cardRect itself.
    const QRect bin = rectZona(option.rect, index, Zona::Elimina);
    if (!bin.isEmpty()) {
        BvIcon("delete_outline").paint(p, bin, 20, BvColors::red);
        destra = bin.left() - 6;
    }
    const QColor colore = i.fonte == FonteIncasso::sdi ? BvColors::indigo : BvColors::green;
    const QRectF pill = PitturaRiga::etichetta(p, destra, card.center().y(), FonteIncassoX::etichetta(i.fonte), colore);
    destra = int(pill.left()) - 8;
    if (!i.modificabile()) {
        BvIcon("lock").paint(p, QRectF(destra - 18, card.top(), 18, card.height()), 16, BvColors::textMut());
        // 18 for the lock plus a gap of 8, so the text stops before it.
        destra -= 26;
    }

    const int x = card.left() + 18;
    const int larghezza = std::max(0, destra - x);
    PitturaRiga::linea(p, QRect(x, card.top() + 9, larghezza, 26), bvFont(18, 800), BvColors::white, euro2(i.importo));
    PitturaRiga::linea(p, QRect(x, card.top() + 36, larghezza, 18), bvFont(12.5, 500),
                       i.dataNota ? BvColors::textMut() : BvColors::amber, linea(index));
}
