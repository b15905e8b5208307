/*
 * Computes column rectangles and paints table rows from them, leaving the marker's colour and the
 * cells' content to a subclass. paint() draws the background layers itself and then hands celle()
 * to paintCelle(). The margins repeat those of BvRiga and must change with them, or the rows drift
 * from their header.
 */
#include "widgets/bv_riga_lista.h"

#include "theme/bv_colors.h"
#include "widgets/bv_modello_lista.h"

#include <QPainter>

namespace {
// BvRiga's margins: marker room on the left, 14 on the right.
constexpr int kSinistraRigaLista = 14 + 3 + 14;
constexpr int kDestraRigaLista = 14;
constexpr qreal kRaggioRigaLista = 14;
} // namespace

BvRigaLista::BvRigaLista(QList<BvColonnaRiga> colonne, int altezza, QObject* parent)
    : BvCardLista(altezza, 0, parent), m_colonne(std::move(colonne))
{}

// Returns one rectangle per column, in order, even when its width is zero, so paintCelle() can
// index them like the columns. On a 400 px card 355 px remain; a fixed 100 and flexes 1 and 2 give
// 100, 85 and 170. The rectangles touch, so any gap between texts is up to paintCelle().
QList<QRect> BvRigaLista::celle(const QRect& riga) const
{
    const QRect card = cardRect(riga);
    const int inizio = card.left() + kSinistraRigaLista;
    const int larghezza = std::max(0, card.width() - kSinistraRigaLista - kDestraRigaLista);
    int fisse = 0;
    int flex = 0;
    for (const BvColonnaRiga& c : m_colonne) {
        if (c.larghezza > 0)
            fisse += c.larghezza;
        else
            flex += std::max(0, c.flex);
    }
    // When the fixed columns use up the width, flexible ones shrink to zero instead of going
    // negative.
    const int libera = std::max(0, larghezza - fisse);
    QList<QRect> out;
    out.reserve(m_colonne.size());
    int x = inizio;
    int datoFlex = 0;
    int flexVisti = 0;
    for (const BvColonnaRiga& c : m_colonne) {
        int w = 0;
        if (c.larghezza > 0) {
            w = c.larghezza;
        } else if (flex > 0 && c.flex > 0) {
            // Shares rounded so that they add up to the free width exactly.
            flexVisti += c.flex;
            // Rounds the running end, not each share: 100 px over three equal flexes end at 33, 66
            // and 100, giving 33, 33 and 34. The product is taken in 64 bits so that it can't
            // overflow an int.
            const int fine = int(qint64(libera) * flexVisti / flex);
            w = fine - datoFlex;
            datoFlex = fine;
        }
        out << QRect(x, card.top(), w, card.height());
        x += w;
    }
    return out;
}

void BvRigaLista::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(cardRect(option.rect));
    const QColor colore = accento(index);
    p.setPen(QPen(bvAlpha(colore, 0.28), 1));
    // The pink tint follows the model's own selected role, not the view's selection state.
    p.setBrush(index.data(BvModelloLista::RuoloSelezionato).toBool() ? bvAlpha(BvColors::pink, 0.16)
                                                                     : bvAlpha(BvColors::white, 0.03));
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRaggioRigaLista, kRaggioRigaLista);
    if (option.state & QStyle::State_MouseOver) {
        p.setPen(Qt::NoPen);
        p.setBrush(bvAlpha(BvColors::white, 0.04));
        p.drawRoundedRect(box, kRaggioRigaLista, kRaggioRigaLista);
    }
    if (option.state & QStyle::State_HasFocus) {
        p.setPen(QPen(bvAlpha(BvColors::pink, 0.55), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.6, 0.6, -0.6, -0.6), kRaggioRigaLista, kRaggioRigaLista);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colore);
    p.drawRoundedRect(QRectF(box.left() + 14, box.center().y() - 17, 3, 34), 2, 2);
    p.restore();
    // A fresh save means paintCelle() doesn't inherit the marker's pen and brush, and the restore
    // after it keeps its changes out of the next row.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintCelle(p, celle(option.rect), option, index);
    p.restore();
}

void BvRigaLista::paintContenuto(QPainter& p, const QRect&, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const
{
    paintCelle(p, celle(option.rect), option, index);
}
