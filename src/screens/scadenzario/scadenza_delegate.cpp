/*
 * Lays out, paints and hit-tests the rows of the deadlines list: invoice cards, the row that
 * unfolds the paid ones and plain text rows. The geometry comes from rectZona() and rigaStato(),
 * which serve painting and clicks alike, so what is drawn is also what reacts. The width left for
 * the status decides whether the payment pill shows its words, and that choice in turn sets the
 * pill's width; every user of the pill must therefore go through etichettaMostrata().
 */
#include "screens/scadenzario/scadenza_delegate.h"

#include "core/euro_format.h"
#include "screens/scadenzario/scadenze_model.h"
#include "screens/scadenzario/stato_info.h"
#include "screens/comuni/pittura_riga.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QLocale>
#include <QPainter>

namespace {

// Height of the pill, the bell and the status line, and part of the bell's width; rigaStato() and
// rectZona() both count on it.
constexpr int kBottone = 30;

QString dataBreve(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

// The one place that measures a pill, so the room reserved beside the status and the pill's own
// rectangle cannot drift apart.
int larghezzaPillola(const QString& testo)
{
    return PitturaRiga::larghezzaPillola(testo, kBottone + 6);
}

// Where the status text goes on `card` beside a pill of `etichetta`, and the bell when the row has one.
QRect rigaStato(const QRect& card, const ScadenzaFattura& s, const QString& etichetta)
{
    // Works from the right edge inwards. On a card from 0 to 359 with a pill 120 wide, this gives
    // 227; the bell takes another 40, leaving 187, and the gap of 8 leaves 179. With the left edge
    // at 36 the status gets 143 pixels.
    int fine = card.right() - 12 - larghezzaPillola(etichetta);
    if (s.fonte == FonteScadenza::emessa && !s.saldata())
        fine -= 6 + kBottone + 4;
    fine -= 8;
    // The 24 pixels after the margin are for the status icon, which paintContenuto() draws to the
    // left of this rectangle.
    const int sinistra = card.left() + 12 + 24;
    // On a very narrow card the subtraction goes below zero; the width is then 0, never negative.
    return QRect(sinistra, card.top() + 60, std::max(0, fine - sinistra), kBottone);
}

} // namespace

ScadenzaDelegate::ScadenzaDelegate(QObject* parent) : BvCardLista(kAltezza, 20, parent) {}

const ScadenzeModel* ScadenzaDelegate::modello(const QModelIndex& index)
{
    // Gives null for an invalid index or a model of another type, such as a proxy put in between;
    // in that case nothing is painted.
    return qobject_cast<const ScadenzeModel*>(index.model());
}

// The full wording, whatever the room. The reversed case is tested first, so an invoice that is
// both reversed and settled is not labelled as paid.
QString ScadenzaDelegate::etichettaPagata(const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    const ScadenzaFattura& s = m->riga(index.row()).s;
    const bool emessa = s.fonte == FonteScadenza::emessa;
    if (s.stornata())
        return s.testoStornata(false);
    if (s.saldata())
        return emessa ? QStringLiteral("Incassata") : QStringLiteral("Pagata");
    return emessa ? QStringLiteral("Segna incassata") : QStringLiteral("Segna pagata");
}

// Gives an empty rectangle for rows that are not invoices. It uses the label actually shown, so
// the status gains the room that a pill without words gives up.
QRect ScadenzaDelegate::rectStato(const QRect& riga, const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    if (!m || m->riga(index.row()).tipo != ScadenzeModel::Tipo::Scadenza)
        return {};
    const QRect card = cardRect(riga);
    return rigaStato(card, m->riga(index.row()).s, etichettaMostrata(card, index));
}

QString ScadenzaDelegate::testoStato(const QModelIndex& index)
{
    const ScadenzeModel* m = modello(index);
    return m ? StatoInfo::di(m->riga(index.row()).s, m->oggi()).testo : QString();
}

// Shared by measuring and painting. With two different fonts, a text judged to fit could still be
// cut when drawn.
QFont ScadenzaDelegate::fontStato()
{
    return bvFont(12.5, 600);
}

QString ScadenzaDelegate::etichettaMostrata(const QRect& card, const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    if (m->soloIcone())
        return {};
    // The status says how late the money is: it keeps its words, the pill keeps its icon and tooltip.
    const QString etichetta = etichettaPagata(index);
    // Measured against the room left by the full label, not by the shown one, which would make
    // this method call itself. With 143 pixels free, a status of 140 keeps the pill's words, while
    // one of 150 leaves it with the icon alone.
    const int serve = PitturaRiga::larghezza(fontStato(), testoStato(index));
    return serve <= rigaStato(card, m->riga(index.row()).s, etichetta).width() ? etichetta : QString();
}

QSize ScadenzaDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    if (m && m->riga(index.row()).tipo != ScadenzeModel::Tipo::Scadenza) {
        // Rows without a card are lower, and the last row of the list gets 20 extra pixels below
        // it.
        const bool ultima = index.row() == m->rowCount() - 1;
        return QSize(200, kAltezzaRiga + kGap + (ultima ? 20 : 0));
    }
    return BvCardDelegate::sizeHint(option, index);
}

QRect ScadenzaDelegate::rectZona(const QRect& riga, const QModelIndex& index, Zona zona) const
{
    const ScadenzeModel* m = modello(index);
    if (!m)
        return {};
    const ScadenzeModel::Riga& r = m->riga(index.row());
    // This row has a single zone; asking for any other one gives an empty rectangle, which
    // contains no point.
    if (r.tipo == ScadenzeModel::Tipo::MostraPagate) {
        if (zona != Zona::MostraPagate)
            return {};
        return QRect(riga.left() + 2, riga.top() + 6, larghezzaPillola(r.testo), kBottone + 2);
    }
    if (r.tipo != ScadenzeModel::Tipo::Scadenza)
        return {};
    const QRect card = cardRect(riga);
    // The same 60 pixels as in rigaStato(), so that pill, bell and status share one line.
    const int y = card.top() + 60;
    const QString etichetta = etichettaMostrata(card, index);
    // Anchored to the right margin, so the pill keeps its right edge and shrinks from the left
    // when its words are dropped.
    const QRect pagata(card.right() - 12 - larghezzaPillola(etichetta), y, larghezzaPillola(etichetta), kBottone);
    switch (zona) {
    case Zona::Pagata:
        return pagata;
    // Only an issued invoice still to be collected has a reminder bell. It starts 40 pixels before
    // the pill and is 34 wide, which leaves a gap of 6; rigaStato() subtracts the same 40 under
    // the same condition.
    case Zona::Sollecita:
        if (r.s.fonte != FonteScadenza::emessa || r.s.saldata())
            return {};
        return QRect(pagata.left() - 6 - kBottone - 4, y, kBottone + 4, kBottone);
    case Zona::Card:
        return card;
    default:
        return {};
    }
}

ScadenzaDelegate::Zona ScadenzaDelegate::zonaIn(const QRect& riga, const QModelIndex& index, const QPoint& punto) const
{
    // The order matters: the card's rectangle also covers the pill and the bell, so it comes last,
    // or it would take their clicks.
    for (Zona z : {Zona::MostraPagate, Zona::Pagata, Zona::Sollecita, Zona::Card})
        if (rectZona(riga, index, z).contains(punto))
            return z;
    return Zona::Nessuna;
}

QColor ScadenzaDelegate::coloreCard(const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    // The check for an empty selection comes first, so that with nothing selected a row with an
    // empty id is not highlighted.
    const bool scelta = m && !m->selezionata().isEmpty() && m->riga(index.row()).s.id() == m->selezionata();
    return scelta ? bvAlpha(BvColors::pink, 0.20) : BvColors::glassFill();
}

void ScadenzaDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    if (!m)
        return;
    const ScadenzeModel::Riga& r = m->riga(index.row());
    if (r.tipo == ScadenzeModel::Tipo::Scadenza) {
        BvCardDelegate::paint(painter, option, index);
        return;
    }
    QPainter& p = *painter;
    // The view uses one painter for all rows, so the changes made here are undone before the next
    // one is drawn.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (r.tipo == ScadenzeModel::Tipo::MostraPagate) {
        PitturaRiga::pillola(p, rectZona(option.rect, index, Zona::MostraPagate),
                             BvIcon(m->mostraPagate() ? "expand_more" : "chevron_right"), r.testo, BvColors::white);
    } else {
        // Uses the fixed row height and not that of the option, which includes the gap and, on the
        // last row, the extra space; centring on that would push the text down.
        const QRect riga(option.rect.left(), option.rect.top(), option.rect.width(), kAltezzaRiga);
        BvIcon("check_circle").paint(p, QRectF(riga.left() + 4, riga.top(), 24, riga.height()), 22, BvColors::green);
        PitturaRiga::linea(p, riga.adjusted(36, 0, 0, 0), bvFont(14, 600), BvColors::white, r.testo);
    }
    p.restore();
}

void ScadenzaDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    const ScadenzaFattura& s = m->riga(index.row()).s;
    const bool emessa = s.fonte == FonteScadenza::emessa;
    const StatoInfo info = StatoInfo::di(s, m->oggi());
    p.setRenderHint(QPainter::Antialiasing);

    PitturaRiga::barra(p, QRectF(card.left() + 12, card.top() + 14, 4, 36), info.colore);

    BvIcon("chevron_right").paint(p, QRectF(card.right() - 30, card.top() + 12, 22, 40), 18, BvColors::textMut());
    // Leaves 4 pixels before the arrow, whose box starts at right - 30.
    const int destra = card.right() - 34;
    // The amounts are drawn first because their returned width tells how much is left for the
    // name. The second line is filled only for a partly paid invoice.
    const int wDestra = PitturaRiga::importi(p, destra, card.top() + 12, euro2(s.totale), bvFont(15, 800),
                                             s.parziale() ? QStringLiteral("resta ") + euro2(s.residuo()) : QString(),
                                             bvFont(12, 600), BvColors::amber);
    const int x = card.left() + 26;
    // A name made only of spaces counts as missing and gives way to a generic word for the side
    // the invoice is on.
    const QString nome = !s.controparte().trimmed().isEmpty() ? s.controparte()
                         : emessa                             ? QStringLiteral("Cliente")
                                                              : QStringLiteral("Fornitore");
    const QString numero = s.numero() && !s.numero()->isEmpty() ? *s.numero() : QStringLiteral("—");
    // With the right limit at 325, amounts 90 wide and the text starting at 26, the title gets 325
    // - 90 - 12 - 26 = 197 pixels; the floor of 0 covers cards too narrow for both.
    PitturaRiga::titoli(p, QRect(x, card.top() + 12, std::max(0, destra - wDestra - 12 - x), 40), nome, bvFont(15, 700),
                        QStringLiteral("N. ") + numero + QStringLiteral(" · ") + dataBreve(s.data));

    // Takes the whole row's rectangle, not `card`, because rectZona() works out the card by
    // itself; passing the card would apply that step twice.
    const QRect pagata = rectZona(option.rect, index, Zona::Pagata);
    const QRect sollecita = rectZona(option.rect, index, Zona::Sollecita);
    const bool saldata = s.saldata();
    const bool stornata = s.stornata();
    // Drawn with the same label that gave the rectangle its width. As in etichettaPagata(),
    // reversed goes before settled for both icon and colour.
    PitturaRiga::pillola(p, pagata,
                         BvIcon(stornata  ? "undo"
                                : saldata ? "check_circle"
                                          : "radio_button_unchecked"),
                         etichettaMostrata(card, index),
                         stornata  ? BvColors::lavender
                         : saldata ? BvColors::green
                                   : BvColors::pink);
    // The rectangle is empty when the invoice has no bell, so the rule stays in rectZona() alone.
    if (!sollecita.isEmpty())
        BvIcon("notifications_active").paint(p, sollecita, 20, BvColors::pink);

    const QRect stato = rectStato(option.rect, index);
    BvIcon(info.icona).paint(p, QRectF(stato.left() - 24, stato.top(), 18, stato.height()), 16, info.colore);
    PitturaRiga::linea(p, stato, fontStato(), info.colore, info.testo);
}

int ScadenzaDelegate::zonaTocco(const QRect& riga, const QModelIndex& index, const QPoint& punto) const
{
    // The zone travels as a plain int, and suggerimento() turns it back into the enum.
    return int(zonaIn(riga, index, punto));
}

QString ScadenzaDelegate::suggerimento(const QModelIndex& index, int zona) const
{
    switch (Zona(zona)) {
    case Zona::Sollecita:
        return QStringLiteral("Sollecita il pagamento");
    case Zona::Pagata:
        // Always the full wording, so a pill reduced to its icon can still be understood from the
        // tooltip.
        return etichettaPagata(index);
    default:
        return {};
    }
}
