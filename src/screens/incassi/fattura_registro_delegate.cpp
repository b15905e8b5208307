/*
 * Paints one invoice of the register as a card and tells which part of it a point falls on.
 * rectZona gives the square of the close button; paintContenuto draws the icon in it and zonaIn
 * tests taps against it, so the picture and the touch area stay together. The base class handles
 * zones as integers, which zonaTocco and suggerimento convert to and from Zona.
 */
#include "screens/incassi/fattura_registro_delegate.h"

#include "core/euro_format.h"
#include "screens/comuni/pittura_riga.h"
#include "screens/incassi/registro_fatture_model.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QPainter>

namespace {

constexpr int kChiudi = 36;

// The view must use RegistroFattureModel directly: for another model class the cast gives null.
const FatturaDoc& fatturaDi(const QModelIndex& index)
{
    return qobject_cast<const RegistroFattureModel*>(index.model())->fattura(index.row());
}

} // namespace

FatturaRegistroDelegate::FatturaRegistroDelegate(QObject* parent) : BvCardLista(kAltezza, 0, parent) {}

QRect FatturaRegistroDelegate::rectZona(const QRect& riga, const QModelIndex&, Zona zona) const
{
    if (zona != Zona::Elimina)
        return {};
    const QRect card = cardRect(riga);
    // With card.right() at 299 the square starts at x = 299 - 6 - 36 = 257 and ends at 292.
    return QRect(card.right() - 6 - kChiudi, card.center().y() - kChiudi / 2, kChiudi, kChiudi);
}

FatturaRegistroDelegate::Zona FatturaRegistroDelegate::zonaIn(const QRect& riga, const QModelIndex& index,
                                                              const QPoint& punto) const
{
    return rectZona(riga, index, Zona::Elimina).contains(punto) ? Zona::Elimina : Zona::Nessuna;
}

int FatturaRegistroDelegate::zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const
{
    return int(zonaIn(riga, index, punto));
}

QString FatturaRegistroDelegate::suggerimento(const QModelIndex&, int zona) const
{
    return Zona(zona) == Zona::Elimina ? QStringLiteral("Elimina fattura") : QString();
}

void FatturaRegistroDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const
{
    const FatturaDoc& f = fatturaDi(index);
    p.setRenderHint(QPainter::Antialiasing);
    // rectZona applies cardRect itself, so it takes the whole row and not the card.
    const QRect chiudi = rectZona(option.rect, index, Zona::Elimina);
    BvIcon("close").paint(p, chiudi, 18, BvColors::textMut());
    const int destra = chiudi.left() - 6;
    const int top = card.top() + 12;
    const int wImporti = PitturaRiga::importi(p, destra, top, euro2(f.importo), bvFont(14.5, 800),
                                              QStringLiteral("IVA ") + euro2(f.iva), bvFont(12, 600),
                                              f.emessa ? BvColors::green : BvColors::indigo);
    const int x = card.left() + 14;
    // The titles get the width the amounts leave, less a 12 px gap; max stops it going negative on
    // a narrow card.
    PitturaRiga::titoli(p, QRect(x, top, std::max(0, destra - wImporti - 12 - x), 40), RegistroFattureModel::titolo(f),
                        bvFont(14.5, 700), RegistroFattureModel::sottotitolo(f));
}
