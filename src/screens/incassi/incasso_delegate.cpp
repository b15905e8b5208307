#include "screens/incassi/incasso_delegate.h"

#include "core/euro_format.h"
#include "screens/incassi/incassi_model.h"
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

constexpr int kBin = 36;

const Incasso& incassoDi(const QModelIndex& index)
{
    return qobject_cast<const IncassiModel*>(index.model())->incasso(index.row());
}

} // namespace

IncassoDelegate::IncassoDelegate(QObject* parent) : BvCardDelegate(kAltezza, 0, parent) {}

QString IncassoDelegate::linea(const QModelIndex& index)
{
    const Incasso& i = incassoDi(index);
    QString l = i.dataNota ? QLocale(QLocale::Italian).toString(i.data.date(), QStringLiteral("d MMM"))
                           : QStringLiteral("data da indicare");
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
    for (Zona z : {Zona::Elimina, Zona::Card})
        if (rectZona(riga, index, z).contains(punto))
            return z;
    return Zona::Nessuna;
}

void IncassoDelegate::paintContenuto(QPainter& p, const QRect& card, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const Incasso& i = incassoDi(index);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(BvColors::green);
    p.drawRoundedRect(QRectF(card.left() + 2, card.top() + 12, 4, card.height() - 24), 2, 2);

    // From the right: bin, source pill, lock.
    int destra = card.right() - 10;
    const QRect bin = rectZona(option.rect, index, Zona::Elimina);
    if (!bin.isEmpty()) {
        BvIcon("delete_outline").paint(p, bin, 20, BvColors::red);
        destra = bin.left() - 6;
    }
    const bool sdi = i.fonte == FonteIncasso::sdi;
    const QColor colore = sdi ? BvColors::indigo : BvColors::green;
    const QString fonte = FonteIncassoX::etichetta(i.fonte);
    const QFont fPill = bvFont(11, 700);
    const int wPill = QFontMetrics(fPill).horizontalAdvance(fonte) + 18;
    const QRectF pill(destra - wPill, card.center().y() - 11, wPill, 22);
    p.setPen(QPen(bvAlpha(colore, 0.6), 1));
    p.setBrush(bvAlpha(colore, 0.16));
    p.drawRoundedRect(pill, 11, 11);
    p.setFont(fPill);
    p.setPen(colore);
    p.drawText(pill, Qt::AlignCenter, fonte);
    destra = int(pill.left()) - 8;
    if (!i.modificabile()) {
        BvIcon("lock").paint(p, QRectF(destra - 18, card.top(), 18, card.height()), 16, BvColors::textMut());
        destra -= 26;
    }

    const int x = card.left() + 18;
    const int larghezza = std::max(0, destra - x);
    p.setFont(bvFont(18, 800));
    p.setPen(BvColors::white);
    p.drawText(QRect(x, card.top() + 9, larghezza, 26), Qt::AlignLeft | Qt::AlignVCenter, euro2(i.importo));
    const QFont fLinea = bvFont(12.5, 500);
    p.setFont(fLinea);
    p.setPen(i.dataNota ? BvColors::textMut() : BvColors::amber);
    p.drawText(QRect(x, card.top() + 36, larghezza, 18), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(fLinea).elidedText(linea(index), Qt::ElideRight, larghezza));
}

bool IncassoDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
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

bool IncassoDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip) {
        if (zonaIn(option.rect, index, event->pos()) == Zona::Elimina)
            QToolTip::showText(event->globalPos(), QStringLiteral("Elimina incasso"), view);
        else
            QToolTip::hideText();
        return true;
    }
    return BvCardDelegate::helpEvent(event, view, option, index);
}
