/*
 * Lays out and paints a chat bubble as wide as its text asks for, up to a limit its owner sets.
 * The constructor stacks the labels and keeps the fill and corner choices, which paintEvent reads
 * at each repaint. limita stores only the resulting pixels, so it has to be called again when the
 * window's width changes. rigaBolla wraps a finished bubble in a row and lets a stretch push it to
 * one side.
 */
#include "screens/commercialista/bolla_messaggio.h"

#include "theme/bv_colors.h"
#include "widgets/bv_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

BollaMessaggio::BollaMessaggio(const QString& testo, const QString& ora, Fondo fondo, const QColor& tinta,
                               Angolo angolo, QWidget* parent)
    : QWidget(parent), m_fondo(fondo), m_tinta(tinta), m_angolo(angolo)
{
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(14, 10, 14, 8);
    v->setSpacing(4);
    m_testo = new BvLabel(testo, BvTextStyle{14, 400, BvColors::white});
    m_testo->setWordWrap(true);
    m_testo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_testo);
    if (!ora.isEmpty()) {
        auto* tempo = new BvLabel(ora, BvTextStyle{11, 400, BvColors::textDim()});
        tempo->setAlignment(angolo == Angolo::BassoDestra ? Qt::AlignRight : Qt::AlignLeft);
        v->addWidget(tempo);
    }
    // The size hint becomes the widest the bubble gets, so a short text is not stretched across
    // its row.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}

QString BollaMessaggio::testo() const
{
    return m_testo->text();
}

void BollaMessaggio::limita(int larghezzaFinestra, qreal quota, int massimo)
{
    // The floor of 80 wins over both limits: with a quota of 0.72 and a cap of 520, a window 1000
    // wide gives 520, one 400 wide gives 288, and one 100 wide gives 80 rather than 72.
    setMaximumWidth(qMax(80, qMin(int(larghezzaFinestra * quota), massimo)));
}

void BollaMessaggio::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the one-pixel outline, which is centred on the path,
    // inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal grande = 16;
    const qreal bl = m_angolo == Angolo::BassoSinistra ? 4 : grande;
    const qreal br = m_angolo == Angolo::BassoDestra ? 4 : grande;
    QPainterPath path;
    path.moveTo(r.left() + grande, r.top());
    path.lineTo(r.right() - grande, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + grande);
    path.lineTo(r.right(), r.bottom() - br);
    path.quadTo(r.right(), r.bottom(), r.right() - br, r.bottom());
    path.lineTo(r.left() + bl, r.bottom());
    path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - bl);
    path.lineTo(r.left(), r.top() + grande);
    path.quadTo(r.left(), r.top(), r.left() + grande, r.top());
    if (m_fondo == Fondo::Gradiente) {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, BvColors::violet);
        g.setColorAt(1, BvColors::pink);
        p.fillPath(path, g);
    } else {
        p.fillPath(path, m_tinta);
    }
    p.setPen(QPen(BvColors::glassBorder(), 1));
    p.drawPath(path);
}

QWidget* rigaBolla(QWidget* bolla, bool aDestra)
{
    auto* riga = new QWidget;
    auto* h = new QHBoxLayout(riga);
    h->setContentsMargins(0, 0, 0, 0);
    if (aDestra)
        h->addStretch(1);
    h->addWidget(bolla);
    if (!aDestra)
        h->addStretch(1);
    return riga;
}
