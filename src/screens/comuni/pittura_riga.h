#pragma once

#include <QRect>
#include <QString>

class BvIcon;
class QColor;
class QFont;
class QPainter;

// What the rows of the collections, register and schedule lists paint alike.
namespace PitturaRiga {

// The thin rounded bar in a row's colour.
void barra(QPainter& p, const QRectF& r, const QColor& colore);
// One line cut with an ellipsis to its box.
void linea(QPainter& p, const QRect& box, const QFont& font, const QColor& colore, const QString& testo,
           Qt::Alignment allinea = Qt::AlignLeft | Qt::AlignVCenter);
int larghezza(const QFont& font, const QString& testo);
// A title over a muted line, both cut to the box's width.
void titoli(QPainter& p, const QRect& box, const QString& titolo, const QFont& fTitolo, const QString& sotto);
// Right-aligned at `destra`: a white amount and, when given, a coloured line
// under it; gives the width they take.
int importi(QPainter& p, int destra, int top, const QString& importo, const QFont& fImporto, const QString& sotto,
            const QFont& fSotto, const QColor& cSotto);
// A tinted pill with a centred bold label, its right edge at `destra`; gives its box.
QRectF etichetta(QPainter& p, int destra, int centroY, const QString& testo, const QColor& colore);
// An outlined soft button: the icon alone, or the icon and a label.
void pillola(QPainter& p, const QRect& r, const BvIcon& icona, const QString& testo, const QColor& colore);
int larghezzaPillola(const QString& testo, int soloIcona);

} // namespace PitturaRiga
