/*
 * Paints the shared pieces of list rows straight onto the caller's painter, with positions in
 * pixels. Text goes through one of two routes: linea cuts it to its box, while amounts and labels
 * are measured first and get a box that fits. The functions leave their pen, font and brush set on
 * the painter, so callers must set their own afterwards.
 */
#include "screens/comuni/pittura_riga.h"

#include "theme/brivana_theme.h"
#include "theme/bv_colors.h"
#include "widgets/bv_icon.h"

#include <QPainter>

namespace PitturaRiga {

void barra(QPainter& p, const QRectF& r, const QColor& colore)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colore);
    // Half the width as radius makes the ends semicircles.
    p.drawRoundedRect(r, r.width() / 2, r.width() / 2);
}

void linea(QPainter& p, const QRect& box, const QFont& font, const QColor& colore, const QString& testo,
           Qt::Alignment allinea)
{
    p.setFont(font);
    p.setPen(colore);
    // A box narrower than nothing, as in a squeezed row, counts as zero width.
    p.drawText(box, allinea, QFontMetrics(font).elidedText(testo, Qt::ElideRight, std::max(0, box.width())));
}

int larghezza(const QFont& font, const QString& testo)
{
    return QFontMetrics(font).horizontalAdvance(testo);
}

// The two lines span 40 pixels from the box's top; its height isn't looked at.
void titoli(QPainter& p, const QRect& box, const QString& titolo, const QFont& fTitolo, const QString& sotto)
{
    linea(p, QRect(box.left(), box.top(), box.width(), 20), fTitolo, BvColors::white, titolo);
    linea(p, QRect(box.left(), box.top() + 22, box.width(), 18), bvFont(12.5, 500), BvColors::textMut(), sotto);
}

int importi(QPainter& p, int destra, int top, const QString& importo, const QFont& fImporto, const QString& sotto,
            const QFont& fSotto, const QColor& cSotto)
{
    // Amounts are never cut: the box is the text's own width, drawn whole.
    const int wSopra = larghezza(fImporto, importo);
    p.setFont(fImporto);
    p.setPen(BvColors::white);
    // Two spare pixels on the left guard against clipping; the returned width leaves them out.
    p.drawText(QRect(destra - wSopra - 2, top, wSopra + 2, 20), Qt::AlignRight | Qt::AlignVCenter, importo);
    if (sotto.isEmpty())
        return wSopra;
    const int wSotto = larghezza(fSotto, sotto);
    p.setFont(fSotto);
    p.setPen(cSotto);
    p.drawText(QRect(destra - wSotto - 2, top + 22, wSotto + 2, 18), Qt::AlignRight | Qt::AlignVCenter, sotto);
    return std::max(wSopra, wSotto);
}

QRectF etichetta(QPainter& p, int destra, int centroY, const QString& testo, const QColor& colore)
{
    const QFont f = bvFont(11, 700);
    // Nine pixels each side: a 60-pixel text gives a 78-pixel pill.
    const int w = larghezza(f, testo) + 18;
    const QRectF r(destra - w, centroY - 11, w, 22);
    p.setPen(QPen(bvAlpha(colore, 0.6), 1));
    p.setBrush(bvAlpha(colore, 0.16));
    p.drawRoundedRect(r, 11, 11);
    p.setFont(f);
    p.setPen(colore);
    p.drawText(r, Qt::AlignCenter, testo);
    return r;
}

void pillola(QPainter& p, const QRect& r, const BvIcon& icona, const QString& testo, const QColor& colore)
{
    p.setPen(QPen(bvAlpha(colore, 0.55), 1));
    p.setBrush(bvAlpha(colore, 0.10));
    // The half-pixel inset keeps the one-pixel outline inside r.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), r.height() / 2.0, r.height() / 2.0);
    if (testo.isEmpty()) {
        icona.paint(p, r, 18, colore);
        return;
    }
    icona.paint(p, QRectF(r.left() + 8, r.top(), 20, r.height()), 17, colore);
    linea(p, QRect(r.left() + 32, r.top(), r.width() - 40, r.height()), bvFont(12.5, 600), colore, testo);
}

// The label loses 40 pixels to icon and margins, so 44 leaves 4 spare: a 60-pixel text gives 104
// and isn't cut.
int larghezzaPillola(const QString& testo, int soloIcona)
{
    return testo.isEmpty() ? soloIcona : larghezza(bvFont(12.5, 600), testo) + 44;
}

} // namespace PitturaRiga
