#include "screens/scadenzario/scadenza_delegate.h"

#include "core/euro_format.h"
#include "screens/scadenzario/scadenze_model.h"
#include "screens/scadenzario/stato_info.h"
#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kBottone = 30;

QString dataBreve(const QDateTime& d)
{
    return QLocale(QLocale::Italian).toString(d.date(), QStringLiteral("dd/MM/yyyy"));
}

// A soft outlined pill with an icon and an optional label.
void pillola(QPainter& p, const QRect& r, const BvIcon& icona, const QString& testo, const QColor& colore)
{
    p.setPen(QPen(bvAlpha(colore, 0.55), 1));
    p.setBrush(bvAlpha(colore, 0.10));
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
    if (testo.isEmpty()) {
        icona.paint(p, r, 18, colore);
        return;
    }
    icona.paint(p, QRectF(r.left() + 8, r.top(), 20, r.height()), 17, colore);
    p.setFont(bvFont(12.5, 600));
    p.setPen(colore);
    p.drawText(QRect(r.left() + 32, r.top(), r.width() - 40, r.height()), Qt::AlignLeft | Qt::AlignVCenter, testo);
}

int larghezzaPillola(const QString& testo)
{
    return testo.isEmpty() ? kBottone + 6 : QFontMetrics(bvFont(12.5, 600)).horizontalAdvance(testo) + 44;
}

} // namespace

ScadenzaDelegate::ScadenzaDelegate(QObject* parent) : BvCardDelegate(kAltezza, 20, parent) {}

const ScadenzeModel* ScadenzaDelegate::modello(const QModelIndex& index)
{
    return qobject_cast<const ScadenzeModel*>(index.model());
}

QString ScadenzaDelegate::etichettaPagata(const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    const ScadenzaFattura& s = m->riga(index.row()).s;
    const bool emessa = s.fonte == FonteScadenza::emessa;
    if (s.saldata())
        return emessa ? QStringLiteral("Incassata") : QStringLiteral("Pagata");
    return emessa ? QStringLiteral("Segna incassata") : QStringLiteral("Segna pagata");
}

QSize ScadenzaDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    if (m && m->riga(index.row()).tipo != ScadenzeModel::Tipo::Scadenza) {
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
    if (r.tipo == ScadenzeModel::Tipo::MostraPagate) {
        if (zona != Zona::MostraPagate)
            return {};
        return QRect(riga.left() + 2, riga.top() + 6, larghezzaPillola(r.testo), kBottone + 2);
    }
    if (r.tipo != ScadenzeModel::Tipo::Scadenza)
        return {};
    const QRect card = cardRect(riga);
    const int y = card.top() + 60;
    const QString etichetta = m->soloIcone() ? QString() : etichettaPagata(index);
    const QRect pagata(card.right() - 12 - larghezzaPillola(etichetta), y, larghezzaPillola(etichetta), kBottone);
    switch (zona) {
    case Zona::Pagata:
        return pagata;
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
    for (Zona z : {Zona::MostraPagate, Zona::Pagata, Zona::Sollecita, Zona::Card})
        if (rectZona(riga, index, z).contains(punto))
            return z;
    return Zona::Nessuna;
}

QColor ScadenzaDelegate::coloreCard(const QModelIndex& index) const
{
    const ScadenzeModel* m = modello(index);
    const bool scelta = m && !m->selezionata().isEmpty() && m->riga(index.row()).s.id == m->selezionata();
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
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (r.tipo == ScadenzeModel::Tipo::MostraPagate) {
        pillola(p, rectZona(option.rect, index, Zona::MostraPagate),
                BvIcon(m->mostraPagate() ? "expand_more" : "chevron_right"), r.testo, BvColors::white);
    } else {
        const QRect riga(option.rect.left(), option.rect.top(), option.rect.width(), kAltezzaRiga);
        BvIcon("check_circle").paint(p, QRectF(riga.left() + 4, riga.top(), 24, riga.height()), 22, BvColors::green);
        p.setFont(bvFont(14, 600));
        p.setPen(BvColors::white);
        p.drawText(riga.adjusted(36, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, r.testo);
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

    p.setPen(Qt::NoPen);
    p.setBrush(info.colore);
    p.drawRoundedRect(QRectF(card.left() + 12, card.top() + 14, 4, 36), 2, 2);

    BvIcon("chevron_right").paint(p, QRectF(card.right() - 30, card.top() + 12, 22, 40), 18, BvColors::textMut());
    const QFont fTotale = bvFont(15, 800);
    const QString totale = euro2(s.totale);
    const int destra = card.right() - 34;
    const int wTot = QFontMetrics(fTotale).horizontalAdvance(totale);
    p.setFont(fTotale);
    p.setPen(BvColors::white);
    p.drawText(QRect(destra - wTot, card.top() + 12, wTot, 20), Qt::AlignRight | Qt::AlignVCenter, totale);
    int wDestra = wTot;
    if (s.parziale()) {
        const QString resta = QStringLiteral("resta ") + euro2(s.residuo());
        const QFont f = bvFont(12, 600);
        const int w = QFontMetrics(f).horizontalAdvance(resta);
        wDestra = std::max(wDestra, w);
        p.setFont(f);
        p.setPen(BvColors::amber);
        p.drawText(QRect(destra - w, card.top() + 34, w, 18), Qt::AlignRight | Qt::AlignVCenter, resta);
    }

    const int x = card.left() + 26;
    const int larghezza = std::max(0, destra - wDestra - 12 - x);
    const QString nome = !s.controparte.trimmed().isEmpty() ? s.controparte
                         : emessa                           ? QStringLiteral("Cliente")
                                                            : QStringLiteral("Fornitore");
    const QFont fNome = bvFont(15, 700);
    p.setFont(fNome);
    p.setPen(BvColors::white);
    p.drawText(QRect(x, card.top() + 12, larghezza, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(fNome).elidedText(nome, Qt::ElideRight, larghezza));
    const QString numero = s.numero && !s.numero->isEmpty() ? *s.numero : QStringLiteral("—");
    const QFont fSotto = bvFont(12.5, 500);
    p.setFont(fSotto);
    p.setPen(BvColors::textMut());
    p.drawText(QRect(x, card.top() + 34, larghezza, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(fSotto).elidedText(QStringLiteral("N. ") + numero + QStringLiteral(" · ") + dataBreve(s.data),
                                               Qt::ElideRight, larghezza));

    const QRect pagata = rectZona(option.rect, index, Zona::Pagata);
    const QRect sollecita = rectZona(option.rect, index, Zona::Sollecita);
    const bool saldata = s.saldata();
    pillola(p, pagata, BvIcon(saldata ? "check_circle" : "radio_button_unchecked"),
            m->soloIcone() ? QString() : etichettaPagata(index), saldata ? BvColors::green : BvColors::pink);
    if (!sollecita.isEmpty())
        BvIcon("notifications_active").paint(p, sollecita, 20, BvColors::pink);

    const int fineStato = (sollecita.isEmpty() ? pagata.left() : sollecita.left()) - 8;
    const QRect riga(card.left() + 12, pagata.top(), std::max(0, fineStato - card.left() - 12), pagata.height());
    BvIcon(info.icona).paint(p, QRectF(riga.left(), riga.top(), 18, riga.height()), 16, info.colore);
    const QFont fStato = bvFont(12.5, 600);
    p.setFont(fStato);
    p.setPen(info.colore);
    p.drawText(riga.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(fStato).elidedText(info.testo, Qt::ElideRight, std::max(0, riga.width() - 24)));
}

bool ScadenzaDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(event);
        const Zona z = zonaIn(option.rect, index, m->position().toPoint());
        if (m->button() == Qt::LeftButton && z != Zona::Nessuna) {
            emit toccato(index, z);
            return true;
        }
    }
    return BvCardDelegate::editorEvent(event, model, option, index);
}

bool ScadenzaDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        switch (zonaIn(option.rect, index, event->pos())) {
        case Zona::Sollecita:
            QToolTip::showText(event->globalPos(), QStringLiteral("Sollecita il pagamento"), view);
            return true;
        case Zona::Pagata:
            QToolTip::showText(event->globalPos(), etichettaPagata(index), view);
            return true;
        default:
            QToolTip::hideText();
            return true;
        }
    }
    return BvCardDelegate::helpEvent(event, view, option, index);
}
